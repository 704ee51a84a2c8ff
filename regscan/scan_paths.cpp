#include "regscan/scan_paths.h"

#include <QCoreApplication>
#include <QThread>

#include "base/check_privileges.h"
#include "base/registry_root_names.h"
#include "regscan/path_probe.h"

namespace vx::regscan {

using namespace vx::base;

namespace {

const char* const kProgramExtensions[] = {".exe", ".dll", ".sys", ".com"};

bool isBlankOrControl(QChar c) { return c.unicode() <= 32; }

QString trimRight(QString text) {
    while (!text.isEmpty() && isBlankOrControl(text.back())) text.chop(1);
    return text;
}

QString cutAtZero(QString text) {
    const int zero = text.indexOf(QChar(0));
    if (zero >= 0) text.truncate(zero);
    return text;
}

// Index of the last separator of a path text: "\", ":" or, for native paths, "/".
int lastSeparator(const QString& text) {
    int at = -1;
    for (QChar sep : {QLatin1Char('\\'), QLatin1Char(':'), QLatin1Char('/')})
        at = std::max(at, int(text.lastIndexOf(sep)));
    return at;
}

QString fileNamePart(const QString& text) { return text.mid(lastSeparator(text) + 1); }
bool hasFolderPart(const QString& text) { return lastSeparator(text) >= 0; }
bool hasExtension(const QString& text) { return fileNamePart(text).contains(QLatin1Char('.')); }

// The part of a command line before its switches: "/S" starts a switch of a Windows command
// line, but every separator of a native path is a "/", so there only " /" does.
QString cutAtSwitch(const QString& text) {
    QString bare = text;
    if (bare.startsWith(QLatin1Char('"'))) bare.remove(0, 1);
    if (bare.startsWith(QLatin1Char('/'))) {
        const int at = text.indexOf(QLatin1String(" /"));
        return at < 0 ? text : text.left(at);
    }
    const int at = text.indexOf(QLatin1Char('/'));
    return at < 0 ? text : text.left(at);
}

bool exists(const QString& path) { return PathProbe().FileExists(path); }

// Path, or Path with the first program extension that exists; empty when none does.
QString existingProgram(const QString& path) {
    if (exists(path)) return path;
    if (hasExtension(path)) return {};
    for (const char* ext : kProgramExtensions)
        if (exists(path + QLatin1String(ext))) return path + QLatin1String(ext);
    return {};
}

void pumpEvents() {
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        QCoreApplication::processEvents();
}

bool keyExistsReadOnly(HKEY root, const QString& path, uint32_t view = 0) {
    TRegistry reg(KEY_READ | view);
    reg.SetRootKey(root);
    return reg.OpenKeyReadOnly(path);
}

// The six places of a class-library name ("Applications\x", "CLSID\{...}").
bool classKeyExists(const QString& folder, const QString& name) {
    const QString tail = folder + QLatin1Char('\\') + name;
    if (keyExistsReadOnly(HKEY_CLASSES_ROOT, tail) ||
        keyExistsReadOnly(HKEY_CURRENT_USER, QStringLiteral("Software\\Classes\\") + tail) ||
        keyExistsReadOnly(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Classes\\") + tail))
        return true;
    if (!IsWin64()) return false;
    return keyExistsReadOnly(HKEY_CLASSES_ROOT, QStringLiteral("Wow6432Node\\") + tail) ||
           keyExistsReadOnly(HKEY_CURRENT_USER, QStringLiteral("Software\\Wow6432Node\\Classes\\") + tail) ||
           keyExistsReadOnly(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Wow6432Node\\Classes\\") + tail);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Paths and files

QString UnquotePath(const QString& Text) {
    QString text = Text;
    if (text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        text = text.size() == 1 ? QString() : text.mid(1, text.size() - 2);
    int start = 0, end = int(text.size());
    while (start < end && isBlankOrControl(text[start])) ++start;
    while (end > start && isBlankOrControl(text[end - 1])) --end;
    return cutAtZero(text.mid(start, end - start));
}

bool SplitCommandLine(const QString& CommandLine, QString& FileName, QString& Args) {
    const QString line = CommandLine.toUpper().trimmed();
    bool quoted = false;
    int blank = -1;
    for (int i = 0; i < line.size(); ++i) {
        if (line[i] == QLatin1Char('"')) quoted = !quoted;
        if (line[i] == QLatin1Char(' ') && !quoted) {
            blank = i;
            break;
        }
    }
    Args = blank < 0 ? QString() : line.mid(blank + 1);
    FileName = UnquotePath(cutAtZero((blank < 0 ? line : line.left(blank)).trimmed()));
    return !FileName.isEmpty() && exists(FileName);
}

bool HasInvalidFileNameChar(const QString& FileName) {
    for (QChar c : FileName) {
        const ushort u = c.unicode();
        if (u < 32 || u == 34 || u == 42 || u == 47 || u == 58 || u == 60 || u == 62 || u == 63 ||
            u == 92 || u == 124)
            return true;
    }
    return false;
}

bool HasInvalidPathChar(const QString& FolderPart) {
    for (QChar c : FolderPart) {
        const ushort u = c.unicode();
        if (u < 32 || u == 34 || u == 60 || u == 62 || u == 124) return true;
    }
    return false;
}

bool PathHasInvalidChars(const QString& FileName) {
    const int sep = lastSeparator(FileName);
    const QString name = FileName.mid(sep + 1);
    const QString folder = FileName.left(sep + 1);
    return (!name.isEmpty() && HasInvalidFileNameChar(name)) ||
           (!folder.isEmpty() && HasInvalidPathChar(folder));
}

bool SearchFileInPath(const QString& FileName, const QString& SearchPath, QString& FoundPath) {
    FoundPath = PathProbe().SearchPath(FileName, SearchPath, QString());
    return !FoundPath.isEmpty();
}

bool FileInSearchPath(const QString& FileName, const QString& SearchPath) {
    QString found;
    return SearchFileInPath(FileName, SearchPath, found);
}

bool DirectoryExistsEx(const QString& Path, bool /*NoRedirection*/) {
    return PathProbe().DirectoryExists(Path);
}

bool FileExistsEx(const QString& Path, bool /*NoRedirection*/) { return PathProbe().FileExists(Path); }

QString FindExecutablePath(const QString& Name) {
    const QString found = PathProbe().SearchPath(Name, QString(), QStringLiteral(".exe"));
    if (!found.isEmpty()) return found;
    try {
        TRegistry reg(KEY_READ);
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        if (reg.OpenKeyReadOnly(QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") +
                                Name + QStringLiteral(".exe"))) {
            try {
                if (reg.ValueExists(QString())) {
                    const QString target = reg.ReadString(QString());
                    if (FileExistsEx(target, false)) return target;
                }
            } catch (const std::exception&) {
            }
            try {
                if (reg.ValueExists(QStringLiteral("PATH"))) {
                    QString folder = reg.ReadString(QStringLiteral("PATH"));
                    if (!folder.endsWith(QLatin1Char('\\')) && !folder.endsWith(QLatin1Char('/')))
                        folder += QLatin1Char('\\');
                    if (exists(folder + Name + QStringLiteral(".exe"))) return folder + Name + QStringLiteral(".exe");
                }
            } catch (const std::exception&) {
            }
        }
    } catch (const std::exception&) {
    }
    return Name;
}

QString ExpandLowerPath(const QString& Text) { return PathProbe().ExpandEnv(Text.toLower()); }

QString GuessExeFromCommand(const QString& CommandLine) {
    QString t = CommandLine.trimmed().toLower();
    if (t.size() < 2) return {};
    if (t.startsWith(QLatin1Char('"'))) t.remove(0, 1);
    if (t.isEmpty()) return {};
    if (const int comma = t.indexOf(QLatin1Char(',')); comma >= 0) t.truncate(comma);
    if (t.isEmpty()) return {};
    if (t.endsWith(QLatin1Char('"'))) t.chop(1);
    if (t.isEmpty()) return {};
    t = t.trimmed();
    const QString exe = QStringLiteral(".exe");
    if (FileExistsEx(t + exe, false)) return t + exe;
    for (QChar cut : {QLatin1Char('-'), QLatin1Char(' ')}) {
        if (const int at = t.indexOf(cut); at >= 0) t.truncate(at);
        t = t.trimmed();
        if (FileExistsEx(t + exe, false)) return t + exe;
    }
    return {};
}

QString ResolveCommandPath(const QString& CommandLine) {
    TPathProbe& probe = PathProbe();
    QString w = CommandLine.toLower();
    try {
        if (exists(w)) return w;
        if (const QString p = cutAtSwitch(CommandLine); !p.isEmpty())
            if (const QString found = existingProgram(p); !found.isEmpty()) return found;
        QString f, args;
        SplitCommandLine(CommandLine, f, args);
        if (!f.isEmpty())
            if (const QString found = existingProgram(f); !found.isEmpty()) return found;
        if (w.isEmpty()) return {};
        if (w.startsWith(QLatin1String("\\\\"))) return w;
        w = cutAtSwitch(probe.ExpandEnv(w));
        if (w.isEmpty()) return {};
        if (w.startsWith(QLatin1Char('"'))) w.remove(0, 1);
        if (w.isEmpty()) return {};
        if (w.contains(QLatin1String(":\\")) && w.contains(QLatin1String("\\\\")))
            w.replace(QLatin1String("\\\\"), QLatin1String("\\"));
        if (!w.startsWith(QLatin1String("rundll32"))) {
            for (const char* ext : {".exe", ".dll"}) {
                if (const int at = w.indexOf(QLatin1String(ext)); at >= 0) w.truncate(at + 4);
                if (w.isEmpty()) return {};
            }
        } else {
            w = QStringLiteral("rundll32.exe");
        }
        if (const int comma = w.indexOf(QLatin1Char(',')); comma >= 0) w.truncate(comma);
        if (w.isEmpty()) return {};
        if (w.endsWith(QLatin1Char('"'))) w.chop(1);
        if (w.isEmpty()) return {};
        if (w.endsWith(QLatin1Char('$'))) {
            w = w.left(w.size() - 1) + QStringLiteral(":\\");
        } else if (!hasFolderPart(w)) {
            const QString windows = probe.WindowsDir(), system = probe.SystemDir();
            if (exists(windows + w)) w = windows + w;
            else if (exists(windows + w + QStringLiteral(".exe"))) w = windows + w + QStringLiteral(".exe");
            else if (exists(system + w)) w = system + w;
            else if (exists(system + w + QStringLiteral(".exe"))) w = system + w + QStringLiteral(".exe");
            else w = FindExecutablePath(w);
        }
        if (!hasExtension(w)) {
            if (w.isEmpty()) return {};
            if (const int blank = w.indexOf(QLatin1Char(' ')); blank >= 0) w.truncate(blank);
            w = FindExecutablePath(w);
        }
        // Only a path that names no root gets the system folder in front.
        if (!w.contains(QLatin1Char(':')) && !w.startsWith(QLatin1Char('/')) &&
            !w.startsWith(QLatin1Char('\\')))
            w = probe.SystemDir() + w;
        if (!exists(w) && w.contains(QLatin1Char('~')) && w.count(QLatin1Char(' ')) == 1) {
            w.truncate(w.indexOf(QLatin1Char(' ')));
            w = FindExecutablePath(w);
        }
        return trimRight(w);
    } catch (const std::exception&) {
        return w;
    }
}

bool FileReferenceExists(const QString& Text, int /*Mode*/) {
    TPathProbe& probe = PathProbe();
    try {
        QString t = Text.trimmed();
        if (t.isEmpty()) return false;
        if (exists(t)) return true;
        t = probe.ExpandEnv(UnquotePath(t));
        if (exists(t)) return true;
        t = ResolveCommandPath(t);
        if (PathHasInvalidChars(t)) return false;
        if (exists(t)) return true;
        if (IsWin64() && t.contains(QLatin1String("\\System32\\"), Qt::CaseInsensitive)) {
            QString wow = t;
            wow.replace(QLatin1String("\\System32\\"), QLatin1String("\\SysWOW64\\"), Qt::CaseInsensitive);
            if (exists(wow)) return true;
        }
        if (probe.PathExists(t)) return true;
        if (!probe.SearchPath(t, QString(), QString()).isEmpty()) return true;
        if (t.contains(QLatin1String("\\program files (x86)\\"), Qt::CaseInsensitive)) {
            t.replace(QLatin1String("\\program files (x86)\\"), QLatin1String("\\programme\\"), Qt::CaseInsensitive);
            if (exists(t) || probe.PathExists(t) || !probe.SearchPath(t, QString(), QString()).isEmpty())
                return true;
        }
        pumpEvents();
    } catch (const std::exception&) {
    }
    return false;
}

bool FolderReferenceExists(const QString& Text, int /*Mode*/) {
    TPathProbe& probe = PathProbe();
    const QString t = probe.ExpandEnv(UnquotePath(Text.trimmed().toLower()));
    if (PathHasInvalidChars(t)) return false;
    if (probe.DirectoryExists(t)) return true;
    const int sep = std::max(t.lastIndexOf(QLatin1Char('\\')), t.lastIndexOf(QLatin1Char('/')));
    const QString parent = sep < 0 ? QString() : t.left(sep);
    return !parent.isEmpty() && parent != t && probe.DirectoryExists(parent);
}

bool IconReferenceExists(const QString& IconLocation) {
    QString t = UnquotePath(IconLocation.trimmed().toLower());
    if (t.startsWith(QLatin1Char('@'))) t.remove(0, 1);
    if (t == QLatin1String("%1")) return true;
    if (const int comma = t.indexOf(QLatin1Char(',')); comma >= 0) t.truncate(comma);
    return FileReferenceExists(t, 2);
}

// ---------------------------------------------------------------------------------------------
// Registry

QString GetRegKeyPathText(const TRegistry* Registry) {
    if (!Registry) return {};
    return RootKeyToName(Registry->RootKey()) + QLatin1Char('\\') + Registry->CurrentPath();
}

int CountRegSubKeys(HKEY RootKey, const QString& KeyPath, bool Use64BitView) {
    if (Use64BitView) return 0;
    TRegistry reg(KEY_READ | KEY_WOW64_32KEY);
    reg.SetRootKey(RootKey);
    if (!reg.OpenKeyReadOnly(KeyPath)) return 0;
    TRegKeyInfo info;
    return reg.GetKeyInfo(info) ? info.NumSubKeys : 0;
}

int CountRegValues(HKEY RootKey, const QString& KeyPath, bool Use64BitView) {
    if (Use64BitView && !IsWin64()) return 0;
    TRegistry reg(KEY_READ | (Use64BitView ? KEY_WOW64_64KEY : KEY_WOW64_32KEY));
    reg.SetRootKey(RootKey);
    if (!reg.OpenKeyReadOnly(KeyPath)) return 0;
    return CountOpenKeyValues(&reg);
}

int CountOpenKeyValues(TRegistry* Registry) {
    if (!Registry || !Registry->HasCurrentKey()) return 0;
    TRegKeyInfo info;
    return Registry->GetKeyInfo(info) ? info.NumValues : 0;
}

std::unique_ptr<TRegistry> OpenRegSubKey(const TRegistry& Registry, const QString& SubKey) {
    auto result = std::make_unique<TRegistry>(KEY_ALL_ACCESS | (Registry.Access() & (KEY_WOW64_32KEY | KEY_WOW64_64KEY)));
    result->SetRootKey(Registry.RootKey());
    QString path = Registry.CurrentPath();
    if (!path.endsWith(QLatin1Char('\\'))) path += QLatin1Char('\\');
    if (!result->OpenKey(QLatin1Char('\\') + path + SubKey, false)) return nullptr;
    return result;
}

bool ApplicationKeyExists(const QString& ExeName) {
    return !ExeName.isEmpty() && classKeyExists(QStringLiteral("Applications"), ExeName);
}

bool CLSIDKeyExists(const QString& ClassId) {
    return !ClassId.isEmpty() && classKeyExists(QStringLiteral("CLSID"), ClassId);
}

bool CLSIDFromProgID(const QString& ProgId, QString& ClassId) {
    ClassId.clear();
    if (ProgId.isEmpty()) return false;
    try {
        TRegistry reg(KEY_READ);
        reg.SetRootKey(HKEY_CLASSES_ROOT);
        if (!reg.OpenKeyReadOnly(ProgId + QStringLiteral("\\CLSID"))) return false;
        ClassId = reg.ReadString(QString()).trimmed();
    } catch (const std::exception&) {
        ClassId.clear();
    }
    return !ClassId.isEmpty();
}

bool ProgIDExists(const QString& ProgId) {
    if (ProgId.isEmpty()) return false;
    if (keyExistsReadOnly(HKEY_CLASSES_ROOT, ProgId)) return true;
    QString classId;
    return CLSIDFromProgID(ProgId, classId);
}

bool HasValidOpenWith(const TRegistry& Registry) {
    const QString extensionKey = QLatin1Char('\\') + Registry.CurrentPath();
    TRegistry reg(KEY_READ | (Registry.Access() & (KEY_WOW64_32KEY | KEY_WOW64_64KEY)));
    reg.SetRootKey(Registry.RootKey());
    if (reg.OpenKeyReadOnly(extensionKey + QStringLiteral("\\UserChoice"))) return true;
    bool progIdFound = false, applicationFound = false;
    if (reg.OpenKeyReadOnly(extensionKey + QStringLiteral("\\OpenWithProgids")))
        for (const QString& name : reg.GetValueNames())
            if (ProgIDExists(name)) {
                progIdFound = true;
                break;
            }
    if (reg.OpenKeyReadOnly(extensionKey + QStringLiteral("\\OpenWithList")))
        for (const QString& name : reg.GetValueNames()) {
            if (name.compare(QLatin1String("MRUList"), Qt::CaseInsensitive) == 0) continue;
            QString data;
            try {
                data = reg.ReadString(name);
            } catch (const std::exception&) {
                continue;  // not a text: names no application
            }
            if (ApplicationKeyExists(data) ||
                fileNamePart(data).compare(QLatin1String("OpenWith.exe"), Qt::CaseInsensitive) == 0) {
                applicationFound = true;
                break;
            }
        }
    return progIdFound || applicationFound;
}

void WalkRegistrySubKeys(const std::atomic<bool>& Terminated, bool Flag, HKEY RootKey,
                         const QString& KeyPath, const TSubKeyCallback& Callback, int64_t Total,
                         int64_t& Done, int& Errors, bool Use64BitView, bool Recurse) {
    if (Terminated) return;
    TRegistry reg;
    reg.SetRootKey(RootKey);
    if (!reg.OpenKey(KeyPath.startsWith(QLatin1Char('\\')) ? KeyPath : QLatin1Char('\\') + KeyPath, false))
        return;
    const QStringList names = reg.GetKeyNames();
    reg.CloseKey();
    for (const QString& name : names) {
        if (Terminated) return;
        const QString path = KeyPath + QLatin1Char('\\') + name;
        const QString absolute = path.startsWith(QLatin1Char('\\')) ? path : QLatin1Char('\\') + path;
        if (!reg.OpenKey(absolute, false)) {
            ++Done;
            continue;
        }
        if (Callback) Callback(Flag, reg, path, name, Total, Done, Errors, Use64BitView);
        if (Recurse)
            WalkRegistrySubKeys(Terminated, Flag, RootKey, path, Callback, Total, Done, Errors,
                                Use64BitView, Recurse);
        reg.CloseKey();
    }
}

}  // namespace vx::regscan
