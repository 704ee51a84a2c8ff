#pragma once
// What every browser cleaner does with files: find a name whatever its case (the browsers of
// other systems spelled their files differently), collect lists with their byte totals, log and
// hand them to the file-list wipe, and rewrite a text file without the lines that go while the
// old copy is wiped rather than merely unlinked.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <string>

#include "cleaning/browsers/browser_cleaner_host.h"

namespace vx::cleaning::browsers {

// Folder + "/" + Relative ("/"-separated), each component taken as written when it exists and
// otherwise the one entry of its folder that matches it without regard to case. Empty when any
// component is missing. A trailing "/" of Folder is allowed.
QString ResolveNoCase(const QString& Folder, const QString& Relative);
// Whether the path names an existing folder (a link to one does not count).
bool IsRealFolder(const QString& Path);

// A file list for the wipe with its byte total.
struct TWipeList {
    QStringList Files;
    int64_t TotalBytes = 0;

    // Adds Path when it names a regular file (not a link); whether it was added.
    bool AddFile(const QString& Path);
    // Resolves Relative below Folder and adds the file found; whether one was.
    bool AddNamed(const QString& Folder, const QString& Relative);
    // A database and its side files ("-wal", "-shm", "-journal"); whether the database was found.
    bool AddDatabase(const QString& Folder, const QString& Relative);
    // Every file below Folder, recursively; the host's folder notice for every folder entered.
    void AddFolder(IBrowserCleanerHost& Host, const QString& Folder);
};

// The folders right below Folder whose names start with one of Prefixes (without regard to case),
// links left out: the browsers name a site's own storage folder after the site.
QStringList SiteFolders(const QString& Folder, const QStringList& Prefixes);
// After a wipe that reached every file (Complete): the folders that held them go too, with what
// is left in them, as their names still tell which sites were used. After a cancel they stay.
void RemoveWipedFolders(const QStringList& Folders, bool Complete);

// "Lösche " + file name (without folder) per entry, image -1.
void LogDeleteRows(IBrowserCleanerHost& Host, const TWipeList& List);
// Hands the list to the file-list wipe unless it is empty or Simulate (then only to the host's
// count of files a run would wipe); true when every entry was
// wiped (nothing stayed in the list and no cancel stopped the wipe).
bool WipeList(IBrowserCleanerHost& Host, TWipeList& List, bool Simulate);

// The two copies while a file is replaced: the old one, open for reading and writing, and the
// fresh one, empty and open for writing; each with a path that names it for routines that open
// files themselves (an entry below a folder held open, platform/descriptor_walk).
struct TReplacedFile {
    int OldFd;
    std::string OldPath;
    int FreshFd;
    std::string FreshPath;
};
// Writes the new contents into the fresh copy: 0 or an errno.
using TFreshWriter = std::function<int(const TReplacedFile& Files)>;

// Replaces the file's contents with what Write puts into a fresh file that is then renamed over
// the name (platform/file_save), so the file is whole, old or new, at every moment; the old copy,
// held open across the rename, is then overwritten with zeros where it lies and synced before it
// is freed. False with Error when the file could not be replaced (it is then unchanged: also when
// it has further names, whose file the overwrite would empty) or the old copy could not be
// overwritten.
bool ReplaceFileWiping(const QString& Path, const TFreshWriter& Write, QString& Error);
// The same with the new bytes given.
bool ReplaceFileWiping(IBrowserCleanerHost& Host, const QString& Path, const QByteArray& NewContent,
                       QString& Error);

// The lines of a text file, each without its "\n" (a "\r" stays with its line), and whether the
// last line ended with "\n".
QList<QByteArray> SplitLines(const QByteArray& Content, bool& EndsWithNewline);
QByteArray JoinLines(const QList<QByteArray>& Lines, bool EndsWithNewline);
// The whole file, read with no link followed; false when it cannot be read.
bool ReadWholeFile(const QString& Path, QByteArray& Content);

}  // namespace vx::cleaning::browsers
