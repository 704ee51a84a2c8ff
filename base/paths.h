#pragma once
// Questions about files, folders and drives, the system folders and the suite's per-user data
// folder. Paths are native ("/home/anna/a.txt"); where a caller expects a trailing backslash it
// gets exactly one trailing "/". A "drive" is a mounted volume named by its mount point (or any
// path on it). Nothing here raises except GetUserDataFolder.
#include "base/string_list.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace vx::base {

// --- file state ---
// 2: the file can be opened for reading and writing with no other handle on it; 1: it is
// read-only (no open tried) or can be opened that way for reading only; 0: missing, or in use.
int GetFileAccessMode(const QString& FileName);
// 0: missing; 1: exists but another handle holds it open (in use), or it cannot be opened for
// reading and writing; 2: free.
int GetFileLockState(const QString& FileName);
// The file's attribute letters in the order A C D H R S; True when Letters (case ignored) occurs
// in them. A file with no attribute at all, or one that cannot be examined, gives False.
bool FileAttrLettersContain(const QString& FileName, const QString& Letters);
// Size of the first entry matching FileName (the last component may hold "*" and "?"); 0 for an
// empty name or no match. With RoundToCluster a positive size is rounded up to whole clusters of
// the file's drive. Symbolic links count as their own (small) size; they are never followed.
qint64 GetFileSizeByName(const QString& FileName, bool RoundToCluster);
// Cluster size of the drive that holds Drive (a mount point or any path on it); 0 on failure.
qint64 GetClusterSize(const QString& Drive);
qint64 GetFilesSizeOfArray(const QStringList& Names);
// Sum over the entries that are existing files; 0 for no list.
qint64 GetFilesSizeOfList(const TStringList* List, bool RoundToCluster);
// The whole file decoded from the ANSI code page (Windows-1252); empty when it cannot be read.
QString LoadFileToString(const QString& FileName);

// --- path texts ---
QString RemoveTrailingBackslash(const QString& Path);  // one trailing "/" less
QString IncludeTrailingBackslash(const QString& Path);  // exactly one trailing "/"
QString GetFileFolder(const QString& FileName);         // with trailing "/"
// Path with every occurrence of OldRoot removed; empty when nothing remains; otherwise NewRoot
// with trailing "/" plus the rest, doubled separators collapsed in one left-to-right pass.
QString RebasePath(const QString& Path, const QString& OldRoot, const QString& NewRoot);

// A stream path is a file path, a colon and a stream name ("a.txt:Zone.Identifier"). A path that
// exists as a whole is never a stream path (Linux names may hold colons).
bool SplitStreamPath(const QString& Path, QString& FilePath, QString& StreamName);

// --- system folders and drives ---
// The folder of a CSIDL value with trailing "/"; empty for a virtual folder, an unknown value, or
// a folder that does not exist.
QString GetShellFolder(int CSIDL, void* Owner = nullptr);
QString GetAppDataFolder();       // CSIDL_APPDATA
QString GetLocalAppDataFolder();  // CSIDL_LOCAL_APPDATA
QString GetSystemDir();           // "/usr/lib", no trailing "/"
QString GetSystemWow64Dir();      // "/usr/lib32" where it exists, else empty
QString GetWindowsDir();          // "/usr", no trailing "/"
QString GetTempDir();             // $TMPDIR or /tmp, with trailing "/"
// The drive holding Drive is a removable or an optical one.
bool IsRemovableOrCDDrive(const QString& Drive);
// Drive is an absolute path on a volume whose size can be read.
bool IsDriveReady(const QString& Drive);

// Raised by GetUserDataFolder; what() is the German text for the user.
class EUserDataFolderError : public std::runtime_error {
public:
    explicit EUserDataFolderError(const QString& text)
        : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

// The suite's data folder: the user's application-data folder (made when missing) plus
// SubFolder, with trailing "/"; made with its parents. Without HOME the home comes from the user
// database; with no home at all, or when the folder cannot be made or is no folder, raises
// EUserDataFolderError with the text for the user ("Beenden Sie bitte die Anwendung. ..."). The
// program's own folder is never used instead. ExeName is no longer read.
QString GetUserDataFolder(const QString& ExeName, const QString& SubFolder);

}  // namespace vx::base
