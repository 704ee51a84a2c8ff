#pragma once
// The recycle-bin reader as trace cleaning sees it: the fixed drives, the bins of a user on one of
// them, their items and the check of their index files. The file tools read the bins
// (filetools/rec_bin_reader.h); the cleaning of a bin (cleaning/recycle_bin.h) only walks what
// this face lists. Every operation may throw std::exception with an English text from the reader.
#include <QList>
#include <QString>
#include <QStringList>

namespace vx::app {

struct TRecycleBinInfo {
    QString FileOrDirectory;  // the bin's folder, or an old index file
    QString SID;              // its owner; empty for a bin shared by all users
};

struct TRecycleBinItemInfo {
    QString PhysicalFile;  // the file or folder that holds the item's data; empty when none
    QString Source;        // the path the item had before it was deleted
    QString IndexFile;     // the "$I" file, ".trashinfo" record or shared old index it came from
    bool RemovedEntry = false;
};

class IRecycleBinReader {
public:
    virtual ~IRecycleBinReader() = default;

    // The SID of the user the program works for.
    virtual QString GetCurrentUserSid() = 0;
    // The mount points (with a trailing "/") of the fixed drives, in drive order.
    virtual QStringList ListRecycleBinDrives() = 0;
    // The bins of UserSID on the drive (every user's for an empty SID).
    virtual QList<TRecycleBinInfo> ListRecycleBins(const QString& DriveRoot, const QString& UserSID) = 0;
    virtual QList<TRecycleBinItemInfo> ListItems(const TRecycleBinInfo& Bin) = 0;
    // False with one line per fault added to Errors when the bin's index files are damaged.
    virtual bool CheckIndexes(const TRecycleBinInfo& Bin, QStringList& Errors) = 0;
};

}  // namespace vx::app
