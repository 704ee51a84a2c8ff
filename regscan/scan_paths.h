#pragma once
// The plain routines the scanner's checks share: does a registry key, class, program or
// open-with entry exist, and does the file or folder a registry text points to exist. A text may
// be a command line, a quoted path, a path with environment references, a "rundll32" call, an
// icon location with an index, a bare program name or an 8.3 name; an entry counts as broken only
// when every reading of it fails. Every file-system question goes to the path probe.
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "base/registry.h"

namespace vx::regscan {

using vx::base::HKEY;
using vx::base::TRegistry;

// ---- paths and files ----
QString UnquotePath(const QString& Text);
// FileName comes back upper-cased and unquoted; True when it names an existing file.
bool SplitCommandLine(const QString& CommandLine, QString& FileName, QString& Args);
bool HasInvalidFileNameChar(const QString& FileName);
bool HasInvalidPathChar(const QString& FolderPart);
bool PathHasInvalidChars(const QString& FileName);
bool SearchFileInPath(const QString& FileName, const QString& SearchPath, QString& FoundPath);
bool FileInSearchPath(const QString& FileName, const QString& SearchPath);
// There is no file-system redirection here; NoRedirection changes nothing.
bool DirectoryExistsEx(const QString& Path, bool NoRedirection);
bool FileExistsEx(const QString& Path, bool NoRedirection);
QString FindExecutablePath(const QString& Name);
QString ExpandLowerPath(const QString& Text);
QString GuessExeFromCommand(const QString& CommandLine);
QString ResolveCommandPath(const QString& CommandLine);
// Mode 0 and 1 run one pass, Mode 2 runs a second when the first found nothing; without
// redirection the passes ask the same, so the second is not repeated here.
bool FileReferenceExists(const QString& Text, int Mode);
bool FolderReferenceExists(const QString& Text, int Mode);
bool IconReferenceExists(const QString& IconLocation);

// ---- registry ----
QString GetRegKeyPathText(const TRegistry* Registry);
int CountRegSubKeys(HKEY RootKey, const QString& KeyPath, bool Use64BitView);
int CountRegValues(HKEY RootKey, const QString& KeyPath, bool Use64BitView);
int CountOpenKeyValues(TRegistry* Registry);
std::unique_ptr<TRegistry> OpenRegSubKey(const TRegistry& Registry, const QString& SubKey);
bool ApplicationKeyExists(const QString& ExeName);
bool CLSIDKeyExists(const QString& ClassId);
// HKEY_CLASSES_ROOT\ProgId opens, or the class identifier of the name can be found
// (HKEY_CLASSES_ROOT\ProgId\CLSID).
bool ProgIDExists(const QString& ProgId);
bool CLSIDFromProgID(const QString& ProgId, QString& ClassId);
// Registry stands on one extension key below ...\Explorer\FileExts and stays there.
bool HasValidOpenWith(const TRegistry& Registry);

using TSubKeyCallback =
    std::function<void(bool Flag, TRegistry& Registry, const QString& SubKeyPath,
                       const QString& SubKeyName, int64_t Total, int64_t& Done, int& Errors,
                       bool Use64BitView)>;
// Walks the subkeys of KeyPath (and below with Recurse); a subkey that does not open only
// advances Done. Terminated is tested before the walk and before every subkey.
void WalkRegistrySubKeys(const std::atomic<bool>& Terminated, bool Flag, HKEY RootKey,
                         const QString& KeyPath, const TSubKeyCallback& Callback, int64_t Total,
                         int64_t& Done, int& Errors, bool Use64BitView, bool Recurse);

}  // namespace vx::regscan
