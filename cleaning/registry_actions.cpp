#include "cleaning/registry_actions.h"

#include "base/environment.h"
#include "base/ex_registry.h"
#include "base/paths.h"
#include "base/registry_root_names.h"
#include "base/system_level.h"
#include "base/text_utils.h"
#include "cleaning/file_actions_internal.h"
#include "cleaning/magic_cleaner.h"
#include "cleaning/path_text.h"
#include "platform/descriptor_walk.h"

#include <QFileInfo>

#include <exception>

namespace vx::cleaning {

using vx::base::HKEY;
using vx::base::TRegistry;
using file_actions::LineFields;

namespace {

std::function<vx::base::TDateTime()>& backupClock() {
    static std::function<vx::base::TDateTime()> clock;
    return clock;
}

QString exceptionText() {
    try {
        throw;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unbekannte Ausnahme");
    }
}

QString withoutLeadingBackslash(const QString& key) {
    return key.startsWith(QLatin1Char('\\')) ? key.mid(1) : key;
}

bool matches(const QString& name, const QString& mask) {
    return vx::base::WildcardMatchWhole(mask.toLower(), name.toLower());
}

bool keyExists(HKEY root, const QString& key) {
    TRegistry reg(vx::base::KEY_READ);
    reg.SetRootKey(root);
    return reg.KeyExists(QLatin1Char('\\') + withoutLeadingBackslash(key));
}

// Writes the backup of Key before a delete when backups are on. False: the backup was wanted and
// could not be written, so nothing may be deleted.
bool backUp(TMagicCleaner& Engine, const QString& RootField, HKEY Root, const QString& Key) {
    if (!Engine.BackupRegistryKeys() || !QFileInfo(Engine.BackupPath()).isDir()) return true;
    if (!keyExists(Root, Key)) return true;  // nothing to delete, nothing to keep
    const QString line = QStringLiteral("regex|EXPORT|") + RootField + QLatin1Char('|') + Key +
                         QLatin1Char('|') + BackupFileName(Engine);
    if (RegExportAction(Engine, line)) return true;
    Engine.ReportError(QStringLiteral("Aktion Registry: Fehler - Sicherung nicht geschrieben, nichts gelöscht ") +
                       RootField + QLatin1Char('\\') + Key);
    return false;
}

// The key a delvalue line changes: the key itself, or its parent when the last component is a mask.
QString valuesBackupKey(const QString& KeyPath) {
    const qsizetype cut = KeyPath.lastIndexOf(QLatin1Char('\\'));
    const QString last = KeyPath.mid(cut + 1);
    if (!last.contains(QLatin1Char('*')) && !last.contains(QLatin1Char('?'))) return KeyPath;
    return cut < 0 ? QString() : KeyPath.left(cut);
}

}  // namespace

void SetBackupClockForTesting(std::function<vx::base::TDateTime()> Clock) {
    backupClock() = std::move(Clock);
}

QString BackupFileName(const TMagicCleaner& Engine) {
    const vx::base::TDateTime now = backupClock() ? backupClock()() : vx::base::Now();
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    vx::base::DecodeDateTime(now, year, month, day, hour, minute, second, msec);
    QString name = Engine.CurrentActionName();
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('|'), QLatin1Char('_'));
    return vx::base::IncludeTrailingBackslash(Engine.BackupPath()) + name +
           QString::asprintf("_%02d_%02d_%02d_%02d_%02d_%02d_%03d.reg", day, month, year % 100, hour,
                             minute, second, msec);
}

bool DeleteRegKeyTree(TMagicCleaner& Engine, HKEY Root, const QString& Key,
                      const QStringList* ProtectionList) {
    const QString key = withoutLeadingBackslash(Key);
    const QString rootName = vx::base::RootKeyToName(Root);
    TRegistry reg;
    reg.SetRootKey(Root);
    if (!reg.OpenKey(QLatin1Char('\\') + key, false)) return false;
    const QStringList names = reg.GetKeyNames();
    reg.CloseKey();
    for (qsizetype i = names.size() - 1; i >= 0; --i) {
        const QString& name = names[i];
        const QString item = rootName + QLatin1Char('\\') + Key + QLatin1Char('\\') + name + QLatin1Char('\\');
        if (Engine.IsProtectedItem(item, ProtectionList)) continue;
        if (!DeleteRegKeyTree(Engine, Root, Key + QLatin1Char('\\') + name, ProtectionList)) return false;
    }
    if (Engine.IsProtectedItem(rootName + QLatin1Char('\\') + key + QLatin1Char('\\'), ProtectionList))
        return true;
    bool result = true;
    // A key that kept protected sub-keys stays.
    if (!reg.OpenKey(QLatin1Char('\\') + key, false) || !reg.HasSubKeys()) {
        reg.CloseKey();
        result = Engine.Writes().Perform(TWriteKind::Registry, rootName + QLatin1Char('\\') + key,
                                         [&] { return reg.DeleteKey(QLatin1Char('\\') + key); });
    }
    Engine.LogMessage(QStringLiteral("Aktion Registry: Löschen ") + key);
    return result;
}

bool DeleteRegValues(TMagicCleaner& Engine, HKEY Root, const QString& KeyPath,
                     const QString& ValueMask, const QStringList* ProtectionList) {
    const qsizetype cut = KeyPath.lastIndexOf(QLatin1Char('\\'));
    const QString parent = cut < 0 ? QString() : KeyPath.left(cut);
    const QString mask = KeyPath.mid(cut + 1);
    const QString rootName = vx::base::RootKeyToName(Root);
    TRegistry reg;
    reg.SetRootKey(Root);
    if (!reg.OpenKey(QLatin1Char('\\') + withoutLeadingBackslash(parent), false)) return true;
    QStringList keys;
    for (const QString& name : reg.GetKeyNames())
        if (matches(name, mask)) keys << name;
    reg.CloseKey();
    for (const QString& sub : keys) {
        const QString path = parent.isEmpty() ? sub : parent + QLatin1Char('\\') + sub;
        // Each key the mask reaches is asked for itself: a protected one keeps its values.
        if (Engine.IsProtectedItem(rootName + QLatin1Char('\\') + path + QLatin1Char('\\'), ProtectionList))
            continue;
        if (!reg.OpenKey(QLatin1Char('\\') + withoutLeadingBackslash(path), false)) continue;
        for (const QString& value : reg.GetValueNames()) {
            if (ValueMask != QLatin1String("*") && !matches(value, ValueMask)) continue;
            Engine.LogMessage(QStringLiteral("Aktion Registry: Löschen ") + value);
            Engine.Writes().Perform(TWriteKind::Registry, rootName + QLatin1Char('\\') + path + QLatin1Char('|') + value,
                                    [&] { return reg.DeleteValue(value); });
        }
        reg.CloseKey();
    }
    return true;
}

bool RegSetValue(TMagicCleaner& Engine, HKEY Root, const QString& Key, const QString& ValueName,
                 const QString& Value, const QString& Kind) {
    const QString lowerName = ValueName.toLower();
    const QString name =
        lowerName == QLatin1String("standard") || lowerName == QLatin1String("default") ? QString() : ValueName;
    const QString kind = Kind.toLower();
    // The value is checked before anything is made: a line whose value does not fit its kind
    // leaves the store as it was, not even a new key.
    std::function<void(TRegistry&)> write;
    int32_t number = 0;
    if (kind == QLatin1String("s")) {
        Engine.TraceMessage(QStringLiteral("RegSetValue: Valuekind String recognized"));
        Engine.LogMessage(QStringLiteral("Aktion Registry: Schreibe ") + Value);
        write = [&](TRegistry& reg) { reg.WriteString(name, Value); };
    } else if (kind == QLatin1String("n")) {
        if (vx::base::TryTextToInt(Value, number)) {
            Engine.TraceMessage(QStringLiteral("RegSetValue: Valuekind Integer recognized"));
            Engine.LogMessage(QStringLiteral("Aktion Registry: Schreibe Wert ") + QString::number(number));
            write = [&](TRegistry& reg) { reg.WriteInteger(name, number); };
        } else {
            Engine.TraceMessage(QStringLiteral("RegSetValue: error, parameter is not a number") + Value);
        }
    } else if (kind == QLatin1String("b")) {
        if (vx::base::TryTextToInt(Value, number) && (number == 0 || number == 1)) {
            Engine.TraceMessage(number == 1 ? QStringLiteral("RegSetValue: Valuekind recognized as TRUE")
                                            : QStringLiteral("RegSetValue: Valuekind recognized as FALSE"));
            Engine.LogMessage(QStringLiteral("Aktion Registry: Schreibe BOOL"));
            write = [&](TRegistry& reg) { reg.WriteInteger(name, number); };
        } else {
            Engine.ReportError(QStringLiteral("Aktion Registry: Fehler > Parameter ist kein Wahrheitswert (0 oder 1): ") + Value);
        }
    } else {
        Engine.ReportError(QStringLiteral("Aktion Registry: Fehler > ungültiger Typ in Parameter 4 (s|n|b): ") +
                           Kind + QStringLiteral("<--->") + Value);
    }
    if (!write) {
        Engine.ReportError(QStringLiteral("Aktion Registry: Fehler > unbekannter Typ: ") + Kind);
        return false;
    }
    return Engine.Writes().Perform(
        TWriteKind::Registry, vx::base::RootKeyToName(Root) + QLatin1Char('\\') + Key + QLatin1Char('|') + ValueName,
        [&] {
            TRegistry reg;
            reg.SetRootKey(Root);
            if (!reg.OpenKey(QLatin1Char('\\') + withoutLeadingBackslash(Key), true)) return false;
            write(reg);
            return true;
        });
}

bool RegAction(TMagicCleaner& Engine, const QString& Line, const QStringList* ProtectionList) {
    Engine.TraceMessage(QStringLiteral("Aktion Registry: Start"));
    const QStringList f = LineFields(Line);
    if (f.size() < 3) {
        Engine.ReportError(QStringLiteral("Aktion Registry: Fehler > zu wenige Parameter"));
        return false;
    }
    const QString kind = f[0].toLower();
    const HKEY root = vx::base::NameToRootKey(f[1]);
    const QString key = f[2];
    if (root == vx::base::InvalidRootKey) {
        Engine.ReportError(QStringLiteral("Aktion Registry: unknown HKEY") + f[1]);
        return false;
    }
    if (!vx::base::bIsAdmin()) {
        Engine.ReportError(QStringLiteral("Aktion Registry: RegAction needs administator rights"));
        return false;
    }
    if (kind != QLatin1String("delkey") && kind != QLatin1String("delvalue") && kind != QLatin1String("setvalue")) {
        Engine.ReportError(QStringLiteral("Aktion Registry: type unknown ") + f[0]);
        return false;
    }
    const QString item = vx::base::RootKeyToName(root) + QLatin1Char('\\') + key + QLatin1Char('\\');
    // Report and protection as a delete handles them: true either way, a trace row in a simulation.
    auto protectedInRun = [&] {
        const bool isProtected = Engine.IsProtectedItem(item, ProtectionList);
        if (isProtected && Engine.Report())
            Engine.TraceMessage(QStringLiteral("Aktion Registry: Protected Item ") + item);
        return isProtected || Engine.Report();
    };

    bool result = false;
    if (kind == QLatin1String("delkey")) {
        Engine.TraceMessage(QStringLiteral("Aktion Registry: type DELKEY"));
        try {
            if (protectedInRun())
                result = true;
            else
                result = backUp(Engine, f[1], root, key) && DeleteRegKeyTree(Engine, root, key, ProtectionList);
        } catch (...) {
            Engine.ReportError(QStringLiteral("Aktion Registry: RegDeleteKey exception ") + f[1] + QLatin1Char(' ') +
                               key + QLatin1Char(' ') + exceptionText());
            result = false;
        }
    } else if (kind == QLatin1String("delvalue")) {
        Engine.TraceMessage(QStringLiteral("Aktion Registry: type DELVALUE"));
        if (f.size() != 4)
            Engine.ReportError(QStringLiteral("Aktion Registry: DELVALUE: Fehler > zu wenige Parameter: ") + QString::number(f.size()));
        if (f.size() >= 4) {
            try {
                if (protectedInRun())
                    result = true;
                else
                    result = backUp(Engine, f[1], root, valuesBackupKey(key)) &&
                             DeleteRegValues(Engine, root, key, f[3], ProtectionList);
            } catch (...) {
                Engine.ReportError(QStringLiteral("Aktion Registry: DELVALUE exception ") + f[1] + QLatin1Char(' ') +
                                   key + QLatin1Char(' ') + f[3] + QLatin1Char(' ') + exceptionText());
                result = false;
            }
        }
    } else {
        Engine.TraceMessage(QStringLiteral("Aktion Registry: type SETVALUE"));
        if (f.size() != 6)
            Engine.ReportError(QStringLiteral("Aktion Registry: SETVALUE: Fehler > falsche Anzahl Parameter: ") +
                               QString::number(f.size()));
        if (f.size() >= 6) {
            try {
                result = Engine.Report() || RegSetValue(Engine, root, key, f[3], f[5], f[4]);
            } catch (...) {
                Engine.ReportError(QStringLiteral("Aktion Registry: SETVALUE exception ") + f[1] + QLatin1Char(' ') +
                                   key + QLatin1Char(' ') + f[3] + QLatin1Char(' ') + f[4] + QLatin1Char(' ') + f[5]);
                result = false;
            }
        }
    }
    Engine.TraceMessage(QStringLiteral("Aktion Registry: Ende"));
    return result;
}

namespace {

// A file path of a regex line: "X:\" through the drive map, "\" as "/", %NAME% expanded.
QString regexPath(const QString& Text) {
    return vx::base::ExpandEnvStr(NativePathText(Text).trimmed());
}

bool exportKey(TMagicCleaner& Engine, const QStringList& f) {
    Engine.TraceMessage(QStringLiteral("Aktion Registry-Export: Typ Export"));
    if (f.size() < 4) {
        Engine.ReportError(QStringLiteral("Aktion Registry-Export: Fehler - nicht genügend Parameter"));
        return false;
    }
    const HKEY root = vx::base::NameToRootKey(f[1]);
    if (root == vx::base::InvalidRootKey) {
        Engine.ReportError(QStringLiteral("Aktion Registry-Export: Fehler - unbekannter HKEY") + f[1]);
        return false;
    }
    const QString target = regexPath(f[3]);
    if (!target.startsWith(QLatin1Char('/'))) {
        Engine.ReportError(QStringLiteral("Aktion Registry-Export: Fehler - Zieldatei ist kein absoluter Pfad ") +
                           target);
        return false;
    }
    vx::base::TExRegistry reg(vx::base::KEY_READ);
    reg.SetRoot(root);
    if (!reg.OpenKeyReadOnly(QLatin1Char('\\') + withoutLeadingBackslash(f[2]))) {
        // Nothing was saved: a caller that counts on the file must not be told it is there.
        Engine.ReportError(QStringLiteral("Aktion Registry-Export: Fehler - Schlüssel nicht lesbar ") + f[1] +
                           QLatin1Char('\\') + f[2]);
        return false;
    }
    if (!Engine.Report()) {
        const QString folder = vx::base::GetFileFolder(target);
        if (!Engine.Writes().Perform(TWriteKind::Folder, folder, [&] {
                return vx::platform::makeFolders(file_actions::Native(folder)) == 0;
            })) {
            Engine.ReportError(QStringLiteral("Aktion Registry-Export: Fehler - Kann Zielpfad nicht erstellen"));
            return false;
        }
        QString failure;
        const bool written = Engine.Writes().Perform(TWriteKind::File, target, [&] {
            try {
                reg.ExportKey(target, false, false);
                return true;
            } catch (...) {
                failure = exceptionText();
                return false;
            }
        });
        if (!written) {
            Engine.ReportError(QStringLiteral("Aktion Registry-Export: Fehler - Kann Zieldatei nicht schreiben ") +
                               target + QLatin1Char(' ') + failure);
            return false;
        }
    }
    reg.CloseKey();
    Engine.TraceMessage(QStringLiteral("Aktion Registry-Export: Ende"));
    return true;
}

bool importFile(TMagicCleaner& Engine, const QStringList& f) {
    const QString source = regexPath(f[1]);
    if (!QFileInfo(source).isFile()) {
        Engine.ReportError(QStringLiteral("Aktion Registry-Export: Fehler - Quelldatei existiert nicht") + f[1]);
        return false;
    }
    if (!Engine.Report()) {
        QString failure;
        const bool imported = Engine.Writes().Perform(TWriteKind::Registry, source, [&] {
            try {
                vx::base::TExRegistry reg;
                reg.ImportRegFile(source);
                return true;
            } catch (...) {
                failure = exceptionText();
                return false;
            }
        });
        if (!imported) {
            Engine.ReportError(QStringLiteral("Aktion Registry-Export: Fehler - Import von ") + source +
                               QStringLiteral(" fehlgeschlagen: ") + failure);
            return false;
        }
    }
    Engine.TraceMessage(QStringLiteral("Aktion Registry-Export: Ende"));
    return true;
}

}  // namespace

bool RegExportAction(TMagicCleaner& Engine, const QString& Line) {
    Engine.TraceMessage(QStringLiteral("Aktion Registry-Export: Start"));
    const QStringList f = LineFields(Line);
    if (f.size() < 2) {
        Engine.ReportError(QStringLiteral("Aktion Registry-Export: Fehler - nicht genügend Parameter"));
        return false;
    }
    const QString kind = f[0].toLower();
    if (kind == QLatin1String("export")) return exportKey(Engine, f);
    if (kind == QLatin1String("import")) return importFile(Engine, f);
    Engine.ReportError(QStringLiteral("Aktion Registry-Export: Fehler - unbekannter Typ ") + f[0]);
    Engine.TraceMessage(QStringLiteral("Aktion Registry-Export: Ende"));
    return false;
}

}  // namespace vx::cleaning
