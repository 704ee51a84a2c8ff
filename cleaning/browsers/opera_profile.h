#pragma once
// Whether Opera is present, where its folders are, and the names in an old Opera cookie file.
// Today's Opera keeps Chromium's file names in ~/.config/opera (the profile itself, no "Default"
// below it) and its cache in ~/.cache/opera; Opera 6 to 12 kept one profile folder, ~/.opera.
#include <QString>
#include <QStringList>

#include <functional>

namespace vx::cleaning::browsers {

// GetOperaMainPath: the Opera program folder the registry of the user names ("\Software\Opera
// Software": "Last Directory", then "Last Directory2", "Last Stable Install Path" and the folder
// of "Last CommandLine v2" while the value so far is no folder), possibly one that does not
// exist. Without those values: the program folder of a packaged Opera, else Opera's profile
// folder when it exists, else empty.
QString GetOperaMainPath();

// ReadOperaCookieNames: after each pair of bytes 1E 00 a length byte L and L bytes, one character
// each; empty for a missing file. A name cut short by the end of the file keeps what was read.
QStringList ReadOperaCookieNames(const QString& FileName);

// The Opera folder variables as the cleaning engine resolves them ("%OPERADB%", "%OPERACACHE%",
// "%OPERA6%", "%OPERADOMAIN6%"): a folder, or a braced text that names none.
struct TOperaFolders {
    QString Db;
    QString Cache;
    QString Opera6;
    QString Domain6;
};
using TGlobalVarResolver = std::function<QString(const QString& Identifier)>;
TOperaFolders ReadOperaFolders(const TGlobalVarResolver& Resolve);

}  // namespace vx::cleaning::browsers
