// The elevated restart and the deferred start handling: a feature that needs administrator rights
// registers what to repeat under its action name and restarts the program with "-elev=<name>";
// the new process runs that action once its window is first shown, then starts the log file.
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>

#include "app/execute_file.h"
#include "app/fm_main.h"
#include "app/frame/logbook.h"
#include "app/pages/settings_page.h"
#include "base/profile_ini_file.h"
#include "base/quillmark_constants.h"
#include "platform/ipc_mutex.h"

namespace vx::app {

using namespace vx::base;

void TfmMain::RegisterElevationAction(const QString& Name, std::function<void()> Action) {
    FElevationActions[Name] = std::move(Action);
}

bool TfmMain::runElevationAction(const QString& Name) {
    const auto it = FElevationActions.find(Name);
    if (it == FElevationActions.end() || !it->second) {
        AddLogEntry(QStringLiteral("Die Aktion \"%1\" des Neustarts mit Administratorrechten ist "
                                   "in dieser Version noch nicht verfügbar.")
                        .arg(Name),
                    QString(), false, true, lkWarning);
        return false;
    }
    try {
        it->second();
    } catch (const std::exception& error) {
        HandleException(QString::fromLocal8Bit(error.what()));
        return false;
    }
    return true;
}

void TfmMain::WmCheckElevation() {
    ++FCheckElevationCount;
    if (!FElevationCommand.isEmpty()) {
        // Names compare case-sensitively, in this order; any other name does nothing.
        const QString action = FElevationCommand;
        if (action == ElevActionUpdate || action == ElevActionTaskQueue) {
            runElevationAction(action);
        } else if (action == ElevActionRegistryClean) {
            GotoPage(pgRegistryCleaner, true, false);
        } else if (action == ElevActionRegistryQuarantine) {
            aopSettings->SelectTab(QStringLiteral("tsRegScanQuarantine"));
            GotoPage(pgSettings, false, false);
        } else if (action == ElevActionDrives) {
            GotoPage(pgDiskAndPartition, false, false);
            runElevationAction(action);
        } else if (action == ElevActionOPF || action == ElevActionRCM) {
            runElevationAction(action);
        } else if (action == ElevActionCPI) {
            GotoPage(pgPlugins, false, false);
            runElevationAction(action);
        } else if (action == ElevActionRWT) {
            aopSettings->SelectTab(QStringLiteral("tsGeneral"));
            GotoPage(pgSettings, false, false);
            runElevationAction(action);
        }
    } else if (FbDoShowZones) {
        GotoPage(pgSecureZones, true, false);
    }
    // A start with -HIDE writes no log file until the window is shown.
    SetLogFileActive(aopSettings->cbLogDatei->isChecked());
}

bool TfmMain::RestartElevatedFor(const QString& Action) {
    FElevationCommand = Action;
    return RestartElevated();
}

bool TfmMain::RestartElevated() {
    DeInitialize();
    // The new process must not take itself for a second instance.
    FMutex.reset();
    const vx::platform::ProcessObject launcher =
        ExecuteFile(programFile_, {QStringLiteral("-elev=") + FElevationCommand},
                    vx::platform::ShowState::Normal, true, false);
    // The restart has come about once the new process holds the mutex. The launcher ending
    // first means the user refused or the start failed; the window stays alive meanwhile.
    bool handedOver = false;
    if (launcher.isValid()) {
        setEnabled(false);
        QElapsedTimer clock;
        clock.start();
        const std::string mutexName = MutexName.toStdString();
        for (;;) {
            if (vx::platform::namedMutexExists(mutexName)) {
                handedOver = true;
                break;
            }
            if (launcher.WaitFor(20, true)) {
                handedOver = vx::platform::namedMutexExists(mutexName);
                break;
            }
            if (clock.elapsed() >= FElevationWaitMs) break;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 30);
        }
        setEnabled(true);
    }
    if (handedOver) {
        close();
        return true;
    }
    reopenAfterFailedRestart();
    const QString text = QStringLiteral(
        "Vellumtrex Rirozere konnte nicht mit Administratorrechten neu gestartet werden und "
        "läuft ohne sie weiter.");
    AddLogEntry(text, QString(), false, true, lkWarning);
    ShowWarningMessage(text);
    return false;
}

void TfmMain::reopenAfterFailedRestart() {
    if (!FMutex) FMutex = vx::platform::NamedMutex::tryAcquire(MutexName.toStdString());
    // What the end closed opens again; the next end saves once more.
    FAlreadyDeinitialized = false;
    if (!FiniFile && !FIniName.isEmpty()) FiniFile = std::make_unique<TProfileIniFile>(FIniName);
    if (!FTaskQueueTimer) startTaskQueue();
}

}  // namespace vx::app
