#include "cleaning/ini_com_actions.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "base/profile_ini_file.h"
#include "base/text_utils.h"
#include "cleaning/path_text.h"
#include "cleaning/process_actions.h"
#include "platform/ipc.h"
#include "platform/process_snapshot.h"

namespace vx::cleaning {

using vx::base::SplitToStringList;

namespace {

QStringList fieldsOf(const QString& Line) {
    auto list = SplitToStringList(Line, QStringLiteral("|"), true);
    QStringList fields = vx::base::StringsToArray(*list);
    if (!fields.isEmpty()) fields.removeFirst();
    return fields;
}

// Elevated, a registration runs the file's code as root. Only a file that nobody but root and
// the user the run works for can change, or put in its place (no folder on its way open to
// others' writes, a sticky one aside), is loaded or started, and then by its resolved name, so a
// link that someone else may turn afterwards is never read again. Empty with the reason when not.
QString ownedPathForRoot(const QString& FileName, QString& Why) {
    if (::geteuid() != 0) return FileName;
    char* resolved = ::realpath(QFile::encodeName(FileName).constData(), nullptr);
    if (!resolved) {
        Why = FileName;
        return {};
    }
    const std::string real(resolved);
    std::free(resolved);
    const uid_t user = vx::platform::invokingUserId();
    auto safe = [&](const std::string& path, bool folder) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return false;
        if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) return false;
        if (st.st_uid != 0 && st.st_uid != user) return false;
        return (st.st_mode & 022) == 0 || (folder && (st.st_mode & S_ISVTX));
    };
    bool trusted = safe(real, false);
    for (size_t slash = real.rfind('/'); trusted && slash != std::string::npos;
         slash = slash == 0 ? std::string::npos : real.rfind('/', slash - 1))
        trusted = safe(slash == 0 ? std::string("/") : real.substr(0, slash), true);
    if (trusted) return QFile::decodeName(real.c_str());
    Why = QFile::decodeName(real.c_str());
    return {};
}

void refuseForeignFile(TMagicCleaner& Engine, const QString& FileName, const QString& Why) {
    Engine.ReportError(QStringLiteral("COM-Aktion: Fehler > ") +
                       QStringLiteral("\"%1\" kann von anderen Benutzern geändert werden und wird mit "
                                      "Administratorrechten nicht ausgeführt (%2)")
                           .arg(FileName, Why));
}

QString exceptionMessage(const std::exception& e) {
    if (auto* ini = dynamic_cast<const vx::base::EIniFileException*>(&e)) return ini->text();
    return QString::fromUtf8(e.what());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// INI files

bool IniDelSection(const QString& FileName, const QString& Section) {
    // Erasing from a file that is not there would leave an empty one behind.
    if (!QFileInfo(FileName).isFile()) return true;
    vx::base::TProfileIniFile ini(FileName);
    ini.SetKeepOwnerOfExisting(true);
    ini.EraseSection(Section);
    return true;
}

bool IniDelValues(const QString& FileName, const QString& Section, const QString& KeyMask) {
    if (!QFileInfo(FileName).isFile()) return true;
    vx::base::TProfileIniFile ini(FileName);
    ini.SetKeepOwnerOfExisting(true);
    const QStringList keys = ini.ReadSection(Section);
    ini.BeginUpdate();
    try {
        for (const QString& key : keys)
            if (vx::base::WildcardMatchText(KeyMask, key, 0)) ini.DeleteKey(Section, key);
    } catch (...) {
        ini.EndUpdate();
        throw;
    }
    ini.EndUpdate();
    return true;
}

bool IniSetValue(TMagicCleaner& Engine, const QString& FileName, const QString& Section,
                 const QString& Key, const QString& Value, const QString& Kind) {
    const QString kind = Kind.toLower();
    vx::base::TProfileIniFile ini(FileName);
    ini.SetKeepOwnerOfExisting(true);
    bool written = false;
    if (kind == QLatin1String("s")) {
        Engine.LogMessage(QStringLiteral("IniSetValue: Valuekind String recognized"));
        ini.WriteString(Section, Key, Value);
        written = true;
    } else if (kind == QLatin1String("n")) {
        int32_t number = 0;
        if (vx::base::TryTextToInt(Value, number)) {
            Engine.LogMessage(QStringLiteral("IniSetValue: Valuekind Integer recognized"));
            ini.WriteInteger(Section, Key, number);
            written = true;
        } else {
            Engine.LogMessage(QStringLiteral("Aktion INI: Fehler > Parameter ist keine Zahl: ") + Value);
        }
    } else if (kind == QLatin1String("b")) {
        int32_t number = -1;
        const bool isNumber = vx::base::TryTextToInt(Value, number);
        if (isNumber && number == 0) {
            Engine.LogMessage(QStringLiteral("IniSetValue: Valuekind recognized as FALSE"));
            ini.WriteBool(Section, Key, false);
            written = true;
        } else if (isNumber && number == 1) {
            Engine.LogMessage(QStringLiteral("IniSetValue: Valuekind recognized as TRUE"));
            ini.WriteBool(Section, Key, true);
            written = true;
        } else {
            Engine.LogMessage(QStringLiteral("Aktion INI: Fehler > Parameter ist kein Wahrheitswert (0 oder 1): ") + Value);
        }
    } else {
        Engine.LogMessage(QStringLiteral("Aktion INI: Fehler > ungültiger Typ in Parameter 4 (s|n|b): ") +
                          Kind + QStringLiteral("<--->") + Value);
    }
    if (!written) {
        Engine.ReportError(QStringLiteral("Aktion INI: Fehler > unbekannter Typ: ") + Kind);
        return false;
    }
    return true;
}

bool IniAction(TMagicCleaner& Engine, const QString& Line) {
    Engine.TraceMessage(QStringLiteral("Aktion INI: Start"));
    const QStringList f = fieldsOf(Line);
    const int count = int(f.size());
    if (count < 3) {
        Engine.ReportError(QStringLiteral("Aktion INI: Fehler - nicht genügend Parameter"));
        return false;
    }
    const QString kind = f[0].toLower();
    const QString file = NativePathText(f[1]);
    // A variable that stayed as written leaves a relative path, which would name a file in
    // whatever folder the program happens to run in.
    if (!file.startsWith(QLatin1Char('/'))) {
        Engine.ReportError(QStringLiteral("Aktion INI: Fehler - kein absoluter Pfad ") + file);
        return false;
    }
    bool result = false;
    if (kind == QLatin1String("delsection")) {
        Engine.TraceMessage(QStringLiteral("Aktion INI: type DELSECTION"));
        if (count != 3)
            Engine.ReportError(QStringLiteral("Aktion INI: DELSECTION: Fehler > zu wenige Parameter (%1)").arg(count));
        if (Engine.Report()) {
            Engine.LogMessage(QStringLiteral("Lösche Anteile aus Initialisierungsdatei"));
            result = true;
        } else {
            try {
                result = Engine.Writes().Perform(TWriteKind::Ini, file, [&] { return IniDelSection(file, f[2]); });
            } catch (const std::exception&) {
                Engine.ReportError(QStringLiteral("Aktion INI: DELSECTION exception ") + f[1] +
                                   QLatin1Char(' ') + f[2]);
                result = false;
            }
        }
    } else if (kind == QLatin1String("delvalue")) {
        Engine.TraceMessage(QStringLiteral("Aktion INI: type DELVALUE"));
        if (count != 4)
            Engine.ReportError(QStringLiteral("Aktion INI: DELVALUE: Fehler > zu wenige Parameter (%1)").arg(count));
        if (count < 4) {
            result = false;
        } else if (Engine.Report()) {
            Engine.LogMessage(QStringLiteral("Lösche Wert aus Initialisierungsdatei"));
            result = true;
        } else {
            try {
                result = Engine.Writes().Perform(TWriteKind::Ini, file,
                                                 [&] { return IniDelValues(file, f[2], f[3]); });
            } catch (const std::exception&) {
                Engine.ReportError(QStringLiteral("Aktion INI: DELVALUE exception ") + f[1] +
                                   QLatin1Char(' ') + f[2] + QStringLiteral("  ") + f[3]);
                result = false;
            }
        }
    } else if (kind == QLatin1String("setvalue")) {
        Engine.TraceMessage(QStringLiteral("IniAction: type SETVALUE"));
        if (count != 6)
            Engine.ReportError(QStringLiteral("Aktion INI: SETVALUE: Fehler > zu wenige Parameter (%1)").arg(count));
        if (count < 6) {
            result = false;
        } else if (Engine.Report()) {
            Engine.LogMessage(QStringLiteral("Schreibe Wert in Initialisierungsdatei"));
            result = true;
        } else {
            try {
                result = Engine.Writes().Perform(TWriteKind::Ini, file, [&] {
                    return IniSetValue(Engine, file, f[2], f[3], f[5], f[4]);
                });
            } catch (const std::exception&) {
                Engine.ReportError(QStringLiteral("Aktion INI: SETVALUE exception ") +
                                   QStringList(f.mid(1, 5)).join(QLatin1Char(' ')));
                result = false;
            }
        }
    } else {
        Engine.ReportError(QStringLiteral("Aktion INI: Fehler > unbekannter Aktionstyp: ") + Line);
    }
    Engine.TraceMessage(QStringLiteral("Aktion INI: ENDE"));
    return result;
}

// ---------------------------------------------------------------------------------------------
// Libraries and servers

bool RegisterComLibrary(TMagicCleaner& Engine, const QString& FileName, bool Unregister) {
    const char* entry = Unregister ? "DllUnregisterServer" : "DllRegisterServer";
    // A name without a folder would be looked for on the library path, not where the line says.
    QString why;
    const QString path =
        ownedPathForRoot(FileName.contains(QLatin1Char('/')) ? FileName : QStringLiteral("./") + FileName, why);
    if (path.isEmpty()) {
        refuseForeignFile(Engine, FileName, why);
        return false;
    }
    void* library = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = ::dlerror();
        Engine.ReportError(QStringLiteral("COM-Aktion: Fehler > ") +
                           QStringLiteral("\"%1\" konnte nicht geladen werden").arg(FileName));
        if (why) Engine.TraceMessage(QStringLiteral("ComAction: ") + QString::fromLocal8Bit(why));
        return false;
    }
    struct Unload {
        void* library;
        ~Unload() { ::dlclose(library); }
    } unload{library};
    using TEntry = int32_t (*)();
    auto call = reinterpret_cast<TEntry>(::dlsym(library, entry));
    const QString failed =
        QStringLiteral("ComAction: ") +
        QStringLiteral("Der Aufruf von %1 in \"%2\" ist nicht gelungen").arg(QLatin1String(entry), FileName);
    if (!call) {
        Engine.ReportError(failed);
        return false;
    }
    if (call() != 0) {
        Engine.ReportError(failed);
        return false;
    }
    Engine.TraceMessage(QStringLiteral("ComAction: ") +
                        QStringLiteral("Der Aufruf von %1 ist gelungen!").arg(QLatin1String(entry)));
    return true;
}

void RegisterTypeLibrary(TMagicCleaner&, const QString& FileName, bool) {
    throw std::runtime_error(
        QStringLiteral("Typbibliotheken werden auf diesem System nicht unterstützt (%1)")
            .arg(FileName)
            .toStdString());
}

bool RegisterComServer(TMagicCleaner& Engine, const QString& FileName, bool Unregister) {
    const QString sw = Unregister ? QStringLiteral("/unregserver") : QStringLiteral("/regserver");
    QString why;
    const QString program = ownedPathForRoot(FileName, why);
    if (program.isEmpty()) {
        refuseForeignFile(Engine, FileName, why);
        return false;
    }
    std::string error;
    // The program is not waited for; its object reaps it once it ends.
    const vx::platform::ProcessObject server =
        vx::platform::startCommand({QFile::encodeName(program).toStdString(), sw.toStdString()}, &error);
    if (!server.isValid()) throw std::runtime_error(error);
    Engine.TraceMessage(QStringLiteral("ComAction: ") +
                        QStringLiteral("%1 erfolgreich aufgerufen.").arg(FileName + QLatin1Char(' ') + sw));
    return true;
}

bool ComAction(TMagicCleaner& Engine, const QString& Line) {
    Engine.TraceMessage(QStringLiteral("ComAction: START"));
    const QStringList f = fieldsOf(Line);
    if (f.size() < 2) {
        Engine.ReportError(QStringLiteral("COM-Aktion: Fehler > zu wenige Parameter"));
        return false;
    }
    const QString kind = f[0].toLower();
    if (kind != QLatin1String("register") && kind != QLatin1String("unregister")) {
        Engine.ReportError(QStringLiteral("COM-Aktion: Fehler > unbekannter Aktionstyp: ") + f[0]);
        return false;
    }
    const QString file = NativePathText(f[1]);
    const QFileInfo info(file);
    if (!info.exists() || info.isDir()) {
        Engine.ReportError(QStringLiteral("COM-Aktion: Fehler > Datei fehlt: ") + file);
        return false;
    }
    const QString extension = info.suffix().toUpper();
    if (extension.isEmpty()) {
        Engine.ReportError(QStringLiteral("COM-Aktion: Fehler > ") +
                           QStringLiteral("Für \"%1\" muß eine Dateierweiterung angegeben werden").arg(file));
        return false;
    }
    const bool unregister = kind == QLatin1String("unregister");
    try {
        Engine.TraceMessage((unregister ? QStringLiteral("ComAction: Unregister ") : QStringLiteral("ComAction: Register ")) +
                            file);
        if (!Engine.Report()) {
            const bool done = Engine.Writes().Perform(TWriteKind::Library, file, [&] {
                if (extension == QLatin1String("TLB")) {
                    RegisterTypeLibrary(Engine, file, unregister);
                    return true;
                }
                if (extension == QLatin1String("EXE")) return RegisterComServer(Engine, file, unregister);
                return RegisterComLibrary(Engine, file, unregister);
            });
            if (!done) return false;
        }
        Engine.LogMessage(unregister ? QStringLiteral("Deregistriere COM Objekt") : QStringLiteral("Registriere COM Objekt"));
    } catch (const std::exception& e) {
        Engine.ReportError(QStringLiteral("COM-Aktion: Fehler > ") + exceptionMessage(e));
        return false;
    }
    Engine.TraceMessage(QStringLiteral("ComAction: END"));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Wait and ras

bool WaitAction(TMagicCleaner& Engine, const QString& Line) {
    Engine.TraceMessage(QStringLiteral("WaitAction: Start"));
    const QStringList f = fieldsOf(Line);
    if (f.isEmpty()) {
        Engine.ReportError(QStringLiteral("Warte-Aktion: Fehler > zu wenige Parameter"));
        Engine.TraceMessage(QStringLiteral("WaitAction: END"));
        return false;
    }
    bool ok = false;
    const int seconds = f[0].toInt(&ok, 10);
    const int n = ok ? seconds : 0;
    // A pause is no fault: it belongs among the run's messages, not its errors.
    Engine.LogMessage(QStringLiteral("WaitAction: Waiting for %1 seconds").arg(n));
    if (n > 0 && !WaitResponsive(Engine, atWait, int64_t(n) * 1000, nullptr)) {
        Engine.LogMessage(QStringLiteral("Abbruch durch Nutzer"));
        Engine.TraceMessage(QStringLiteral("WaitAction: END"));
        return false;
    }
    Engine.TraceMessage(QStringLiteral("WaitAction: END"));
    return true;
}

bool RasAction(TMagicCleaner&, const QString&) { return false; }

}  // namespace vx::cleaning
