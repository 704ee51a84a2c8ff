#pragma once
// The small checks the shredding features, the start code and the options page make on files,
// paths and the running process. None shows a message; each gives its answer as a result.
#include <QString>
#include <QStringList>
#include <cstdint>

#include "base/string_list.h"

namespace vx::app {

// The root of the system drive: the folder the system runs from, with a trailing "/". A file
// directly in it is protected (kind 3). Set once at start; tests put it elsewhere.
const QString& SystemDriveRoot();
void SetSystemDriveRoot(const QString& Root);

// Protection kinds of ClassifyProtectedFile.
enum TProtectedKind : uint8_t {
    pkNone = 0,
    pkSystem = 1,     // paging or hibernation file, active swap file, system attribute
    pkDriver = 2,     // a kernel module
    pkDriveRoot = 3,  // directly in the root of the system drive
    pkImportant = 4,  // in or below one of the important folders
};

// The existing file can be opened for reading and writing with nobody else holding it. The
// read-only, hidden and system attributes are cleared for the try and always put back.
bool CanOpenExclusive(const QString& FileName);
// The same without touching the attributes; on failure the system's text and code (an errno).
// A file that does not exist gives False with an empty text and ErrorCode as it was.
bool CheckFileAccess(const QString& FileName, QString& ErrorText, int& ErrorCode);

// False when the file does not exist (Kind 0 then).
bool ClassifyProtectedFile(const QString& FileName, bool CheckImportantPaths,
                           const QStringList* ImportantPaths, uint8_t& Kind);
// The DOS system attribute where the volume has one, else the immutable flag.
bool IsSystemFile(const QString& Path);
// An ELF object with module information: a kernel driver.
bool IsDriverFile(const QString& FileName);
// Path equals (ExactMatch) or lies below an entry of the list; entries get a trailing "/".
// Letters compare without regard to case.
bool PathInList(const QStringList& List, const QString& Path, bool ExactMatch);

// The kind of content from the first bytes of a file; an ELF header counts as a program.
QString GuessContentType(QString& TypeText, const QByteArray& Header, bool& IsExecutable);

// There is no prefetch folder here: never.
bool IsInPrefetchFolder(const QString& Path);
// Effective user id 0.
bool IsProcessElevated();
bool IsVistaOrLater();
// The effective user's name; the domain is the computer's name.
bool GetCurrentUserAndDomain(QString& Domain, QString& User);
// Linux paths have no short form: both give the path itself; the long form raises
// std::system_error when the path does not exist.
QString GetShortPathText(const QString& LongPath);
QString GetLongPathText(const QString& ShortPath);

// Sort order for "name=value" lines by value, largest first; a value that is no number counts -1.
int CompareValuesDescending(const QStringList& List, int Index1, int Index2);
int CompareValuesDescending(const vx::base::TStringList& List, int Index1, int Index2);

}  // namespace vx::app
