#include "cleaning/browsers/opera_profile.h"

#include <QFileInfo>

#include "base/registry.h"
#include "cleaning/browser_profiles.h"
#include "platform/browser_folders.h"

namespace vx::cleaning::browsers {

namespace {

bool isFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

// The folder (with its trailing "/") of the program a command line starts; the program may be
// quoted, as the installer writes it.
QString commandLineFolder(const QString& commandLine) {
    QString program = commandLine.trimmed();
    if (program.startsWith(QLatin1Char('"'))) {
        const int end = program.indexOf(QLatin1Char('"'), 1);
        program = end < 0 ? program.mid(1) : program.mid(1, end - 1);
    }
    const int slash = program.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : program.left(slash + 1);
}

}  // namespace

QString GetOperaMainPath() {
    QString result;
    {
        vx::base::TRegistry registry(vx::base::KEY_READ);
        registry.SetRootKey(vx::base::HKEY_CURRENT_USER);
        if (registry.OpenKeyReadOnly(QStringLiteral("\\Software\\Opera Software"))) {
            auto tryValue = [&](const QString& name, bool folderOfCommand) {
                if (isFolder(result) || !registry.ValueExists(name)) return;
                const QString value = registry.ReadString(name);
                result = folderOfCommand ? commandLineFolder(value) : value;
            };
            tryValue(QStringLiteral("Last Directory"), false);
            tryValue(QStringLiteral("Last Directory2"), false);
            tryValue(QStringLiteral("Last Stable Install Path"), false);
            tryValue(QStringLiteral("Last CommandLine v2"), true);
        }
    }
    if (!result.isEmpty()) return result;
    // Opera on Linux writes no such values: a package's program folder or the profile it left
    // behind says it is (or was) here, and its traces are worth cleaning either way.
    result = QString::fromStdString(vx::platform::operaProgramFolder());
    if (!result.isEmpty()) return result;
    const QString profile = QString::fromStdString(
        vx::platform::browserFolderPath(vx::platform::BrowserFolder::OperaUserData));
    return isFolder(profile) ? profile : QString();
}

QStringList ReadOperaCookieNames(const QString& FileName) { return ParseOperaFile(FileName); }

TOperaFolders ReadOperaFolders(const TGlobalVarResolver& Resolve) {
    TOperaFolders folders;
    folders.Db = Resolve(QStringLiteral("%OPERADB%"));
    folders.Cache = Resolve(QStringLiteral("%OPERACACHE%"));
    folders.Opera6 = Resolve(QStringLiteral("%OPERA6%"));
    folders.Domain6 = Resolve(QStringLiteral("%OPERADOMAIN6%"));
    return folders;
}

}  // namespace vx::cleaning::browsers
