// The options page, the portable-copy page and the setup wizard as the frame connects them: the
// hooks they call, the actions an elevated restart repeats, the hotkey actions, the first-start
// notice.
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

#include "app/fm_main.h"
#include "app/frame/progress_area.h"
#include "app/frame/setup_wizard.h"
#include "app/frame/shredder_style.h"
#include "app/pages/home_page.h"
#include "app/pages/mobile_usage_page.h"
#include "app/pages/secure_zones_page.h"
#include "app/pages/settings_page.h"
#include "base/quillmark_constants.h"
#include "base/quillmark_global_vars.h"
#include "base/profile_ini_file.h"

namespace vx::app {


void TfmMain::buildOptions() {
    TSettingsPageHooks& hooks = aopSettings->Hooks;
    hooks.ShowPageCaptions = [this](bool visible) { ShowPageCaptions(visible); };
    hooks.SetActiveStyle = [this](const QString& name) { SetActiveStyle(name); };
    hooks.InitializeCategoryButtons = [this] { aopHome->InitializeCategoryButtons(); };
    hooks.ExecuteHotkeyAction = [this](int action) { ExecuteHotkeyAction(action); };
    hooks.ProgramFile = [this] { return programFile_; };
    hooks.MethodChoiceChanged = [this] { RefreshEraseMethodLabels(); };
    aopSettings->FillStyleList();

    // What a restart with administrator rights repeats.
    RegisterElevationAction(vx::base::ElevActionRCM, [this] {
        aopSettings->cbKontextMenue->toggle();
        aopSettings->cbKontextMenueClick();
    });
    RegisterElevationAction(vx::base::ElevActionOPF, [this] {
        aopSettings->cbOverwriteNT->toggle();
        aopSettings->cbOverwriteNTClick();
    });
    RegisterElevationAction(vx::base::ElevActionRWT, [this] { aopSettings->btnRunAsWindowsTaskClick(); });

    TMobileUsageHooks& mobile = aopMobileUsage->Hooks;
    mobile.ChooseFolder = [this] {
        QFileDialog dialog(this, QStringLiteral("Verzeichnis Auswahl"), QDir::rootPath());
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Ziel für portable Version"));
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Verzeichnis wählen"));
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().constFirst()
                   : QString();
    };
    mobile.BeginEndAction = [this](bool starting) {
        if (starting) {
            BeginActionProgress(false);
            BeginEndAction(true, true, QString());
        } else {
            BeginEndAction(false, true, QString());
            EndActionProgress(false);
        }
    };
    mobile.Progress = [this](int percent) {
        if (percent < 0)
            ShowProgress(true, 100, 100, 0, 0, false);
        else
            SetProgressPositions(percent, percent);
        QCoreApplication::processEvents();
    };
    // "Kopiere: ..." under the progress bars, as the shredding shows its current item.
    mobile.CurrentAction = [this](const QString& text) {
        if (TProgressArea* area = ProgressArea()) area->lblCurrentAktionInfo->setText(text);
    };
    mobile.SettingsFile = [this] { return FIniName; };
    mobile.SetPageEnabled = [this](bool enabled) { SetPageEnabled(pgMobileUsage, enabled); };
    mobile.SetBusy = [this](bool busy) { FbIsBusy = busy; };

    FSetupWizard = new TSetupWizard(this);
    FSetupWizard->FindControl = [this](const QString& name) -> QWidget* {
        const std::pair<const char*, QWidget*> known[] = {
            {"btnSuggestSecureZones", aopSecureZones->btnSuggestSecureZones},
            {"btnStartWipezone", aopSecureZones->btnStartWipezone},
            // With its caption beside it.
            {"cbAutorunWipezone", aopSecureZones->cbAutorunWipezone->parentWidget()},
        };
        for (const auto& [n, w] : known)
            if (name == QLatin1String(n)) return w;
        // Controls of pages that are not built yet are not found: their rows are left out.
        for (QWidget* w : findChildren<QWidget*>(name))
            if (w != FSetupWizard && !FSetupWizard->isAncestorOf(w)) return w;
        return nullptr;
    };
    FSetupWizard->SpacerColor = [this] { return SchemeColors(ShredderStyle).Separator.name(); };
    FSetupWizard->OpenLink = [this](const QString& link) { OpenWithShell(link); };
    FSetupWizard->RefreshEraseMethodLabels = [this] { RefreshEraseMethodLabels(); };
    FSetupWizard->ActiveChanged = [this](bool active) {
        if (!active && FbWizardActive) SetWizardActive(false);
        FbWizardActive = active;
    };
    aopHome->OnStartWizard = [this] { ShowSetupWizard(); };
}

void TfmMain::ShowSetupWizard() {
    FSetupWizard->ShowSetupWizard();
    FSetupWizard->setGeometry(rect());
    SetWizardActive(true);
}

void TfmMain::ExecuteHotkeyAction(int Action) {
    if (Action == 1) {
        if (isVisible())
            MinimizeToTray();
        else
            BringMainFormToFront();
        return;
    }
    // A hotkey pressed during a long action waits for nothing: it is dropped.
    if (FbIsBusy || Action < 2 || Action > 6) return;
    switch (Action) {
    case 2: CleanOnlineTracesNow(); break;
    case 3: CleanDirectoryList(true); break;
    case 4: {
        BeginActionProgress(false);
        BeginEndAction(true, true, QStringLiteral("Online-Profil Spuren beseitigen"));
        try {
            ExecuteOnlineTree(FbGlobalSimulationMode, 1);
        } catch (...) {
            BeginEndAction(false, true, QStringLiteral("Online-Profil"));
            EndActionProgress(false);
            throw;
        }
        BeginEndAction(false, true, QStringLiteral("Online-Profil"));
        EndActionProgress(false);
        break;
    }
    case 5: {
        BeginActionProgress(false);
        BeginEndAction(true, true, QStringLiteral("Plugin"));
        try {
            ExecutePluginTree(FbGlobalSimulationMode, QString());
        } catch (...) {
            BeginEndAction(false, true, QStringLiteral("Plugin"));
            EndActionProgress(false);
            throw;
        }
        BeginEndAction(false, true, QStringLiteral("Plugin"));
        EndActionProgress(false);
        break;
    }
    case 6: aopSecureZones->SaveZonesAndNotifyMonitor(true); break;
    default: break;
    }
}

void TfmMain::WMFirstStartNotice() {
    const QString version = QStringLiteral(VX_FILE_VERSION);
    if (FbFirstStart) {
        ShowSetupWizard();
    } else if (FbVersionFirstStart) {
        const int answer = AskQuestion(
            QStringLiteral("Sie starten Version \"%1\" des Shredders zum ersten Mal.<br><br>Es wird "
                           "<b>dringend empfohlen</b>, sich die Informationen zum Update "
                           "anzusehen!<br><br>Möchten Sie sich die Informationen jetzt ansehen?")
                .arg(version));
        if (answer == vx::ui::mrYes)
            OpenWithShell(vx::base::WebHomePage + QStringLiteral("versionshistorie"));
        FbVersionFirstStart = false;
    } else {
        return;
    }
    if (FiniFile) FiniFile->WriteBool(QStringLiteral("General"), version, false);
}

}  // namespace vx::app
