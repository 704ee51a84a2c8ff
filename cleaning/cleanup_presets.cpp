#include "cleaning/cleanup_presets.h"

#include <QFile>

#include <exception>
#include <string>
#include <vector>

#include "base/paths.h"
#include "base/plugin_id_consts.h"
#include "base/registry.h"
#include "platform/process.h"
#include "resources/quillmark_resource_strings.h"

namespace vx::cleaning {

namespace {

using vx::base::HKEY_LOCAL_MACHINE;
using vx::base::TRegistry;

constexpr uint32_t kFullAccess64 = vx::base::KEY_ALL_ACCESS | vx::base::KEY_WOW64_64KEY;

// The number after the first "|SAGE_" as written in capitals; -1 when there is none.
int specialNumber(const QString& Line) {
    const qsizetype at = Line.indexOf(QLatin1String("|SAGE_"));
    if (at < 0) return -1;
    bool ok = false;
    const int n = Line.mid(at + 6).toInt(&ok, 10);
    return ok ? n : -1;
}

}  // namespace

bool PrepareCleanupPreset(int Index) {
    if (Index < 0 || Index >= vx::base::PluginIdCount) return false;
    const QString root = QString::fromLatin1(VolumeCachesKey);
    QStringList handlers;
    {
        TRegistry reg(kFullAccess64);
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        if (!reg.OpenKey(root, false)) return false;
        handlers = reg.GetKeyNames();
    }
    const QString own = QString::fromLatin1(vx::base::PluginIdTable[size_t(Index)].Key);
    const bool all = Index == vx::base::PluginIdCount - 1;
    const QString preset = QStringLiteral("StateFlags%1").arg(CleanupPresetNumber);
    bool selected = false;
    for (const QString& name : handlers) {
        TRegistry key(kFullAccess64);
        key.SetRootKey(HKEY_LOCAL_MACHINE);
        if (!key.OpenKey(root + QLatin1Char('\\') + name, false)) continue;
        if (!key.ValueExists(QStringLiteral("StateFlags"))) {
            if (!key.ValueExists(QStringLiteral("Autorun"))) continue;
            key.WriteInteger(QStringLiteral("StateFlags"), 0);
        }
        const bool chosen = all || name == own;
        key.WriteInteger(preset, chosen ? 2 : 0);
        selected |= chosen;
    }
    return selected;
}

TCleanupStarter DefaultCleanupStarter() {
    return [](const QString& Program, const QStringList& Arguments, QString& Error) {
        std::vector<std::string> args;
        for (const QString& a : Arguments) args.push_back(a.toStdString());
        std::string why;
        const vx::platform::ProcessObject process = vx::platform::startProgram(
            QFile::encodeName(Program).toStdString(), args, vx::platform::ShowState::Hidden, {}, &why);
        if (!process.isValid()) {
            Error = QString::fromLocal8Bit(why.c_str());
            return false;
        }
        while (!process.WaitFor(100, true)) {
        }
        return true;
    };
}

bool DoSpecialFunction(const QString& ActionName, bool JustReport, const TLogRow& Log,
                       const TCleanupStarter& Start) {
    const auto log = [&](const QString& text, int image, int kind = LogKindPlain) {
        if (Log) Log(text, image, kind);
    };
    // An intern line that asks for no special function is none of this handler's business.
    if (!ActionName.contains(QLatin1String("|SAGE_"), Qt::CaseInsensitive)) return true;
    const int n = specialNumber(ActionName);
    if (n < 0 || n >= vx::base::PluginIdCount) {
        log(QStringLiteral("Fehler: Spezialfunktion nicht definiert ..."), LogImageSpecialError, LogKindError);
        return false;
    }
    const QString caption = vx::base::PluginIdTable[size_t(n)].CaptionText();
    try {
        log(QStringLiteral("Spezialfunktion %1 - Bereite vor ...").arg(caption), LogImageSpecialStep);
        if (JustReport) {
            log(QStringLiteral("%1 Bereinigung (Simulation) beendet ...").arg(caption), -1);
            return true;
        }
        if (!PrepareCleanupPreset(n)) {
            log(QStringLiteral("%1 Vorbereitung zum Entfernen %2 nicht möglich")
                    .arg(QString::fromUtf8(vx::res::sErrorWord), caption),
                LogImageSpecialError, LogKindError);
            return false;
        }
        log(QStringLiteral("Vorbereitung erfolgreich, starte Bereinigung..."), LogImageSpecialStep);
        QString why;
        const QString program = vx::base::GetSystemDir() + QStringLiteral("/CleanMgr.exe");
        if (!Start || !Start(program, {QStringLiteral("/sagerun:%1").arg(CleanupPresetNumber)}, why)) {
            log(QStringLiteral("Fehler: Bereinigung %1 nicht möglich - %2 konnte nicht gestartet "
                               "werden: %3")
                    .arg(caption, program, why),
                LogImageSpecialError, LogKindError);
            return false;
        }
        log(QStringLiteral("Bereinigung %1 beendet ...").arg(caption), -1);
        return true;
    } catch (const std::exception& error) {
        log(QStringLiteral("Fehler: Spezialfunktion %1: %2").arg(caption, QString::fromLocal8Bit(error.what())),
            LogImageSpecialError, LogKindError);
        return false;
    }
}

}  // namespace vx::cleaning
