#include "base/environment.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcessEnvironment>

#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "platform/shell_folders.h"

namespace vx::base {
namespace {

// Windows variables that name folders, and where they lie here.
struct FolderVariable {
    const char* name;
    int csidl;
};
const FolderVariable kFolderVariables[] = {
    {"APPDATA", vx::platform::CSIDL_APPDATA},
    {"LOCALAPPDATA", vx::platform::CSIDL_LOCAL_APPDATA},
    {"USERPROFILE", vx::platform::CSIDL_PROFILE},
    {"HOMEPATH", vx::platform::CSIDL_PROFILE},
    {"PROGRAMFILES", vx::platform::CSIDL_PROGRAM_FILES},
    {"PROGRAMW6432", vx::platform::CSIDL_PROGRAM_FILES},
    {"PROGRAMFILES(X86)", vx::platform::CSIDL_PROGRAM_FILESX86},
    {"COMMONPROGRAMFILES", vx::platform::CSIDL_PROGRAM_FILES_COMMON},
    {"COMMONPROGRAMFILES(X86)", vx::platform::CSIDL_PROGRAM_FILES_COMMONX86},
    {"WINDIR", vx::platform::CSIDL_WINDOWS},
    {"SYSTEMROOT", vx::platform::CSIDL_WINDOWS},
    {"PROGRAMDATA", vx::platform::CSIDL_COMMON_APPDATA},
    {"ALLUSERSPROFILE", vx::platform::CSIDL_COMMON_APPDATA},
};

QString folderOf(int csidl) {
    const vx::platform::ShellFolder f = vx::platform::shellFolder(csidl);
    return f.known && !f.isVirtual && !f.path.empty() ? QString::fromStdString(f.path) : QString();
}

bool lookup(const QString& name, QString& value) {
    // An empty variable counts as none, as on Windows, which keeps no empty variables: a path
    // such as "%TMP%\*.*" must never turn into one below the root.
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.value(name).isEmpty()) {
        value = env.value(name);
        return true;
    }
    for (const QString& key : env.keys())
        if (key.compare(name, Qt::CaseInsensitive) == 0 && !env.value(key).isEmpty()) {
            value = env.value(key);
            return true;
        }
    const QString upper = name.toUpper();
    if (upper == QLatin1String("TEMP") || upper == QLatin1String("TMP")) {
        value = QString::fromStdString(vx::platform::locationPath(vx::platform::FolderLocation::Temp));
        return !value.isEmpty();
    }
    if (upper == QLatin1String("USERNAME")) {
        value = GetCurrentUserName();
        return !value.isEmpty();
    }
    if (upper == QLatin1String("COMPUTERNAME")) {
        char host[256] = {};
        if (gethostname(host, sizeof host - 1) != 0) return false;
        value = QString::fromLocal8Bit(host);
        return true;
    }
    for (const auto& v : kFolderVariables)
        if (upper == QLatin1String(v.name)) {
            value = folderOf(v.csidl);
            return !value.isEmpty();
        }
    const int csidl = vx::platform::csidlFromName(name.toStdString());
    if (csidl >= 0) {
        value = folderOf(csidl);
        return !value.isEmpty();
    }
    return false;
}

}  // namespace

QString ExpandEnvStr(const QString& Text) {
    QString out;
    qsizetype pos = 0;
    while (pos < Text.size()) {
        const qsizetype open = Text.indexOf(QLatin1Char('%'), pos);
        if (open < 0) {
            out += Text.mid(pos);
            break;
        }
        out += Text.mid(pos, open - pos);
        const qsizetype close = Text.indexOf(QLatin1Char('%'), open + 1);
        if (close < 0) {
            out += Text.mid(open);
            break;
        }
        const QString name = Text.mid(open + 1, close - open - 1);
        QString value;
        if (!name.isEmpty() && lookup(name, value)) {
            out += value;
            pos = close + 1;
        } else {
            // Not a reference: the "%" stays and the closing one may open the next.
            out += QLatin1Char('%') + name;
            pos = close;
        }
    }
    const qsizetype zero = out.indexOf(QChar(0));
    if (zero >= 0) out.truncate(zero);
    return out;
}

QString GetCurrentUserName() {
    struct passwd pw, *found = nullptr;
    std::vector<char> buf(16384);
    if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) != 0 || !found || !found->pw_name) return {};
    return QString::fromLocal8Bit(found->pw_name);
}

bool GetCmdLineValue(QString& Value, const QString& Name, int CompareMode, const QStringList& Params) {
    Value.clear();
    for (const QString& param : Params) {
        if (!param.startsWith(QLatin1Char('-')) && !param.startsWith(QLatin1Char('/'))) continue;
        const QString rest = param.mid(1);
        const qsizetype eq = rest.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        const QString name = rest.left(eq);
        bool same = false;
        if (CompareMode == 0) {
            same = name == Name;
        } else {
            // Only the letters A to Z are folded.
            same = name.size() == Name.size();
            for (qsizetype i = 0; same && i < name.size(); ++i) {
                char16_t a = name[i].unicode(), b = Name[i].unicode();
                if (a >= 'a' && a <= 'z') a = static_cast<char16_t>(a - 32);
                if (b >= 'a' && b <= 'z') b = static_cast<char16_t>(b - 32);
                same = a == b;
            }
        }
        if (same) {
            Value = rest.mid(eq + 1).left(666);
            return true;
        }
    }
    return false;
}

bool GetCmdLineValue(QString& Value, const QString& Name, int CompareMode) {
    QStringList params;
    if (QCoreApplication::instance()) {
        params = QCoreApplication::arguments();
    } else {
        QFile f(QStringLiteral("/proc/self/cmdline"));
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& a : f.readAll().split('\0')) params << QString::fromLocal8Bit(a);
        if (!params.isEmpty() && params.last().isEmpty()) params.removeLast();
    }
    if (!params.isEmpty()) params.removeFirst();  // the program itself
    return GetCmdLineValue(Value, Name, CompareMode, params);
}

}  // namespace vx::base
