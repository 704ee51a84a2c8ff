#include "base/profile_ini_file.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "base/damaged_settings.h"
#include "base/enc_ini_file.h"
#include "base/in_out_error.h"
#include "platform/ipc.h"

namespace vx::base {

namespace {

std::atomic<int> lockTimeoutMs{15000};

// What identifies one version of the file: a replacement by rename gives a new inode even when
// time and size happen to match.
struct FileStamp {
    qint64 mtimeNs = -1;
    qint64 size = -1;
    qint64 inode = -1;
};

FileStamp stampOf(const QString& fileName) {
    FileStamp stamp;
    struct stat st {};
    if (::stat(QFile::encodeName(fileName).constData(), &st) == 0) {
        stamp.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        stamp.size = st.st_size;
        stamp.inode = qint64(st.st_ino);
    }
    return stamp;
}

QString cannotWrite(const QString& fileName) {
    return QStringLiteral("In %1 kann nicht geschrieben werden").arg(QDir::toNativeSeparators(fileName));
}

std::optional<int> parseIniInteger(QString text) {
    text = text.trimmed();
    if (text.isEmpty()) return std::nullopt;
    bool ok = false;
    int value = 0;
    if (text.size() > 2 && text.at(0) == QLatin1Char('0') &&
        (text.at(1) == QLatin1Char('x') || text.at(1) == QLatin1Char('X'))) {
        const qulonglong v = text.mid(2).toULongLong(&ok, 16);
        if (!ok || v > 0xFFFFFFFFull) return std::nullopt;
        value = int(quint32(v));
    } else {
        value = text.toInt(&ok, 10);
        if (!ok) return std::nullopt;
    }
    return value;
}

// A document that reads lines as the profile functions do: blanks around "=" belong neither to
// the key nor to the value (so a hand-edited "Key = 1" is found, and replaced, as "Key").
std::unique_ptr<TEncBigIniFile> loadable() {
    auto doc = std::make_unique<TEncBigIniFile>();
    doc->SetFlagDropWhiteSpace(true);
    return doc;
}

}  // namespace

TProfileIniFile::TProfileIniFile(const QString& FileName) : fileName_(FileName) {}

TProfileIniFile::~TProfileIniFile() = default;

void TProfileIniFile::SetLockTimeout(int Milliseconds) { lockTimeoutMs = Milliseconds; }

bool TProfileIniFile::FileExists() const { return QFileInfo(fileName_).isFile(); }

void TProfileIniFile::refresh() {
    if (updateDepth_ > 0 && doc_) return;  // collected writes live in doc_ until the commit
    FileStamp stamp = stampOf(fileName_);
    if (doc_ && stamp.mtimeNs == loadedStamp_ && stamp.size == loadedSize_ &&
        stamp.inode == loadedInode_)
        return;
    auto load = [this] {
        auto doc = loadable();
        try {
            doc->AppendFromFile(fileName_);
        } catch (const std::exception&) {
            // A file that cannot be opened reads as empty; every key gives its default.
        }
        return doc;
    };
    auto fresh = load();
    if (fresh->LoadedUnreadable()) {
        // Not settings at all: kept aside for the user, and what stands at the name now is read.
        SetAsideIfDamaged(fileName_);
        stamp = stampOf(fileName_);
        fresh = load();
        if (fresh->LoadedUnreadable()) fresh = loadable();
    }
    fresh->SetHasChanged(false);
    doc_ = std::move(fresh);
    loadedStamp_ = stamp.mtimeNs;
    loadedSize_ = stamp.size;
    loadedInode_ = stamp.inode;
}

TEncBigIniFile& TProfileIniFile::doc() {
    refresh();
    return *doc_;
}

QString TProfileIniFile::ReadString(const QString& Section, const QString& Key,
                                    const QString& Default) {
    if (!ValueExists(Section, Key)) return Default;
    return doc().ReadString(Section, Key, Default).trimmed().left(MaxValueLength);
}

std::optional<int> TProfileIniFile::TryReadInteger(const QString& Section, const QString& Key) {
    if (!ValueExists(Section, Key)) return std::nullopt;
    return parseIniInteger(doc().ReadString(Section, Key, QString()));
}

int TProfileIniFile::ReadInteger(const QString& Section, const QString& Key, int Default) {
    return TryReadInteger(Section, Key).value_or(Default);
}

bool TProfileIniFile::ReadBool(const QString& Section, const QString& Key, bool Default) {
    const std::optional<int> value = TryReadInteger(Section, Key);
    return value ? *value != 0 : Default;
}

std::optional<TDateTime> TProfileIniFile::TryReadDateTime(const QString& Section,
                                                          const QString& Key) {
    if (!ValueExists(Section, Key)) return std::nullopt;
    return IniTextToDateTime(doc().ReadString(Section, Key, QString()));
}

TDateTime TProfileIniFile::ReadDateTime(const QString& Section, const QString& Key,
                                        TDateTime Default) {
    return TryReadDateTime(Section, Key).value_or(Default);
}

bool TProfileIniFile::SectionExists(const QString& Section) {
    return doc().SectionNames().IndexOf(Section) >= 0;
}

bool TProfileIniFile::ValueExists(const QString& Section, const QString& Key) {
    return doc().ValueExists(Section, Key);
}

QStringList TProfileIniFile::ReadSection(const QString& Section) {
    TStringList keys;
    doc().ReadSection(Section, keys);
    QStringList result;
    for (int i = 0; i < keys.Count(); ++i) result << keys.Strings(i);
    return result;
}

QStringList TProfileIniFile::ReadSections() {
    TStringList names;
    doc().ReadSections(names);
    QStringList result;
    for (int i = 0; i < names.Count(); ++i) result << names.Strings(i);
    return result;
}

void TProfileIniFile::apply(Change change) {
    refresh();
    change(*doc_);
    pending_.push_back(std::move(change));
    if (updateDepth_ == 0) commit();
}

void TProfileIniFile::WriteString(const QString& Section, const QString& Key,
                                  const QString& Value) {
    if (Section.isEmpty() || Key.isEmpty()) return;  // never the document-wide forms
    // A value is one line: a line break inside it (a file name may hold one) would start keys
    // or sections of its own in the file.
    QString line = Value;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    apply([=](TEncBigIniFile& d) { d.WriteString(Section, Key, line); });
}

void TProfileIniFile::WriteInteger(const QString& Section, const QString& Key, int Value) {
    WriteString(Section, Key, QString::number(Value));
}

void TProfileIniFile::WriteBool(const QString& Section, const QString& Key, bool Value) {
    WriteString(Section, Key, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TProfileIniFile::WriteDateTime(const QString& Section, const QString& Key, TDateTime Value) {
    WriteString(Section, Key, DateTimeToIniText(Value));
}

void TProfileIniFile::EraseSection(const QString& Section) {
    if (Section.isEmpty()) return;
    apply([=](TEncBigIniFile& d) { d.EraseSection(Section); });
}

void TProfileIniFile::DeleteKey(const QString& Section, const QString& Key) {
    if (Section.isEmpty() || Key.isEmpty()) return;
    apply([=](TEncBigIniFile& d) {
        if (d.ValueExists(Section, Key)) d.DeleteKey(Section, Key);
    });
}

void TProfileIniFile::BeginUpdate() {
    refresh();
    ++updateDepth_;
}

void TProfileIniFile::EndUpdate() {
    if (updateDepth_ == 0) return;
    if (--updateDepth_ == 0) commit();
}

void TProfileIniFile::UpdateFile() {
    if (!pending_.empty()) commit();
}

void TProfileIniFile::commit() {
    if (pending_.empty()) return;
    std::vector<Change> changes;
    changes.swap(pending_);
    // Whatever happens below, the next read goes to the disk again.
    loadedStamp_ = -2;

    // Run elevated for a user, the file lies in that user's space, where any of the user's
    // programs can put a link in its place; the replacement would follow it onto any file.
    struct stat link {};
    const bool existed = ::lstat(QFile::encodeName(fileName_).constData(), &link) == 0;
    if (::geteuid() == 0 && vx::platform::invokingUserId() != 0 && existed && S_ISLNK(link.st_mode))
        throw EIniFileException(cannotWrite(fileName_));

    QLockFile lock(fileName_ + QStringLiteral(".lock"));
    lock.setStaleLockTime(30000);
    if (!lock.tryLock(lockTimeoutMs)) throw EIniFileException(cannotWrite(fileName_));

    // Another program may have saved since we read: start from what is on the disk now and
    // change only our own keys.
    std::unique_ptr<TEncBigIniFile> fresh = loadable();
    try {
        fresh->SetFileName(fileName_);
        if (fresh->LoadedUnreadable()) {
            // Damaged: moved aside first, or never written over.
            if (!SetAsideDamagedSettingsLocked(fileName_)) throw EIniFileException(cannotWrite(fileName_));
            fresh = loadable();
            fresh->SetFileName(fileName_);
        }
    } catch (const EIniFileException&) {
        throw;
    } catch (const std::exception&) {
        // Unreadable now: writing over it would lose the other programs' keys.
        throw EIniFileException(cannotWrite(fileName_));
    }
    for (const Change& change : changes) change(*fresh);
    try {
        // Written to a temporary file that is then renamed over the old one.
        fresh->FlushFile();
    } catch (const std::exception&) {
        fresh->SetHasChanged(false);  // the destructor must not try again
        throw EIniFileException(cannotWrite(fileName_));
    }
    // A program restarted with administrator rights writes the user's file for the user.
    if (!keepOwnerOfExisting_ || !existed)
        vx::platform::giveToInvokingUser(QFile::encodeName(fileName_).toStdString());
}

bool TProfileIniFile::SetAsideIfDamaged(const QString& FileName) {
    if (!QFileInfo::exists(FileName)) return true;
    QLockFile lock(FileName + QStringLiteral(".lock"));
    lock.setStaleLockTime(30000);
    // A folder closed to this user takes no lock and no rename either: the file is still told of.
    if (!lock.tryLock(lockTimeoutMs) && lock.error() != QLockFile::PermissionError) return false;
    return SetAsideDamagedSettingsLocked(FileName);
}

QString TProfileIniFile::DateTimeToIniText(TDateTime Value) {
    return DateTimeToQDateTime(Value).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

std::optional<TDateTime> TProfileIniFile::IniTextToDateTime(const QString& Text) {
    const QString text = Text.trimmed();
    if (text.isEmpty()) return std::nullopt;
    QDateTime iso = QDateTime::fromString(text, Qt::ISODate);
    if (iso.isValid()) return QDateTimeToDateTime(iso);
    // Files of earlier versions hold the user's regional short date and long time; those were
    // mostly written on German systems.
    const TFormatSettings regional = DefaultFormatSettings();
    TDateTime value = 0;
    if (TryStrToDateTime(text, value, regional)) return value;
    if (TryParseDateTime(text, regional.ShortDateFormat + QLatin1Char(' ') + regional.LongTimeFormat,
                         value, regional))
        return value;
    if (TryStrToDateTime(text, value, GermanFormatSettings())) return value;
    return std::nullopt;
}

}  // namespace vx::base
