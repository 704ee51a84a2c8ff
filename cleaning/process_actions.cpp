#include "cleaning/process_actions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/environment.h"
#include "base/sha_hash.h"
#include "base/srv_ctrl.h"
#include "base/system_level.h"
#include "base/text_utils.h"
#include "cleaning/path_text.h"
#include "platform/process_snapshot.h"
#include "platform/registry.h"
#include "platform/services.h"
#include "platform/files.h"

namespace vx::cleaning {

using vx::base::SplitToStringList;
namespace pf = vx::platform;

namespace {

constexpr uint32_t kKillWaitMs = 10000;
constexpr int kFingerprintPart = 4096;

// The fields after the kind.
QStringList fieldsOf(const QString& Line) {
    auto list = SplitToStringList(Line, QStringLiteral("|"), true);
    QStringList fields = vx::base::StringsToArray(*list);
    if (!fields.isEmpty()) fields.removeFirst();
    return fields;
}

QString nativeText(const std::string& s) { return QString::fromLocal8Bit(s.c_str()); }
std::string native(const QString& s) { return QFile::encodeName(s).toStdString(); }

// The file-name part of a path written either way.
QString fileNamePart(const QString& Path) {
    const int cut = std::max(Path.lastIndexOf(QLatin1Char('/')), Path.lastIndexOf(QLatin1Char('\\')));
    return Path.mid(cut + 1);
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// A part of the file as its SHA-1 digest; the reason in Error when it cannot be read.
QString digestOf(int fd, off_t offset, size_t length, QString& Error) {
    std::vector<char> buffer(length);
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, buffer.data() + done, length - done, offset + off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            Error = QString::fromStdString(vx::platform::errorText(errno));
            return {};
        }
        if (n == 0) break;  // shorter now than it was
        done += size_t(n);
    }
    QString hex;
    vx::base::HashToHex(vx::base::HashAlgorithmSha1, buffer.data(), done, hex);
    return hex;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Waiting with the events running

bool RunCanceled(TMagicCleaner& Engine, TActionTyp Kind) {
    return Engine.OnBeforeAction && Engine.OnBeforeAction(Engine.CurrentActionName(), Kind);
}

bool WaitResponsive(TMagicCleaner& Engine, TActionTyp Kind, int64_t Milliseconds,
                    const std::function<bool()>& Done) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QCoreApplication::processEvents();
        if (Done && Done()) return true;
        if (RunCanceled(Engine, Kind)) return false;
        const int64_t left = Milliseconds < 0 ? 50 : Milliseconds - clock.elapsed();
        if (left <= 0) return true;
        QThread::msleep(static_cast<unsigned long>(std::min<int64_t>(left, 50)));
    }
}

// ---------------------------------------------------------------------------------------------
// Processes

void GetFileFingerprint(const QString& FileName, QString& Fingerprint, QString& ErrorText) {
    Fingerprint.clear();
    ErrorText.clear();
    QString headError, tailError, head, tail;
    const int fd = ::open(native(FileName).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        headError = tailError = QString::fromStdString(vx::platform::errorText(errno));
    } else {
        const off_t size = st.st_size;
        const size_t part = size_t(std::min<off_t>(size, kFingerprintPart));
        head = digestOf(fd, 0, part, headError);
        tail = digestOf(fd, size > kFingerprintPart ? size - kFingerprintPart : 0, part, tailError);
    }
    if (fd >= 0) ::close(fd);
    Fingerprint = head + tail;
    if (headError.isEmpty() && tailError.isEmpty()) return;
    if (headError == tailError)
        ErrorText = headError;
    else
        ErrorText = headError + QStringLiteral("   ") + tailError;
}

bool KillProcess(uint32_t ProcessId, QString& Reason) {
    std::string reason;
    if (pf::killUserProcess(static_cast<pid_t>(ProcessId), kKillWaitMs, reason)) return true;
    Reason = nativeText(reason);
    return false;
}

bool StartProcess(TMagicCleaner& Engine, const QString& CommandLine, bool Wait) {
    // Cutting it short would start another command than the plug-in names.
    if (CommandLine.size() > MaxCommandLineLength) {
        Engine.ReportError(QStringLiteral("Aktion Prozess: Fehler > Befehlszeile länger als %1 Zeichen: ")
                               .arg(MaxCommandLineLength) +
                           CommandLine.left(80) + QStringLiteral("..."));
        return false;
    }
    std::vector<std::string> argv = pf::splitWindowsCommandLine(CommandLine.toStdString());
    if (argv.empty()) return false;
    // The program is named the Windows way ("C:\Tools\x.exe"); its arguments stay as written.
    argv[0] = NativePathText(QString::fromStdString(argv[0])).toStdString();
    pf::ProcessObject child;
    std::string error;
    const bool started = Engine.Writes().Perform(TWriteKind::Process, CommandLine, [&] {
        child = pf::startCommand(argv, &error);
        return child.isValid();
    });
    if (!started) {
        if (!error.empty()) Engine.TraceMessage(QStringLiteral("Aktion Prozess: ") + nativeText(error));
        return false;
    }
    if (!Wait) return true;
    const bool ended = WaitResponsive(Engine, atProc, -1, [&] { return !child.IsStillValid(); });
    if (!ended) {
        Engine.LogMessage(QStringLiteral("Abbruch durch Nutzer"));
        return false;
    }
    const auto code = child.exitCode();
    return code && *code == 0;
}

bool ProcAction(TMagicCleaner& Engine, const QString& Line) {
    Engine.TraceMessage(QStringLiteral("Aktion Prozess: START"));
    const QStringList f = fieldsOf(Line);
    if (f.size() < 2) {
        Engine.ReportError(QStringLiteral("Aktion Prozess: Fehler > zu wenige Parameter"));
        return false;
    }
    const QString kind = f[0].toLower();
    bool result = false;
    if (kind == QLatin1String("kill")) {
        const QString recognition = f[1].toUpper();
        enum { ByName, ByPath, ByHash } how;
        if (recognition == QLatin1String("FILENAME"))
            how = ByName;
        else if (recognition == QLatin1String("FULLPATH"))
            how = ByPath;
        else if (recognition == QLatin1String("HASH"))
            how = ByHash;
        else {
            Engine.ReportError(QStringLiteral("Aktion Prozess: Fehler > unbekannter Erkennungstyp: ") + f[1]);
            return false;
        }
        if (f.size() < 3) {
            Engine.ReportError(QStringLiteral("Aktion Prozess: Fehler > zu wenige Parameter"));
            return false;
        }
        const QString wanted = f[2];
        std::vector<pf::ProcessEntry> processes;
        if (!pf::userProcessSnapshot(processes)) {
            Engine.ReportError(QStringLiteral("Aktion Prozess: Fehler > Prozessliste nicht lesbar"));
        } else {
            Engine.TraceMessage(how == ByName   ? QStringLiteral("Aktion Prozess: ProcessKill Recognition by FILENAME ")
                                : how == ByPath ? QStringLiteral("Aktion Prozess: ProcessKill Recognition by FULLPATHNAME")
                                                : QStringLiteral("Aktion Prozess: ProcessKill Recognition by HASH"));
            result = true;
            for (const pf::ProcessEntry& p : processes) {
                const QString path = nativeText(p.path);
                QString shown = path;
                bool match = false;
                if (how == ByName) {
                    shown = fileNamePart(path);
                    match = sameName(shown, wanted);
                } else if (how == ByPath) {
                    match = sameName(path, wanted);
                } else if (const QString program = QStringLiteral("/proc/%1/exe").arg(p.pid);
                           QFileInfo(program).isFile()) {
                    // The program the process runs: its name may hold other bytes by now (whoever
                    // can write its folder put them there), or a pipe that never answers.
                    QString print, error;
                    GetFileFingerprint(program, print, error);
                    if (!error.isEmpty()) {
                        result = false;
                        Engine.ReportError(QStringLiteral("Aktion Prozess: Fehler > kein Hashwert für Prozess ") + error);
                    } else {
                        match = sameName(print, wanted);
                    }
                }
                if (!match) continue;
                if (Engine.Report()) {
                    Engine.LogMessage(QStringLiteral("Beende Prozess %1").arg(shown));
                    continue;
                }
                QString reason;
                const bool ended = Engine.Writes().Perform(TWriteKind::Process, shown, [&] {
                    return KillProcess(uint32_t(p.pid), reason);
                });
                if (ended) {
                    Engine.TraceMessage(QStringLiteral("Aktion Prozess: ProcessKill SUCCESS ") + shown);
                } else {
                    Engine.ReportError(QStringLiteral("Aktion Prozess: Fehler > Prozess nicht beendet: ") + reason);
                    result = false;
                }
            }
        }
    } else if (kind == QLatin1String("create") || kind == QLatin1String("createandwait")) {
        if (Engine.Report()) {
            Engine.LogMessage(QStringLiteral("Starte Prozess %1").arg(f[1]));
            result = true;
        } else {
            result = StartProcess(Engine, f[1], kind == QLatin1String("createandwait"));
        }
    } else {
        Engine.ReportError(QStringLiteral("Aktion Prozess: Fehler > unbekannter Aktionstyp: ") + Line);
    }
    Engine.TraceMessage(QStringLiteral("Aktion Prozess: ENDE"));
    return result;
}

// ---------------------------------------------------------------------------------------------
// Services

namespace {

// The engine's service object, closed again however the caller leaves.
struct OpenService {
    vx::base::TSrvCtrl& ctrl;
    bool open = false;
    OpenService(vx::base::TSrvCtrl& c, const QString& name) : ctrl(c) {
        try {
            ctrl.SetKeyName(name);
            ctrl.SetActive(true);
            open = true;
        } catch (...) {
        }
    }
    ~OpenService() {
        try {
            ctrl.SetActive(false);
        } catch (...) {
        }
    }
};

constexpr uint32_t kMarkedForDelete = 1072;

bool pendingState(uint32_t state) {
    return state == pf::svc::START_PENDING || state == pf::svc::STOP_PENDING ||
           state == pf::svc::CONTINUE_PENDING;
}

void sleepSecond() {
    for (int i = 0; i < 10; ++i) QThread::msleep(100);
}

}  // namespace

bool IsServiceInstalled(TMagicCleaner& Engine, const QString& Name) {
    OpenService service(Engine.SrvCtrl(), Name);
    return service.open;
}

bool SetServiceEnabled(TMagicCleaner& Engine, const QString& Name, bool Enable) {
    OpenService service(Engine.SrvCtrl(), Name);
    if (!service.open) return false;
    vx::base::TSrvCtrl& ctrl = Engine.SrvCtrl();
    try {
        if (Enable) {
            if (ctrl.StartType() != vx::base::sstDisabled) return false;
            ctrl.SetStartType(vx::base::sstAuto);
            ctrl.Start();
            return true;
        }
        try {
            ctrl.Stop();
        } catch (const vx::base::ESrvCtrlException& e) {
            // A service that is not running is as stopped as it gets.
            if (e.ErrorCode() != pf::svc::ERROR_SERVICE_NOT_ACTIVE) throw;
        }
        ctrl.SetStartType(vx::base::sstDisabled);
        return true;
    } catch (const std::exception& e) {
        Engine.TraceMessage(QStringLiteral("Aktion Service: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

bool RemoveService(const QString& Name) {
    const std::shared_ptr<pf::ServiceManager> manager = pf::serviceManager();
    const std::string key = Name.toStdString();
    uint32_t last = 0;
    auto finish = [&](bool ok) {
        return ok || last == pf::svc::ERROR_SERVICE_DOES_NOT_EXIST || last == kMarkedForDelete;
    };
    if ((last = manager->connect("localhost")) != 0) return finish(false);
    if ((last = manager->openService(key, 0xF01FF)) != 0) return finish(false);
    pf::ServiceStatus status;
    auto waitWhilePending = [&] {
        for (int i = 0; i < 5 && pendingState(status.currentState); ++i) {
            sleepSecond();
            if ((last = manager->queryStatus(key, status)) != 0) return false;
        }
        return true;
    };
    if ((last = manager->queryStatus(key, status)) != 0 || !waitWhilePending()) return finish(false);
    if (status.currentState != pf::svc::STOPPED) {
        const uint32_t refused = manager->control(key, pf::svc::CONTROL_STOP, status);
        if (refused == 0) {
            if ((last = manager->queryStatus(key, status)) != 0 || !waitWhilePending()) return finish(false);
            if (status.currentState != pf::svc::STOPPED && status.currentState != pf::svc::STOP_PENDING)
                return finish(false);
        } else {
            last = refused;
        }
    }
    last = manager->deleteService(key);
    if (last == pf::svc::ERROR_NOT_SUPPORTED) {
        // A unit the suite did not install stays on the disk: disabled and masked it never runs.
        pf::ServiceConfigChange change;
        change.startType = pf::svc::DISABLED;
        last = manager->changeConfig(key, change);
    }
    return finish(last == 0);
}

bool ServAction(TMagicCleaner& Engine, const QString& Line) {
    Engine.TraceMessage(QStringLiteral("Aktion Service: START"));
    if (!vx::base::bIsNT()) return true;
    if (!vx::base::bIsAdmin()) {
        Engine.ReportError(QStringLiteral("Admin Privilegies required"));
        return false;
    }
    const QStringList f = fieldsOf(Line);
    if (f.size() < 2) {
        Engine.ReportError(QStringLiteral("Aktion Service: Fehler > zu wenige Parameter"));
        return false;
    }
    const QString kind = f[0].toLower();
    const QString name = f[1];
    bool result = false;
    if (kind != QLatin1String("deactivate") && kind != QLatin1String("activate") &&
        kind != QLatin1String("delete")) {
        Engine.ReportError(QStringLiteral("Aktion Service: Fehler > unbekannter Aktionstyp: ") + Line);
    } else if (!IsServiceInstalled(Engine, name)) {
        Engine.LogMessage(QStringLiteral("Aktion Service: Dienst nicht installiert"));
    } else {
        struct Branch {
            const char* report;
            const char* done;
            const char* failed;
        };
        const Branch b = kind == QLatin1String("deactivate")
                             ? Branch{"Deaktiviere Service ", "Aktion Service: Service deactivated ",
                                      "Aktion Service: Service not deactivated "}
                         : kind == QLatin1String("activate")
                             ? Branch{"Aktiviere Service ", "Aktion Service: Service activated ",
                                      "Aktion Service: Service not activated "}
                             : Branch{"Lösche Service ", "Aktion Service: Service deleted ",
                                      "Aktion Service: Service not deleted "};
        if (Engine.Report()) {
            Engine.LogMessage(QString::fromUtf8(b.report) + name);
            result = true;
        } else {
            result = Engine.Writes().Perform(TWriteKind::Service, name, [&] {
                if (kind == QLatin1String("delete")) return RemoveService(name);
                return SetServiceEnabled(Engine, name, kind == QLatin1String("activate"));
            });
            if (result)
                Engine.TraceMessage(QString::fromUtf8(b.done) + name);
            else
                Engine.ReportError(QString::fromUtf8(b.failed) + name);
        }
    }
    Engine.TraceMessage(QStringLiteral("Aktion Service: END"));
    return result;
}

// ---------------------------------------------------------------------------------------------
// Layered providers

namespace reg = vx::platform::registry;

namespace {

QString catalogPath() { return QString::fromLatin1(LSPCatalogKey); }

// Copies a key's values and sub-keys below another (new) key.
reg::Status copyTree(const reg::Key& from, const reg::Key& to) {
    std::vector<reg::ValueEntry> entries;
    if (reg::Status s = reg::values(from, entries)) return s;
    for (const auto& v : entries)
        if (reg::Status s = reg::setValue(to, v.name, v.type, v.data)) return s;
    std::vector<std::string> names;
    if (reg::Status s = reg::subKeyNames(from, names)) return s;
    for (const auto& name : names) {
        reg::Key sub, made;
        if (reg::Status s = reg::openKey(from, name, reg::KEY_READ, sub)) return s;
        if (reg::Status s = reg::createKey(to, name, reg::KEY_ALL_ACCESS, made)) return s;
        if (reg::Status s = copyTree(sub, made)) return s;
    }
    return reg::ERROR_SUCCESS;
}

QString registryError(reg::Status s) { return QString::fromStdString(reg::errorText(s)).trimmed(); }

}  // namespace

QString CatalogEntryName(int Number) { return QStringLiteral("%1").arg(Number, 12, 10, QLatin1Char('0')); }

bool GetLSPDLLList(TMagicCleaner& Engine, QList<TLSPEntry>& List) {
    Engine.TraceMessage(QStringLiteral("LSPAction: START GetLSPDLLList"));
    reg::Key catalog;
    if (reg::openKey(reg::HKEY_LOCAL_MACHINE, LSPCatalogKey, reg::KEY_READ, catalog) != 0) {
        Engine.ReportError(QStringLiteral("LSPAction: Couldn't Open Key ") + catalogPath());
    } else {
        std::vector<std::string> names;
        reg::subKeyNames(catalog, names);
        for (const std::string& name : names) {
            reg::Key entry;
            if (reg::openKey(catalog, name, reg::KEY_READ, entry) != 0) continue;
            const QString keyName = QString::fromStdString(name);
            uint32_t type = 0;
            std::vector<uint8_t> data;
            if (reg::queryValue(entry, "PackedCatalogItem", &type, &data) == reg::ERROR_FILE_NOT_FOUND) {
                List.append({keyName, QStringLiteral("uns")});
                continue;
            }
            if (type != reg::REG_BINARY || data.empty()) continue;
            const auto end = std::find(data.begin(), data.end(), uint8_t(0));
            const QString raw = QString::fromLatin1(reinterpret_cast<const char*>(data.data()),
                                                    int(end - data.begin()));
            const QString path = vx::base::ExpandEnvStr(raw);
            Engine.TraceMessage(QStringLiteral("LSPAction: entry found ") + path);
            List.append({keyName, path});
        }
    }
    Engine.TraceMessage(QStringLiteral("LSPAction: END GetLSPDLLList"));
    return true;
}

bool RemoveLSPs(TMagicCleaner& Engine, const QStringList& Entries) {
    Engine.TraceMessage(QStringLiteral("LSPAction: START RemoveLSPs"));
    if (Entries.isEmpty()) return false;
    Engine.TraceMessage(QStringLiteral("LSPAction: CHECKPoint inKill not nil"));
    Engine.TraceMessage(QStringLiteral("LSPAction: CHECKPoint inKill valid"));
    const QString catalogText = catalogPath();
    for (const QString& name : Entries) {
        const QString path = catalogText + QLatin1Char('\\') + name;
        reg::Key catalog;
        reg::Status s = reg::openKey(reg::HKEY_LOCAL_MACHINE, LSPCatalogKey, reg::KEY_ALL_ACCESS, catalog);
        if (s == 0 && !reg::keyExists(catalog, name.toStdString())) s = reg::ERROR_FILE_NOT_FOUND;
        if (s == 0) s = reg::deleteTree(catalog, name.toStdString());
        if (s == 0)
            Engine.TraceMessage(QStringLiteral("LSPAction: delete key ") + path);
        else
            Engine.ReportError(QStringLiteral("LSP-Aktion: Fehler > LSP nicht entfernt: ") + path +
                               QLatin1Char(' ') + registryError(s));
    }

    reg::Key catalog;
    if (reg::openKey(reg::HKEY_LOCAL_MACHINE, LSPCatalogKey, reg::KEY_ALL_ACCESS, catalog) != 0) {
        Engine.ReportError(QStringLiteral("LSP-Aktion: Fehler > nicht zu öffnen: ") + catalogText);
    } else {
        Engine.TraceMessage(QStringLiteral("LSPAction: reorganize LSP"));
        std::vector<std::string> names;
        reg::subKeyNames(catalog, names);
        const int count = int(names.size());
        // Entries keep their order and close up from 1: every entry from the first gap on moves
        // to the next free number.
        const reg::Status moved = reg::runInTransaction([&]() -> reg::Status {
            int n = 1;
            size_t next = 0;
            while (next < names.size() && QString::fromStdString(names[next]) == CatalogEntryName(n)) {
                ++next;
                ++n;
            }
            for (; next < names.size(); ++next, ++n) {
                const std::string target = CatalogEntryName(n).toStdString();
                reg::Key from, to;
                if (reg::Status s = reg::openKey(catalog, names[next], reg::KEY_READ, from)) return s;
                if (reg::Status s = reg::createKey(catalog, target, reg::KEY_ALL_ACCESS, to)) return s;
                if (reg::Status s = copyTree(from, to)) return s;
                from.close();
                if (reg::Status s = reg::deleteTree(catalog, names[next])) return s;
            }
            return reg::ERROR_SUCCESS;
        });
        if (moved != 0)
            Engine.ReportError(QStringLiteral("LSP-Aktion: Fehler > nicht zu öffnen: ") + catalogText +
                               QLatin1Char(' ') + registryError(moved));
        reg::Key parent;
        if (reg::openKey(reg::HKEY_LOCAL_MACHINE, LSPParentKey, reg::KEY_ALL_ACCESS, parent) != 0) {
            Engine.ReportError(QStringLiteral("LSP-Aktion: Fehler > nicht zu öffnen: ") +
                               QString::fromLatin1(LSPParentKey) + QLatin1Char('\\'));
        } else if (reg::valueExists(parent, "Num_Catalog_Entries")) {
            reg::setDword(parent, "Num_Catalog_Entries", uint32_t(count));
            Engine.TraceMessage(QStringLiteral("LSPAction: recalculate Entries"));
        }
    }
    return true;
}

bool LSPAction(TMagicCleaner& Engine, const QString& Line) {
    if (!vx::base::bIsAdmin()) {
        Engine.ReportError(QStringLiteral("LSPAction: Admin Privilegies required"));
        return false;
    }
    Engine.TraceMessage(QStringLiteral("LSPAction: START"));
    if (Engine.Report()) {
        Engine.LogMessage(QStringLiteral("Lösche Layered Service Provider"));
        return true;
    }
    const QStringList f = fieldsOf(Line);
    if (f.size() < 2) {
        Engine.ReportError(QStringLiteral("LSP-Aktion: Fehler > zu wenige Parameter"));
        return false;
    }
    bool result = false;
    if (f[0].toLower() != QLatin1String("kill")) {
        Engine.ReportError(QStringLiteral("LSP-Aktion: Fehler > unbekannter Aktionstyp: ") + Line);
    } else {
        const QString recognition = f[1].toUpper();
        if (recognition != QLatin1String("FILENAME") && recognition != QLatin1String("FULLPATH") &&
            recognition != QLatin1String("HASH")) {
            Engine.ReportError(QStringLiteral("LSP-Aktion: Fehler > unbekannter Erkennungstyp: ") + f[1]);
            return false;
        }
        if (f.size() < 3) {
            Engine.ReportError(QStringLiteral("LSP-Aktion: Fehler > zu wenige Parameter"));
            return false;
        }
        const QString wanted = f[2];
        QList<TLSPEntry> list;
        GetLSPDLLList(Engine, list);
        QStringList matches;
        result = true;
        if (recognition == QLatin1String("FILENAME")) {
            Engine.TraceMessage(QStringLiteral("LSPAction: LSPKill Recognition by FILENAME "));
            for (int i = int(list.size()) - 1; i >= 0; --i)
                if (sameName(fileNamePart(list[i].Path), wanted)) matches << list[i].KeyName;
        } else if (recognition == QLatin1String("FULLPATH")) {
            Engine.TraceMessage(QStringLiteral("LSPAction: LSPKill Recognition by FULLPATHNAME"));
            for (const TLSPEntry& e : list)
                if (sameName(e.Path, wanted)) matches << e.KeyName;
        } else {
            Engine.TraceMessage(QStringLiteral("LSPAction: LSPKill Recognition by HASH"));
            for (const TLSPEntry& e : list) {
                const QString file = NativePathText(e.Path);
                if (!QFileInfo(file).isFile()) continue;
                QString print, error;
                GetFileFingerprint(file, print, error);
                Engine.TraceMessage(QStringLiteral("LSPAction: CHECKPoint UID is ") + print +
                                    QStringLiteral(" checked against ") + wanted);
                if (!error.isEmpty()) {
                    result = false;
                    Engine.ReportError(QStringLiteral("LSP-Aktion: Fehler > kein Hashwert für LSP-Bibliothek ") + error);
                } else if (sameName(print, wanted)) {
                    matches << e.KeyName;
                    Engine.TraceMessage(QStringLiteral("LSPAction: CHECKPoint UID match"));
                } else {
                    Engine.TraceMessage(QStringLiteral("LSPAction: CHECKPoint no UID match ") + print +
                                        QStringLiteral("<--->") + wanted);
                }
            }
        }
        const bool removed = Engine.Writes().Perform(TWriteKind::Registry, catalogPath(), [&] {
            return RemoveLSPs(Engine, matches);
        });
        if (removed) {
            Engine.TraceMessage(QStringLiteral("LSPAction: LSP successfully removed ") + wanted);
        } else {
            // Nothing that matched is nothing removed: the line did not do what it asks.
            Engine.ReportError(QStringLiteral("LSP-Aktion: Fehler > LSP nicht entfernt: ") + wanted);
            result = false;
        }
    }
    Engine.TraceMessage(QStringLiteral("LSPAction: END"));
    return result;
}

}  // namespace vx::cleaning
