#pragma once
// The recycle-bin reader: finds the recycle bins on the fixed drives, reads their index files
// without help from a file manager and lists the deleted items (original path, deletion time,
// size, the file that holds the data and the index it was read from). Four kinds of bins:
// - the freedesktop Trash of a user (the home Trash, $topdir/.Trash/$uid, $topdir/.Trash-$uid):
//   info/*.trashinfo index files, the data in files/;
// - the "$I"/"$R" pairs that Windows (Vista and later) leaves on a volume, in two "$I" versions;
// - the older "INFO2"/"INFO" index files with 280-byte ANSI or 800-byte ANSI-plus-UTF-16 records.
// A drive is a mounted volume, named by its root (its mount point with a trailing "/").
// The exception texts are English on purpose: they reach the logbook as they stand.
#include <QByteArray>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "base/date_time.h"
#include "platform/volumes.h"

namespace vx::base {
class TStringList;
}

namespace vx::filetools {

// The general exception of the reader ("File not found: %s", "Unexpected record size: %s").
class ERbException : public std::runtime_error {
public:
    explicit ERbException(const QString& message) : std::runtime_error(message.toStdString()) {}
};
class EInvalidDrive : public ERbException {
public:
    using ERbException::ERbException;
};
class EAPICallError : public ERbException {
public:
    using ERbException::ERbException;
};
// A record that ends before its bytes do ("Stream read error").
class EReadError : public ERbException {
public:
    using ERbException::ERbException;
};

// The bytes of one index file and a reading position; reads past the end raise EReadError.
class TRbStream {
public:
    TRbStream(QByteArray data, QString path) : data_(std::move(data)), path_(std::move(path)) {}
    // The whole file, opened read-only with no link followed; EFOpenError when it cannot be.
    static TRbStream FromFile(const QString& path);

    int64_t Size() const { return data_.size(); }
    int64_t Position() const { return pos_; }
    void Seek(int64_t position) { pos_ = position; }
    const QString& Path() const { return path_; }
    // Exactly `count` bytes, else EReadError.
    QByteArray ReadBuffer(int64_t count);
    // Up to `count` bytes, the rest zeros (never raises).
    QByteArray ReadPadded(int64_t count, int64_t available);

private:
    QByteArray data_;
    QString path_;
    int64_t pos_ = 0;
};

// What the recycle-bin query of a drive answers.
struct TSHQueryRBInfo {
    uint32_t cbSize = 0;
    int64_t i64Size = 0;
    int64_t i64NumItems = 0;
};

class TRbRecycleBinItem {
public:
    virtual ~TRbRecycleBinItem() = default;

    QByteArray SourceAnsi;   // the original path in the ANSI code page (Windows-1252)
    QString SourceUnicode;   // the original path
    QString ID;              // "$I" name after "$I"; record number; Trash: the name in files/
    char SourceDrive = 0;    // drive letter of the original path ('/' for a Trash item)
    vx::base::TDateTime DeletionTime = 0;
    int64_t OriginalSize = 0;
    QString IndexFile;       // the "$I" file, the old index file or the ".trashinfo" file
    bool RemovedEntry = false;

    QString Source() const { return SourceUnicode; }
    QString PhysicalFile() const { return GetPhysicalFile(); }

    virtual void ReadFromStream(TRbStream& Stream) = 0;
    virtual QString GetPhysicalFile() const = 0;
    virtual bool DeleteFile() = 0;
    // No item kind restores or opens an item: both raise "Abstract Error".
    virtual bool RecoverFile();
    virtual bool OpenFile();
};

// A "$I" file and its "$R" partner.
class TRbVistaItem : public TRbRecycleBinItem {
public:
    TRbVistaItem(TRbStream& Stream, const QString& AIndexFile, const QString& AID);
    void ReadFromStream(TRbStream& Stream) override;
    QString GetPhysicalFile() const override;
    // Removes the "$R" data (a folder with its contents), then the "$I" file once the data is
    // gone; the result is that of the data's removal.
    bool DeleteFile() override;
};

// A 280-byte record of an old index file.
class TRbInfoAItem : public TRbRecycleBinItem {
public:
    TRbInfoAItem(TRbStream& Stream, const QString& AIndexFile);
    void ReadFromStream(TRbStream& Stream) override;
    QString GetPhysicalFile() const override;
    bool DeleteFile() override;  // the "D" file; the index stays as it is
};

// An 800-byte record of an old index file (ANSI and UTF-16 path).
class TRbInfoWItem : public TRbRecycleBinItem {
public:
    TRbInfoWItem(TRbStream& Stream, const QString& AIndexFile);
    void ReadFromStream(TRbStream& Stream) override;
    QString GetPhysicalFile() const override;
    bool DeleteFile() override;  // the "D" file; the index stays as it is
};

// One ".trashinfo" record of a freedesktop Trash and its data in files/.
class TRbTrashItem : public TRbRecycleBinItem {
public:
    // ATopDir: the volume top that relative "Path" values start from.
    TRbTrashItem(TRbStream& Stream, const QString& AIndexFile, const QString& ATopDir);
    void ReadFromStream(TRbStream& Stream) override;
    QString GetPhysicalFile() const override;
    // Removes the data, then the ".trashinfo" once the data is gone.
    bool DeleteFile() override;
    // False when the record had no "[Trash Info]" group with a "Path" (such records are skipped).
    bool Valid() const { return valid_; }

private:
    QString topDir_;
    bool valid_ = false;
};

using TRbItemList = std::vector<std::unique_ptr<TRbRecycleBinItem>>;

class TRbRecycleBin {
public:
    TRbRecycleBin(const QString& AFileOrDirectory, const QString& ASID);

    QString FileOrDirectory() const { return fileOrDirectory_; }
    QString SID() const { return sid_; }
    bool TolerantReading = true;

    void ListItems(TRbItemList& List);
    std::unique_ptr<TRbRecycleBinItem> GetItem(const QString& id);
    bool CheckIndexes(vx::base::TStringList& slErrors);
    // The folder is a freedesktop Trash (it holds an "info" folder).
    bool IsTrash() const;

private:
    void ReadIndexFile(const QString& path, TRbItemList& List);
    std::unique_ptr<TRbRecycleBinItem> FindInIndexFile(const QString& path, const QString& id);
    bool CheckIndexFile(const QString& path, vx::base::TStringList& slErrors);
    QString TrashTopDir() const;

    QString fileOrDirectory_, sid_;
};

using TRbBinList = std::vector<std::unique_ptr<TRbRecycleBin>>;

class TRbDrive {
public:
    // ADriveRoot: a mount point (with or without the trailing "/"). EInvalidDrive "Drive %s does
    // not exist." when no volume is mounted there.
    explicit TRbDrive(const QString& ADriveRoot);
    explicit TRbDrive(const vx::platform::Volume& volume);

    QString DriveRoot;  // the mount point with a trailing "/"
    QUuid VolumeGUID;   // the file system's UUID when it has the shape of a GUID, else null
    bool VolumeGUIDAvailable() const { return !VolumeGUID.isNull(); }

    // Windows bins, then old index bins, then the Trash bins; an empty UserSID means all users.
    void ListRecycleBins(TRbBinList& List, const QString& UserSID);
    QString GetDrivesVolumeName() const;  // the label, or "ohne Name"
    // Size and number of the items in the current user's bins on this drive.
    TSHQueryRBInfo GetAPIInfo();
    int64_t GetSize() { return GetAPIInfo().i64Size; }
    int64_t GetNumItems() { return GetAPIInfo().i64NumItems; }
    bool IsEmpty() { return GetNumItems() == 0; }
    double GetMaxPercentUsage() const;
    int GetMaxAbsoluteUsage() const;
    bool GetNukeOnDelete() const;

    bool IsFat() const { return fat_; }

private:
    int64_t CapacityMB() const;
    QString VolumeKeyName() const;  // "{guid}" of the per-volume registry key
    int DriveNumber() const;        // 0 = A: the letter mapped to this root, -1 when none
    void Assign(const vx::platform::Volume& volume);

    bool fat_ = false;
    QString label_;
    uint64_t totalBytes_ = 0;
};

using TRbDriveList = std::vector<std::unique_ptr<TRbDrive>>;

// Appends a TRbDrive for every mounted fixed drive.
void ListRecycleBinDrives(TRbDriveList& List);

// "S-1-22-1-<uid>", the usual SID of a Unix user, for the user the program works for.
QString GetCurrentUserSid();

// Windows major version the registry rules follow.
constexpr int kRbWindowsMajorVersion = 10;

}  // namespace vx::filetools
