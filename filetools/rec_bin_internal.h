#pragma once
// Helpers the parts of the recycle-bin reader share: looking at entries without following a
// final link, names that Windows writes in any case, removal through the no-follow walk, and the
// time and path conversions of the Windows records.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <cstdint>

#include "base/date_time.h"
#include "filetools/rec_bin.h"

namespace vx::filetools::rbdetail {

enum class EntryType { None, File, Folder, Other };  // Other: a link, device, pipe or socket

// What the path names, the final component not followed.
EntryType entryType(const QString& path);
inline bool isFolder(const QString& path) { return entryType(path) == EntryType::Folder; }
inline bool isFile(const QString& path) { return entryType(path) == EntryType::File; }
// The entry is gone (nothing, not even a link, carries the name).
bool isGone(const QString& path);

// Names in a folder, "." and ".." left out, in the order the system lists them.
QStringList folderEntries(const QString& folder);
// The entry of `folder` called `name`: the exact name when it exists, else the first whose name
// equals it without regard to case; empty when none.
QString childNamed(const QString& folder, const QString& name);
// `folder` + "/" + `name` without doubling the slash.
QString joinPath(const QString& folder, const QString& name);
QString fileNameOf(const QString& path);
QString folderOf(const QString& path);

// Removes a file, a link (as a link) or a folder with its contents, reached with no link on the
// way and never leaving the volume; true when it is gone.
bool removeEntry(const QString& path);

// FILETIME (UTC) -> local time -> DOS date and time -> date-time, so to two seconds; 0 for a
// moment outside 1980..2107.
vx::base::TDateTime fileTimeToDateTime(int64_t fileTime);
// The extension (dot included) of a Windows path, empty when its last component has none.
QString windowsExtension(const QString& path);

// The user whose Trash the program works with (an elevated run: the user who started it).
uid_t currentTrashUid();
// The Trash bins of the users the SID names (all users for an empty one) on the drive at
// driveRoot ("/mnt/x/"): the home Trash when it lies there, $topdir/.Trash/$uid in a real sticky
// .Trash, and $topdir/.Trash-$uid, each a real folder owned by its user.
void appendTrashBins(const QString& driveRoot, const QString& userSid, TRbBinList& list);

// Lets pending events of the main thread run (the listing walks are long).
void processPendingMessages();

// Little-endian numbers of a byte buffer.
int64_t readInt64(const QByteArray& data, int offset);
uint32_t readUInt32(const QByteArray& data, int offset);
// UTF-16LE units from `offset` up to the first zero, at most `maxUnits`.
QString readUtf16Z(const QByteArray& data, int offset, int maxUnits);

}  // namespace vx::filetools::rbdetail
