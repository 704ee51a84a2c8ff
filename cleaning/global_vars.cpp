// The table of global folder variables: each line "%NAME%=value", the value without a trailing
// "/". Folders come from the shell-folder table of the platform (XDG locations; folders without a
// Linux counterpart are there with an empty value), the browsers' from its browser-folder table.
#include "cleaning/magic_cleaner.h"

#include "base/environment.h"
#include "base/known_folders.h"
#include "base/registry.h"
#include "base/shortcut.h"
#include "base/system_level.h"
#include "platform/browser_folders.h"
#include "platform/shell_folders.h"

#include <QFile>
#include <QFileInfo>

namespace vx::cleaning {

namespace {

namespace pf = vx::platform;

QString fromNative(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

QString withoutTrailingSlash(QString path) {
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

bool isFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

QString browserFolder(pf::BrowserFolder folder) { return fromNative(pf::browserFolderPath(folder)); }

// A string value of the user's hive, read only. Present tells whether the value is there; the
// text is empty when the key, the value or its text is missing or the value is no text.
QString userString(const QString& key, const QString& name, bool* present = nullptr) {
    if (present) *present = false;
    try {
        vx::base::TRegistry registry(vx::base::KEY_READ);
        registry.SetRootKey(vx::base::HKEY_CURRENT_USER);
        if (!registry.OpenKeyReadOnly(key) || !registry.ValueExists(name)) return {};
        if (present) *present = true;
        return registry.ReadString(name);
    } catch (const std::exception&) {
        return {};
    }
}

QString folderPart(const QString& windowsPath) {
    const QString native = vx::base::WindowsPathToNative(windowsPath.trimmed());
    return native.isEmpty() ? native : QFileInfo(native).path();
}

// Opera's program folder as its installer recorded it in the registry, else where the packaged
// browser keeps it.
QString operaProgramFolder() {
    const QString key = QStringLiteral("Software\\Opera Software");
    const struct {
        const char* value;
        bool folderOnly;
    } kSteps[] = {{"Last Stable Install Path", true},
                  {"Last Directory", false},
                  {"Last Directory2", false},
                  {"Last Directory3", true},
                  {"Last CommandLine v2", true}};
    QString folder;
    for (const auto& step : kSteps) {
        if (!folder.trimmed().isEmpty() && isFolder(folder)) break;
        const QString name = QString::fromLatin1(step.value);
        bool present = false;
        const QString read = userString(key, name, &present);
        if (!present) continue;
        folder = step.folderOnly ? folderPart(read) : vx::base::WindowsPathToNative(read);
    }
    if (folder.trimmed().isEmpty()) folder = fromNative(pf::operaProgramFolder());
    return withoutTrailingSlash(folder);
}

QString outlookExpressFolder() {
    const QString local = userString(
        QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"),
        QStringLiteral("Local AppData"));
    QString identity;
    try {
        vx::base::TRegistry registry(vx::base::KEY_READ);
        registry.SetRootKey(vx::base::HKEY_CURRENT_USER);
        if (registry.OpenKeyReadOnly(QStringLiteral("Identities"))) {
            const QStringList names = registry.GetKeyNames();
            if (!names.isEmpty()) identity = names.constFirst();
        }
    } catch (const std::exception&) {
    }
    if (local.isEmpty() || identity.isEmpty()) return {};
    const QString folder = withoutTrailingSlash(vx::base::WindowsPathToNative(local)) +
                           QStringLiteral("/Identities/") + identity +
                           QStringLiteral("/Microsoft/Outlook Express");
    return isFolder(folder) ? folder : QString();
}

// The 49 shell-folder names of the table, in its order.
const struct {
    const char* name;
    int csidl;
} kShellFolders[] = {
    {"%ADMINTOOLS%", pf::CSIDL_ADMINTOOLS},
    {"%ALTSTARTUP%", pf::CSIDL_ALTSTARTUP},
    {"%APPDATA%", pf::CSIDL_APPDATA},
    {"%CADMINTOOLS%", pf::CSIDL_COMMON_ADMINTOOLS},
    {"%CALTSTARTUP%", pf::CSIDL_COMMON_ALTSTARTUP},
    {"%CAPPDATA%", pf::CSIDL_COMMON_APPDATA},
    {"%CDBURNING%", pf::CSIDL_CDBURN_AREA},
    {"%CDESKTOP%", pf::CSIDL_COMMON_DESKTOPDIRECTORY},
    {"%CommonDocuments%", pf::CSIDL_COMMON_DOCUMENTS},
    {"%CFAVORITES%", pf::CSIDL_COMMON_FAVORITES},
    {"%CMUSIC%", pf::CSIDL_COMMON_MUSIC},
    {"%COEM_LINKS%", pf::CSIDL_COMMON_OEM_LINKS},
    {"%CPICTURES%", pf::CSIDL_COMMON_PICTURES},
    {"%CPROGRAMS%", pf::CSIDL_COMMON_PROGRAMS},
    {"%CSTARTMENU%", pf::CSIDL_COMMON_STARTMENU},
    {"%CSTARTUP%", pf::CSIDL_COMMON_STARTUP},
    {"%CTEMPLATES%", pf::CSIDL_COMMON_TEMPLATES},
    {"%CVIDEO%", pf::CSIDL_COMMON_VIDEO},
    {"%COOKIES%", pf::CSIDL_COOKIES},
    {"%DESKTOP%", pf::CSIDL_DESKTOP},
    {"%DESKTOPDIRECTORY%", pf::CSIDL_DESKTOPDIRECTORY},
    {"%FAVORITES%", pf::CSIDL_FAVORITES},
    {"%FONTS%", pf::CSIDL_FONTS},
    {"%HISTORY%", pf::CSIDL_HISTORY},
    {"%CACHE%", pf::CSIDL_INTERNET_CACHE},
    {"%LOCALAPPDATA%", pf::CSIDL_LOCAL_APPDATA},
    {"%MYDOCUMENTS%", pf::CSIDL_MYDOCUMENTS},
    {"%MYMUSIC%", pf::CSIDL_MYMUSIC},
    {"%MYPICTURES%", pf::CSIDL_MYPICTURES},
    {"%MYVIDEO%", pf::CSIDL_MYVIDEO},
    {"%NETHOOD%", pf::CSIDL_NETHOOD},
    {"%PERSONAL%", pf::CSIDL_PERSONAL},
    {"%PROFILE%", pf::CSIDL_PROFILE},
    {"%CSIDL_PROFILES%", pf::CSIDL_PROFILES},
    {"%PROGRAMFILES%", pf::CSIDL_PROGRAM_FILES},
    {"%PROGRAMFILESX86%", pf::CSIDL_PROGRAM_FILESX86},
    {"%PROGRAMFILESC%", pf::CSIDL_PROGRAM_FILES_COMMON},
    {"%PROGRAMFILESCX86%", pf::CSIDL_PROGRAM_FILES_COMMONX86},
    {"%PROGRAMS%", pf::CSIDL_PROGRAMS},
    {"%RECENT%", pf::CSIDL_RECENT},
    {"%RESOURCES%", pf::CSIDL_RESOURCES},
    {"%RESOURCESLOCALIZED%", pf::CSIDL_RESOURCES_LOCALIZED},
    {"%SENDTO%", pf::CSIDL_SENDTO},
    {"%STARTMENU%", pf::CSIDL_STARTMENU},
    {"%STARTUP%", pf::CSIDL_STARTUP},
    {"%SYSTEM%", pf::CSIDL_SYSTEM},
    {"%SYSTEMX86%", pf::CSIDL_SYSTEMX86},
    {"%TEMPLATES%", pf::CSIDL_TEMPLATES},
    {"%WINDIR%", pf::CSIDL_WINDOWS},
};

// The known folders of Vista and later that the table names. Only those with a Linux counterpart
// carry an identifier; the others never resolve and are left out, as on a system without them.
struct KnownFolder {
    const char* name;
    const pf::FolderGuid* id;
    bool only64;
};
const KnownFolder kKnownFolders[] = {
    {"%DOWNLOADS%", &pf::FOLDERID_Downloads, false},
    {"%INTERNETFOLDER%", nullptr, false},
    {"%LOCALAPPDATALOW%", nullptr, false},
    {"%PROGRAMFILESX64%", nullptr, true},
    {"%PROGRAMFILESCX64%", nullptr, true},
    {"%PUBLIC%", nullptr, false},
    {"%PUBLICDESKTOP%", nullptr, false},
    {"%PUBLICDOCUMENTS%", nullptr, false},
    {"%RECYCLEBINS%", nullptr, false},
    {"%ROAMINGAPPDATA%", &pf::FOLDERID_RoamingAppData, false},
    {"%SAVEDSEARCHES%", nullptr, false},
};

}  // namespace

void TMagicCleaner::BuildGlobalVariables() {
    vx::base::TStringList& vars = *FGlobalVars;
    vars.Clear();
    auto add = [&](const QString& name, const QString& value) {
        vars.Add(name + QLatin1Char('=') + withoutTrailingSlash(value));
    };
    // The drive of the system folder is "/": without its separator nothing remains, so
    // "%SYSTEMROOT%\tmp" is "/tmp".
    add(QStringLiteral("%SYSTEMROOT%"), QString());
    add(QStringLiteral("%USERNAME%"), vx::base::GetCurrentUserName());
    const QString chrome = browserFolder(pf::BrowserFolder::ChromeUserData);
    if (!chrome.isEmpty()) add(QStringLiteral("%CHROME%"), chrome);
    const QString firefox = browserFolder(pf::BrowserFolder::FirefoxProfiles);
    if (isFolder(firefox)) add(QStringLiteral("%FIREFOX%"), firefox);
    const QString winMail =
        withoutTrailingSlash(vx::base::TTavoDirectories().LocalAppdata()) +
        QStringLiteral("/Microsoft/Windows Mail");
    add(QStringLiteral("%WINMAIL%"), isFolder(winMail) ? winMail : QString());
    add(QStringLiteral("%OUTLOOKEXPRESS%"), outlookExpressFolder());
    add(QStringLiteral("%USERDEF%"), FUserDef.isEmpty() ? FOwnPath : FUserDef);
    add(QStringLiteral("%OPERAEXE%"), operaProgramFolder());
    add(QStringLiteral("%OWN%"), FOwnPath);
    add(QStringLiteral("%TEMP%"), fromNative(pf::locationPath(pf::FolderLocation::Temp)));
    // Where Linux programs keep their settings and state, and the system its logs.
    add(QStringLiteral("%CONFIG%"), fromNative(pf::locationPath(pf::FolderLocation::ConfigHome)));
    add(QStringLiteral("%STATE%"), fromNative(pf::locationPath(pf::FolderLocation::StateHome)));
    add(QStringLiteral("%SYSLOG%"), fromNative(pf::locationPath(pf::FolderLocation::SystemLogs)));
    const QString winTemp = fromNative(pf::shellFolder(pf::CSIDL_WINDOWS).path) + QStringLiteral("/Temp");
    if (isFolder(winTemp)) add(QStringLiteral("%WINTEMP%"), winTemp);
    const vx::base::TOS& os = vx::base::OSInfo();
    if (os.Enum >= vx::base::osWinVista) {
        for (const KnownFolder& known : kKnownFolders) {
            if (!known.id || (known.only64 && !os.x64)) continue;
            QString path;
            if (vx::base::GetKnownFolderPath(*known.id, path))
                add(QString::fromLatin1(known.name), path);
        }
    }
    for (const auto& shell : kShellFolders) {
        const pf::ShellFolder folder = pf::shellFolder(shell.csidl);
        if (folder.known) add(QString::fromLatin1(shell.name), fromNative(folder.path));
    }
    auto operaFolder = [&](const char* name, pf::BrowserFolder where, const char* absent) {
        const QString path = browserFolder(where);
        add(QString::fromLatin1(name), isFolder(path) ? path : QString::fromLatin1(absent));
    };
    operaFolder("%OPERA6%", pf::BrowserFolder::OperaLegacy, "{76236F11-EFD7-40F9-8BED-73BAA87F05D8}");
    operaFolder("%OPERADOMAIN6%", pf::BrowserFolder::OperaLegacy,
                "{0453BC6F-3615-444B-B0A4-7A6D87CCC6DE}");
    operaFolder("%OPERACACHE%", pf::BrowserFolder::OperaCache, "{1E7E242B-0829-42E6-B89A-D24B095FF31C}");
    operaFolder("%OPERADB%", pf::BrowserFolder::OperaUserData, "{28D34FDF-9E4A-49A5-BC12-B0083FDAC217}");
    vars.Sort();
}

QString TMagicCleaner::ResolveGlobalVar(const QString& Identifier) const {
    const vx::base::TStringList& vars = *FGlobalVars;
    for (int i = 0; i < vars.Count(); ++i) {
        if (vars.Names(i).compare(Identifier, Qt::CaseInsensitive) != 0) continue;
        const QString value = vars.ValueFromIndex(i);
        // The table keeps the system root without its separator, for the lines that go on with
        // one; asked for the folder itself, it is the root.
        if (value.isEmpty() && Identifier.compare(QLatin1String("%SYSTEMROOT%"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("/");
        return value.isEmpty() ? QString::fromLatin1(UnresolvedGlobalVar) : value;
    }
    return QString::fromLatin1(UnresolvedGlobalVar);
}

bool TMagicCleaner::SetUserDefinedPath(const QString& inUserPath) {
    FUserDef = inUserPath;
    vx::base::TStringList& vars = *FGlobalVars;
    const QString name = QStringLiteral("%USERDEF%");
    int index = -1;
    for (int i = 0; i < vars.Count() && index < 0; ++i)
        if (vars.Names(i).compare(name, Qt::CaseInsensitive) == 0) index = i;
    if (inUserPath.isEmpty()) {
        if (index >= 0) vars.Delete(index);
    } else if (index >= 0) {
        vars.SetStrings(index, name + QLatin1Char('=') + inUserPath);
    } else {
        vars.Add(name + QLatin1Char('=') + inUserPath);
    }
    return true;
}

void TMagicCleaner::AddGlobalVar(const QString& inGlobalVar) {
    vx::base::TStringList& vars = *FGlobalVars;
    for (int i = 0; i < vars.Count(); ++i)
        if (vars.Strings(i).compare(inGlobalVar, Qt::CaseInsensitive) == 0) return;
    vars.Add(inGlobalVar);
}

}  // namespace vx::cleaning
