#pragma once
// The "file" and "path" lines of the cleaning engine: shred files chosen by a folder and masks
// (one pass of random data), mark them for deletion at the next start, rename, move and copy them,
// delete a folder tree or make a folder, and in collection mode add up what a real run would free.
//
// In a folder others share only the user's own single-name regular files go, and a file with
// further names is never overwritten (platform/user_rights.h); what stays gets a row that says
// why, "Lösche" rows name only what went (in a simulation: would go).
//
// Every path is walked with no link followed: a link met in a folder is removed as a link, a
// folder swapped for a link on the way is refused, and a walk never enters another mount. A
// source or folder that does not come out as an absolute path (a variable that stayed literal)
// is refused. Every change goes through the engine's write seam.
#include <QString>
#include <QStringList>

namespace vx::cleaning {

class TMagicCleaner;

bool FileAction(TMagicCleaner& Engine, const QString& Line, const QStringList* ProtectionList);
bool PathAction(TMagicCleaner& Engine, const QString& Line, const QStringList* ProtectionList);
// The recursive delete of a path line. RootFolder is the folder that stays even when it ends up
// empty; an empty one becomes Folder.
bool DeletePathTree(TMagicCleaner& Engine, const QString& Folder, QString& RootFolder,
                    const QStringList* ProtectionList);

// The file can be opened for reading and writing with no other handle on it; a missing owner
// write bit is cleared for the try and put back.
bool CanOpenFileExclusive(const QString& FileName);
// Asks the suite's service to delete the file at the next start; False without a service (a
// portable copy, a machine where it is not installed) or when it declines.
bool DeleteOnReboot(const QString& FileName);

// Whether a file whose newest of access, modification and status-change time (local time;
// unreadable: now + 24 h) is its last use may go: always with DaysUntilDelete 0, otherwise when
// the calendar day of that use lies before the engine's reference day.
bool QualifiesByAge(const TMagicCleaner& Engine, const QString& FileName);

// The end line of a run over plug-ins: what the engine's file and path lines removed, left and
// failed to remove since its tally was reset.
QString FileTallyText(const TMagicCleaner& Engine, bool Simulated);

}  // namespace vx::cleaning
