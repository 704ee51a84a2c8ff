#pragma once
// A settings file shared by several programs (Rirozere.ini): the private-profile behaviour the
// programs were written against, made safe for writers in more than one process.
//
// Reads see the file as it is on the disk (it is read again whenever it changed). Every write
// takes the file's lock, reads the file afresh, changes only the keys this write names, and
// replaces the file atomically (a temporary file renamed over it), so a reader never sees half a
// file and two programs saving at the same time keep each other's keys. Between BeginUpdate and
// EndUpdate the writes are collected and committed together, in one replacement, at EndUpdate
// (reads in between already see them). A program run elevated for a user never writes through a
// link that stands where the file belongs (the user's space is not the elevated program's).
//
// Booleans are written "1"/"0" and read as integers (any value other than 0 is True); integers
// are decimal and read also as "0x" hexadecimal; dates are written in ISO 8601 and read in that
// form or in the user's regional short-date and long-time format. Section and key names compare
// without regard to case. The file's characters follow TEncIniFile without a line transform:
// Windows-1252 where that holds the text unambiguously, else UTF-8 with a byte-order mark, and a
// file another program saved in UTF-8 without a mark is still read as UTF-8.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "base/date_time.h"

namespace vx::base {

class TEncBigIniFile;

// A write that the system refused: "In <file> kann nicht geschrieben werden".
class EIniFileException : public std::runtime_error {
public:
    explicit EIniFileException(const QString& text)
        : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

class TProfileIniFile {
public:
    // Longest value a read returns, as the profile functions did.
    static constexpr int MaxValueLength = 2047;

    explicit TProfileIniFile(const QString& FileName);
    ~TProfileIniFile();
    TProfileIniFile(const TProfileIniFile&) = delete;
    TProfileIniFile& operator=(const TProfileIniFile&) = delete;

    const QString& FileName() const { return fileName_; }
    bool FileExists() const;
    // An elevated writer gives the file to the user it works for (the suite's settings are the
    // user's). For a file that is not the suite's own: one that was there keeps its owner, only a
    // file the write makes goes to the user.
    void SetKeepOwnerOfExisting(bool Keep) { keepOwnerOfExisting_ = Keep; }

    QString ReadString(const QString& Section, const QString& Key, const QString& Default);
    int ReadInteger(const QString& Section, const QString& Key, int Default);
    bool ReadBool(const QString& Section, const QString& Key, bool Default);
    TDateTime ReadDateTime(const QString& Section, const QString& Key, TDateTime Default);
    // The value as an integer; nothing when the key is missing or its text is no integer.
    std::optional<int> TryReadInteger(const QString& Section, const QString& Key);
    std::optional<TDateTime> TryReadDateTime(const QString& Section, const QString& Key);

    bool SectionExists(const QString& Section);
    bool ValueExists(const QString& Section, const QString& Key);
    QStringList ReadSection(const QString& Section);  // the keys, in file order
    QStringList ReadSections();

    // Each write reaches the file at once, unless inside BeginUpdate/EndUpdate. A write that
    // cannot be made raises EIniFileException; the file is then left as it was. Line breaks in a
    // value are written as blanks: a value is always one line of the file.
    void WriteString(const QString& Section, const QString& Key, const QString& Value);
    void WriteInteger(const QString& Section, const QString& Key, int Value);
    void WriteBool(const QString& Section, const QString& Key, bool Value);
    void WriteDateTime(const QString& Section, const QString& Key, TDateTime Value);
    void EraseSection(const QString& Section);
    void DeleteKey(const QString& Section, const QString& Key);

    // Nested pairs; the outermost EndUpdate commits. When the commit fails the collected writes
    // are dropped and the error is raised.
    void BeginUpdate();
    void EndUpdate();
    // Commits what was collected so far (the file is otherwise up to date after every write).
    void UpdateFile();

    // A file that cannot be read as settings is moved aside as "<name>.defekt" and reported
    // (damaged_settings.h) before it is read: every read and write here does so by itself; the
    // readers that take the file without this class ask first. Takes the writers' lock; false
    // when the lock was not had or a damaged file stays at the name.
    static bool SetAsideIfDamaged(const QString& FileName);

    // How long a writer waits for another program's lock before it gives up (ms).
    static void SetLockTimeout(int Milliseconds);

    // Texts of dates as written and as read.
    static QString DateTimeToIniText(TDateTime Value);
    static std::optional<TDateTime> IniTextToDateTime(const QString& Text);

private:
    using Change = std::function<void(TEncBigIniFile&)>;
    void apply(Change change);
    void commit();
    void refresh();
    TEncBigIniFile& doc();

    QString fileName_;
    std::unique_ptr<TEncBigIniFile> doc_;  // the file as last read, with pending changes applied
    qint64 loadedStamp_ = -2;              // modification time (ms) of what doc_ holds
    qint64 loadedSize_ = -2;
    qint64 loadedInode_ = -2;
    int updateDepth_ = 0;
    bool keepOwnerOfExisting_ = false;
    std::vector<Change> pending_;
};

}  // namespace vx::base
