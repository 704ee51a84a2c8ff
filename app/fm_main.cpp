#include "app/fm_main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QUrl>

#include <cstring>

#include "filetools/ads_scanner_page.h"
#include "filetools/directories_page.h"
#include "filetools/disk_and_partition_page.h"
#include "filetools/duplicate_finder_page.h"
#include "filetools/explorer_page.h"
#include "app/frame/browser_watch.h"
#include "app/pages/home_page.h"
#include "app/pages/logbook_page.h"
#include "app/pages/mobile_usage_page.h"
#include "cleaning/online_traces_page.h"
#include "cleaning/plugins_page.h"
#include "regscan/check_shortcuts.h"
#include "regscan/registry_cleaner_page.h"
#include "app/pages/secure_zones_page.h"
#include "app/pages/settings_page.h"
#include "app/pages/task_planer_page.h"
#include "filetools/treesize_page.h"
#include "app/execute_file.h"
#include "app/logon_entries.h"
#include "app/frame/cleaning_engine.h"
#include "app/frame/exception_handling.h"
#include "app/frame/message_boxes.h"
#include "app/frame/space_maker_timer.h"
#include "app/frame/office_pager.h"
#include "app/frame/placement.h"
#include "app/frame/setup_wizard.h"
#include "app/frame/tray.h"
#include "app/frame/updates.h"
#include "app/start_switches.h"
#include "frame_api/users_folder.h"
#include "base/ui/style_manager.h"
#include "base/ui/theme_adaptor.h"
#include "base/ui/yes_no_dlg.h"
#include "base/ipc_qt.h"
#include "base/known_folders.h"
#include "base/mail_slot.h"
#include "base/paths.h"
#include "base/profile_ini_file.h"
#include "base/quillmark_constants.h"
#include "base/quillmark_global_vars.h"
#include "base/register_vellumtrex_app.h"
#include "base/registry.h"
#include "base/simple_timer.h"
#include "base/text_utils.h"
#include "platform/file_save.h"
#include "platform/ipc_mutex.h"
#include "platform/ipc_queue.h"
#include "platform/shell_folders.h"

#ifndef VX_FILE_VERSION
#define VX_FILE_VERSION "8.0.0.0"
#endif

namespace vx::app {

using namespace vx::base;
using namespace vx::ui;

namespace {

const QString SecureZonesEditMessage = QStringLiteral("WM_SECURE_ZONES_EDIT");
const QString kAccess = QStringLiteral("Access");
const QString kQuillmarkKey = QStringLiteral("\\Software\\Vellumtrex\\Quillmark");

// The scan categories whose defaults a very first start writes.
const char* const kCustomScanKeys[] = {
    "strUninstall",        "strApplicationpath",     "strCOMActiveX",        "strFileExtensions",
    "strHelpandResources", "strMostRecentlyUsedList", "strObsoleteStartMenu", "strProgramShortcuts",
    "strApplications",     "strSharedDLLs",          "strSharedFolder",      "strShellExtensions",
    "strSoundandAppEvents", "strStartupPrograms",    "strWindowsFonts",      "strWindowsFirewall",
    "strBrowserHelper",    "strDrivers",
};

void writeRegistryString(HKEY root, const QString& key, const QString& name, const QString& value) {
    try {
        TRegistry reg;
        reg.SetRootKey(root);
        if (reg.OpenKey(key, true)) reg.WriteString(name, value);
    } catch (const std::exception&) {
        // Without the rights for this root the value is skipped, as always.
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation of the window (its pager: frame/navigation.cpp, the description panel:
// frame/description_panel.cpp, placement: frame/placement.cpp)

TfmMain::TfmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("fmMain"));
    setMinimumSize(MinimumWindowSize());
    // The engine before the pages: the plug-ins page runs its plug-ins through it.
    MagicCleaner = CreateMagicCleaner(*this);
    buildPager();
    buildDescriptionPanel();
    buildFrameServices();
    buildTrayAndUpdates();
    buildShredding();
    buildOptions();
    FBrowserWatch = std::make_unique<TBrowserWatch>(*this);
}

TfmMain::~TfmMain() { FormDestroy(); }

void TfmMain::InitRoomMakerList(bool SkipFile) {
    const bool first = !FRoomMaker;
    if (first) FRoomMaker = std::make_unique<TRoomMakerFrame>(*this);
    FRoomMaker->InitRoomMakerList(SkipFile);
    if (first) FRoomMaker->ApplySettings(FSettings);
}

void TfmMain::SaveRoomMakerList() {
    if (FRoomMaker) FRoomMaker->SaveRoomMakerList();
}

// ---------------------------------------------------------------------------------------------
// Program start

void TfmMain::FormCreate(const QStringList& Arguments, const QString& ProgramFile) {
    // However the creation ends, the window exists afterwards as the program's main form.
    struct Created {
        bool& flag;
        ~Created() { flag = true; }
    } created{FFormCreated};
    SetProgramFile(ProgramFile);

    // 3. The operating system.
    FOS = GetOSInfo();
    Fb64BitSystem = FOS.x64;
    // 5.
    FbIsAdmin = vx::base::IsAdmin();

    // 6. Systems the program was made for: 7 to 10 and their servers up to 2012 R2.
    constexpr quint32 supportedOSs = 0x1FC000;
    if (FOS.Enum >= 32 || !(supportedOSs & (1u << FOS.Enum))) {
        TfmYesNoDlg dlg(this);
        dlg.ShowUserMessage(
            QStringLiteral("Fehler"),
            QStringLiteral("Vellumtrex Rirozere kann auf diesem Betriebssystem nicht ausgeführt "
                           "werden.<br><br>Möchten Sie im Internet nachsehen, ob eine Version von "
                           "Vellumtrex Rirozere für Ihr Betriebssystem verfügbar ist?"),
            tIconName::inError, dbYesNo, false);
        if (dlg.ShowModal() == mrYes) QDesktopServices::openUrl(QUrl(WebHomePage));
        FTerminating = true;
        return;
    }

    // 7.
    readBrandingFile(FFolders.ProgramFolder);
    FullCommandLine = QCoreApplication::arguments().join(QLatin1Char(' '));
    FbWeAreUSB = IsPortableCopy(programFile_);
    // 9.
    ApplyPortableRestrictions();
    // 13.
    FFolders.LanguageFolder = FFolders.ProgramFolder;
    // 14.
    aopRegistryCleaner->SetUserLevelMasks();
    aopHome->ResetSearchIndicator();
    ShowIdentity();
    // 15. Zones need a workstation system; a server edition switches the page off.
    if (FOS.Enum != osWin7 && FOS.Enum != osWin8 && FOS.Enum != osWin81 && FOS.Enum != osWin10)
        SetPageEnabled(pgSecureZones, false);
    // No restore points on the volumes, no question about them: the option has nothing to do.
    aopSettings->cbOverwriteSystemcheckpoints->setEnabled(FOS.volumeRestorePoints);
    if (!FOS.volumeRestorePoints)
        aopSettings->cbOverwriteSystemcheckpoints->setToolTip(QStringLiteral(
            "Dieses System legt keine Wiederherstellungspunkte auf seinen Laufwerken an; "
            "Freispeicher wird ohne Nachfrage bereinigt."));
    // 16.
    GotoPage(pgHome, true, true);
    aopSettings->pcSettings->setCurrentIndex(0);

    // 17. Only the first argument decides.
    const TStartSwitches switches = ParseStartSwitches(Arguments);
    FShowAtStart = switches.ShowWindow;
    FbDoShowZones = switches.DoShowZones;
    if (switches.HasElevAction) FElevationCommand = switches.ElevAction;

    // 18. An error here ends the creation at this step; the window keeps its defaults.
    try {
        if (!InitInstanceAndFiles()) {
            FTerminating = true;
            return;
        }
        // 19.
        if (FbFirstStart) writeDefaultScanSettings();
        // 20. Start state of the feature pages.
        for (TMainPage* page : pages_) page->InitStartState();
        aopRegistryCleaner->LoadLanguageStrings();
        aopRegistryCleaner->LoadShortcutDirList();
        InitRoomMakerList(false);
        aopRegistryCleaner->LoadStatistics();
        // 21.
        FInitialized = true;
        LoadSettings();
    } catch (const EUserDataFolderError& error) {
        ShowErrorBox(error.text());
        return;
    } catch (const EIniFileException& error) {
        ShowErrorBox(error.text());
        return;
    } catch (const std::exception& error) {
        ShowErrorBox(QString::fromLocal8Bit(error.what()));
        return;
    }

    // 23. The plug-in tree is built when it is first needed (page shown, a run).
    aopOnlineTraces->ApplyOperaFolder(aopOnlineTraces->GetOperaMainPath());
    aopOnlineTraces->AddFirefoxProfilesToOnlineTree();
    aopOnlineTraces->DetectGoogleChrome();
    aopOnlineTraces->ApplyOnlineProfile();
    BuildImportantPathes();

    // 24. The suite's programs reach this window through its program socket: its title, "to
    // front", "close" and the registered messages.
    if (ProgramPresence::instance()->Open()) {
        ProgramPresence* presence = ProgramPresence::instance();
        presence->Listen(SecureZonesEditMessage);
        connect(presence, &ProgramPresence::registeredMessage, this,
                [this](const QString& name, qint64, qint64) { AppMessageHook(name); });
        connect(presence, &ProgramPresence::toFrontRequested, this, [this](quint64 handle) {
            if (handle == windowHandle_()) RestoreMainWindow();
        });
        connect(presence, &ProgramPresence::closeRequested, this, [this](quint64 handle) {
            if (handle == windowHandle_()) close();
        });
        publishWindow();
        connect(this, &QWidget::windowTitleChanged, this, [this] { publishWindow(); });
    }

    FTray->Start(FbWeAreUSB);
    // 25. Tags again: the portable restrictions mark what they switch off.
    for (TMainPage* page : pages_) page->SetTag(0);
    ApplyPortableRestrictions();
    // 27.
    RefreshEraseMethodLabels();
    // 30.
    aopRegistryCleaner->LoadRegistryBackup(FFolders.UserDataFolder);

    // 32.
    if (FInitialized && FShowAtStart) {
        if (aopDiskAndPartition.IsBuilt()) aopDiskAndPartition->UpdateVolumePageOptions();
        if (!(windowState() & Qt::WindowMinimized)) show();
    }
}

void TfmMain::startTaskQueue() {
    createTaskQueue();
    FTaskQueueTimer = TTavoSimpleTimer::CreateEx(5000, [this](TTavoSimpleTimer*) {
        ProcessTaskQueue();
    });
    FTaskQueueTimer->SetEnabled(true);
}

void TfmMain::SetProgramFile(const QString& File) {
    programFile_ = File.isEmpty() ? QCoreApplication::applicationFilePath() : File;
    FFolders.ProgramFolder = IncludeTrailingBackslash(QFileInfo(programFile_).absolutePath());
}

void TfmMain::ShowErrorBox(const QString& Text) {
    qWarning("%s", qPrintable(Text));
    TfmYesNoDlg dlg(this);
    dlg.ShowUserMessage(QStringLiteral("Fehler"), EscapeHtmlText(Text), tIconName::inError, dbOK,
                        false);
    dlg.ShowModal();
}

void TfmMain::readBrandingFile(const QString& Folder) {
    FHomePageUrl = WebHomePage;
    FFeedbackUrl = WebFeedbackMail;
    FUpdateUrl = WebUpdateControlFile;
    FUpgradeUrl = WebNewVersionInfo;
    const QString file = Folder + QStringLiteral("company.ini");
    if (!QFileInfo(file).isFile()) return;
    TProfileIniFile ini(file);
    FHomePageUrl = ini.ReadString(QStringLiteral("Home"), QStringLiteral("homepage"), FHomePageUrl);
    FFeedbackUrl = ini.ReadString(QStringLiteral("Home"), QStringLiteral("feedback"), FFeedbackUrl);
    FUpdateUrl = ini.ReadString(QStringLiteral("Versions"), QStringLiteral("Update"), FUpdateUrl);
    FUpgradeUrl = ini.ReadString(QStringLiteral("Versions"), QStringLiteral("Upgrade"), FUpgradeUrl);
}

bool TfmMain::InitInstanceAndFiles() {
    // 1. Single instance: a second start hands over to the running one and ends.
    FMutex = vx::platform::NamedMutex::tryAcquire(MutexName.toStdString());
    if (!FMutex && vx::platform::namedMutexExists(MutexName.toStdString())) {
        TALMailSlot handOff;
        handOff.SetMailBox(MailSlotName);
        handOff.SendMessage(QStringLiteral("."), ToFrontText);
        FTerminating = true;
        return false;
    }

    // 2. The task queue: records arrive from the task programs and wait here.
    startTaskQueue();

    // 4.
    if (programFile_.isEmpty()) SetProgramFile(QString());

    // 5. Folders: portable beside the program, installed in the user's data folder.
    if (FbWeAreUSB) {
        FFolders.UserDataFolder = GetUserDataFolder(programFile_, PortableDataFolderName);
        FFolders.DataFolder = FFolders.ProgramFolder;
    } else {
        FFolders.UserDataFolder = GetUserDataFolder(programFile_, InstalledDataFolderName);
        FFolders.DataFolder = FFolders.UserDataFolder;
        registerInSuiteApplicationRegistry();
        // The task programs look for this program by its RootDir: a task of the first session
        // must find it, not only one after the program has ended once.
        writeRootDir();
    }

    // What saves killed on the way left in the data folders: stores saved rarely (the zone file,
    // the plug-in list, the task list) would keep theirs until their next save.
    for (const QString& folder : {FFolders.DataFolder, FFolders.UserDataFolder})
        vx::platform::removeSaveLeftoversIn(QFile::encodeName(folder).toStdString());

    // 6.
    FIniName = FFolders.DataFolder + QStringLiteral("Rirozere.ini");
    FRoomMakerFile = FFolders.DataFolder + QStringLiteral("Roommaker.lst");
    FZoneFileName = FFolders.DataFolder + QStringLiteral("VXWipezone.ini");
    FIgnoreFileName = FFolders.DataFolder + QStringLiteral("SecureFileWL.lst");
    FIgnoreAppName = FFolders.DataFolder + QStringLiteral("SecureAppWL.lst");
    FCategoryButtonStreamFile = FFolders.DataFolder + QStringLiteral("Category.dat");
    aopHome->SetCategoryButtonStreamFile(FCategoryButtonStreamFile);
    aopSettings->Hooks.CategoryFile = FCategoryButtonStreamFile;
    FiniFile = std::make_unique<TProfileIniFile>(FIniName);
    FbCancel = false;
    FbNoPreBoot = false;

    // 7.
    aopRegistryCleaner->LoadRegScanIgnoreList();
    aopHome->InitializeCategoryButtons();
    aopHome->LoadCategoryPanelStates();
    readStartFlags();

    // 9. Installed copy only; a zone file that cannot be read is ignored.
    if (!FbWeAreUSB && aopSecureZones.IsBuilt()) aopSecureZones->LoadZones(FZoneFileName);

    // 11. A font named beside the program; otherwise the desktop's font stays.
    const QString fontIni = FFolders.ProgramFolder + QStringLiteral("font.ini");
    if (QFileInfo(fontIni).isFile()) {
        TProfileIniFile ini(fontIni);
        QFont font = this->font();
        font.setFamily(ini.ReadString(QStringLiteral("Font"), QStringLiteral("name"),
                                      QStringLiteral("System")));
        setFont(font);
    }

    // 12.
    receiver = new TALMailSlot(this);
    receiver->SetMailBox(MailSlotName);
    receiver->OnNewMessage = [this](TALMailSlot* sender, const QString& computer,
                                    const QString& user, const QString& text) {
        receiverNewMessage(sender, computer, user, text);
    };
    receiver->SetActive(true);
    return true;
}

void TfmMain::readStartFlags() {
    // The write comes first: a file that cannot be written ends the start here.
    FiniFile->BeginUpdate();
    FiniFile->WriteDateTime(QStringLiteral("ACCESS"), QStringLiteral("Lastaccess"), Now());
    FiniFile->WriteBool(kAccess, QStringLiteral("Crash"), true);
    FiniFile->EndUpdate();
    FbFirstStart = !FiniFile->ValueExists(kAccess, QStringLiteral("First"));
    FbVersionFirstStart = !FbFirstStart && IsVersionFirstStart();
    FbNoPreBoot = FiniFile->ReadBool(QStringLiteral("Boot"), QStringLiteral("PreBoot"), false);
    FLastCheckedIfNewMainVersion =
        FiniFile->ReadDateTime(kAccess, QStringLiteral("LastCheck"), Now());
    FbDoNeverShowNewMainVersion = FiniFile->ReadBool(kAccess, QStringLiteral("ShowMain"), false);
    startFlagsRead_ = true;
}

bool TfmMain::IsVersionFirstStart() {
    FbVersionFirstStart =
        FiniFile ? FiniFile->ReadBool(QStringLiteral("General"),
                                      QStringLiteral(VX_FILE_VERSION), true)
                 : true;
    return FbVersionFirstStart;
}

void TfmMain::registerInSuiteApplicationRegistry() {
    // Written at every start of an installed copy; a refusal does not stop the start.
    try {
        if (!TVellumtrexRegisterer::RegisterVellumtrexApplication(ApplicationId, programFile_,
                                                                  MutexName, QString()))
            qWarning("The application list entry %s could not be written", qPrintable(ApplicationId));
    } catch (const std::exception& error) {
        qWarning("The application list entry %s could not be written: %s",
                 qPrintable(ApplicationId), error.what());
    }
}

void TfmMain::writeDefaultScanSettings() {
    if (!FiniFile) return;
    try {
        TRegistryCleanerPage::WriteCreateRestorePoint(true);
        FiniFile->BeginUpdate();
        if (!FiniFile->SectionExists(QStringLiteral("Custom Scan")))
            for (const char* key : kCustomScanKeys)
                FiniFile->WriteBool(QStringLiteral("Custom Scan"), QString::fromLatin1(key), true);
        if (!FiniFile->SectionExists(QStringLiteral("SCE0"))) {
            const QStringList folders = vx::regscan::GetDefaultShortcutDirs();
            for (int i = 0; i < folders.size(); ++i) {
                const QString section = QStringLiteral("SCE%1").arg(i);
                FiniFile->WriteString(section, QStringLiteral("name"), folders[i]);
                FiniFile->WriteBool(section, QStringLiteral("a"), true);
            }
        }
        FiniFile->EndUpdate();
    } catch (const std::exception& error) {
        // Written again at the next first start.
        qWarning("Default scan settings not written: %s", error.what());
    }
}

// ---------------------------------------------------------------------------------------------
// Show, private messages, keys

void TfmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TfmMain::SetWizardActive(bool Active) {
    FbWizardActive = Active;
    if (!Active && FSetupWizard && FSetupWizard->Active()) FSetupWizard->CloseSetupWizard();
    // A maximised window stays so: the wizard covers it as it stands, and it is still maximised
    // when the wizard ends.
    if (Active) {
        if (!isMaximized() && !isFullScreen()) setFixedSize(size());
    } else {
        setMinimumSize(MinimumWindowSize());
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        // The size the user had (or the first start's default) comes back.
        if (FSetupWizard && FSetupWizard->RestoreGeometry.isValid()) {
            if (!isMaximized() && !isFullScreen()) setGeometry(FSetupWizard->RestoreGeometry);
            FSetupWizard->RestoreGeometry = QRect();
        }
    }
}

void TfmMain::FormShow() {
    adaptToStyleIfNeeded();
    if (FbApplicationStarts) {
        FbApplicationStarts = false;
        QCoreApplication::postEvent(this, new QEvent(WmCheckElevationEvent));
        if (FbFirstStart || FbVersionFirstStart)
            QCoreApplication::postEvent(this, new QEvent(WmFirstStartNoticeEvent));
    }
}

bool TfmMain::event(QEvent* event) {
    if (event->type() == WmCheckElevationEvent) {
        WmCheckElevation();
        return true;
    }
    if (event->type() == WmFirstStartNoticeEvent) {
        WMFirstStartNotice();
        return true;
    }
    return QMainWindow::event(event);
}

bool TfmMain::AppMessageHook(const QString& Message) {
    if (Message != SecureZonesEditMessage) return false;
    if (!isVisible()) BringMainFormToFront();
    GotoPage(pgSecureZones, true, false);
    return true;
}

void TfmMain::publishWindow() {
    published_ = true;
    ProgramPresence::instance()->PublishWindow(windowHandle_(), windowTitle());
}

void TfmMain::BuildImportantPathes() {
    if (!FImportantPathes.isEmpty()) return;
    TTavoDirectories dirs;
    const QStringList folders = {
        dirs.WindowsDirectory(),
        dirs.SystemDirectory(),
        dirs.ApplicationData(),
        dirs.LocalAppdata(),
        dirs.GetUserFolder(TTavoDirectories::ufLocalSettings),
        dirs.GetUserFolder(TTavoDirectories::ufPrograms),
        dirs.ProgramFiles(),
        dirs.GetUserFolder(TTavoDirectories::ufStartMenu),
        dirs.GetUserFolder(TTavoDirectories::ufStartup),
        dirs.GetCommonFolder(TTavoDirectories::cfCommonAppData),
        dirs.GetCommonFolder(TTavoDirectories::cfCommonPrograms),
        dirs.GetCommonFolder(TTavoDirectories::cfCommonStartup),
        dirs.GetAllUsersFolder(TTavoDirectories::cfCommonAppData),
        dirs.GetAllUsersFolder(TTavoDirectories::cfCommonPrograms),
        dirs.GetAllUsersFolder(TTavoDirectories::cfCommonStartup),
    };
    // Folders without a counterpart here have no path and protect nothing; "/" (an install
    // prefix of "/", a home of "/") would make every file a protected one.
    for (const QString& folder : folders)
        if (!folder.isEmpty() && QDir::cleanPath(folder) != QLatin1String("/"))
            FImportantPathes << folder;
}

void TfmMain::closeEvent(QCloseEvent* event) {
    // Closing the main window ends the program, also while other windows (message boxes of a
    // hidden start) are open; the end itself runs when the window is destroyed.
    event->accept();
    QCoreApplication::quit();
}

// ---------------------------------------------------------------------------------------------
// Settings

TSettingsContext TfmMain::settingsContext() const {
    TSettingsContext context;
    context.Portable = FbWeAreUSB;
    context.IsAdmin = FbIsAdmin;
    context.HotKeyActionCount =
        int(HotKeyActionItems(aopMain_noTheming->isTabVisible(pgSecureZones)).size());
    context.UserDataFolder = FFolders.UserDataFolder;
    return context;
}

void TfmMain::LoadSettings() {
    FIniReadReached = true;
    if (!FiniFile) return;
    FSettings.Load(*FiniFile, settingsContext(), Now());
    SetActiveStyle(FSettings.Style);
    FRookie = FSettings.Rookie;
    FLastCheckedIfNewMainVersion = FSettings.LastCheck;
    FbDoNeverShowNewMainVersion = FSettings.ShowMain;
    for (TMainPage* page : pages_) page->ApplySettings(FSettings);
    // The space maker came to be before the file was read: its tab, switch, mode and timer take
    // the stored values only now.
    if (FRoomMaker) FRoomMaker->ApplySettings(FSettings);
    ApplyCleaningSettings(*this);
    TRegistryCleanerPage::WriteCreateRestorePoint(FSettings.CreateRP);
    // The quarantine viewer clears old sessions when an age is set.
    const QString quarantine = FFolders.ProgramFolder + QStringLiteral("Quarantine");
    if (FSettings.CleanQuarantine != 0 && QFileInfo(quarantine).isExecutable())
        QProcess::startDetached(quarantine, {QStringLiteral("/s")});
    ShowPageCaptions(FSettings.ToolbarCaptionsVisible);
    SetShredderStyle(sstyleW10ClearDay);  // the show derives it from the style's name
    applyWindowPlacement();
    FIniFileReaded = true;
    SwitchOnlineWatcher(FSettings.AutoOnlineWatch);
}

void TfmMain::SaveSettings() {
    if (FRoomMaker) FRoomMaker->CollectSettings(FSettings);
    FSettings.Style = FActiveStyle;
    FSettings.Rookie = std::min(FRookie, 10);
    FSettings.LastCheck = FLastCheckedIfNewMainVersion;
    FSettings.ShowMain = FbDoNeverShowNewMainVersion;
    FSettings.ToolbarCaptionsVisible = FShowCaptions;
    // The same rectangle the placement restores: the client area, without the frame.
    const QRect restored = RestoredGeometry(*this);
    FSettings.MainW = restored.width();
    FSettings.MainH = restored.height();
    FSettings.Left = restored.x();
    FSettings.Top = restored.y();
    FSettings.State = isMaximized() ? 2 : 0;
    for (TMainPage* page : pages_) page->CollectSettings(FSettings);
    if (FiniFile) {
        FSettings.Save(*FiniFile, settingsContext());
        ++FSaveCount;
        TRegistryCleanerPage::WriteCreateRestorePoint(FSettings.CreateRP);
    }
    writeRegistryMarks();
}

void TfmMain::writeRootDir() {
    writeRegistryString(HKEY_CURRENT_USER, kQuillmarkKey, QStringLiteral("RootDir"), FFolders.ProgramFolder);
    writeRegistryString(HKEY_LOCAL_MACHINE, kQuillmarkKey, QStringLiteral("RootDir"), FFolders.ProgramFolder);
}

void TfmMain::writeRegistryMarks() {
    // How the companion programs find the main program. A portable copy leaves them alone:
    // installed companions would otherwise start the main program from a removable drive.
    if (FbWeAreUSB) return;
    writeRootDir();

    // The zone monitor at logon: an autostart entry of the desktop.
    if (FSettings.AutoSecureZone)
        WriteLogonEntry({ZoneMonitorLogonName, QStringLiteral("Vellumtrex Wipezone"),
                         FFolders.ProgramFolder + QStringLiteral("VXWipezone"), {}});
    else
        RemoveLogonEntry(ZoneMonitorLogonName);
}

// ---------------------------------------------------------------------------------------------
// The end

void TfmMain::StopTimersAndWait() {
    if (FTaskQueueTimer) FTaskQueueTimer->SetEnabled(false);
    if (FTray) FTray->Stop();
    if (FUpdates) FUpdates->Stop();
    // The running wipe, every cancel flag, the pages' timers, then the space maker's workers
    // (frame/shredding.cpp).
    waitForBackgroundWork();
}

void TfmMain::WMQueryEndSession() {
    StopTimersAndWait();
    DeInitialize();
}

void TfmMain::FormDestroy() {
    SetExceptionHandler(nullptr);
    StopTimersAndWait();
    DeInitialize();
    if (published_) ProgramPresence::instance()->WithdrawWindow(windowHandle_());
    FMutex.reset();
}

template <typename Fn>
void TfmMain::deInitStep(const char* what, Fn&& fn) {
    // One step that fails does not keep the others from saving.
    try {
        fn();
    } catch (const EIniFileException& error) {
        FDeInitErrors << QStringLiteral("%1: %2").arg(QLatin1String(what), error.text());
    } catch (const std::exception& error) {
        FDeInitErrors << QStringLiteral("%1: %2").arg(QLatin1String(what),
                                                       QString::fromLocal8Bit(error.what()));
    }
}

void TfmMain::DeInitialize() {
    if (FAlreadyDeinitialized) return;
    FAlreadyDeinitialized = true;

    if (FInitialized) {
        deInitStep("Suchläufe anhalten", [this] {
            // A search page never built has nothing running.
            if (aopDuplicateFinder.IsBuilt()) {
                aopDuplicateFinder->Stop();
                for (int i = 0; i < 4 && aopDuplicateFinder->Comparing(); ++i)
                    QCoreApplication::processEvents();
            }
            if (aopADSScanner.IsBuilt()) {
                aopADSScanner->Stop();
                for (int i = 0; i < 4 && aopADSScanner->Scanning(); ++i)
                    QCoreApplication::processEvents();
            }
        });
        deInitStep("Listen der Systemfehlersuche", [this] {
            if (aopRegistryCleaner->FShortCutChanged) aopRegistryCleaner->SaveShortcutDirList();
            if (aopRegistryCleaner->FRegScanIgnoreListChanged)
                aopRegistryCleaner->SaveRegScanIgnoreList(true);
        });
        deInitStep("Kategorien der Startseite", [this] {
            aopHome->SaveCategoryButtons();
            aopHome->SaveCategoryPanelStates();
        });
        deInitStep("Baumzustände", [this] {
            // The selection goes to PluginStatus.plg; a loaded profile stays as it was saved.
            aopPlugins->SaveExitState();
            aopOnlineTraces->SaveExitState(FFolders.UserDataFolder);
        });
        deInitStep("Listen der Suchläufe", [this] {
            if (aopDuplicateFinder.IsBuilt()) aopDuplicateFinder->FreeDuplicateFinderLists();
            if (aopADSScanner.IsBuilt()) aopADSScanner->FreeStreamScannerLists();
        });
        deInitStep("Registrierungssicherung", [this] {
            if (!aopRegistryCleaner->RegistryBackupDocument().isEmpty() &&
                !aopRegistryCleaner->SaveRegistryBackup(FFolders.UserDataFolder))
                throw std::runtime_error("RegBackup.xml konnte nicht geschrieben werden");
        });
    }

    if (FiniFile) {
        deInitStep("Startkennzeichen", [this] {
            FiniFile->BeginUpdate();
            FiniFile->WriteBool(kAccess, QStringLiteral("First"), false);
            // Written back only when it was read: a start that failed before would otherwise
            // replace the stored value with its unread default.
            if (startFlagsRead_)
                FiniFile->WriteBool(QStringLiteral("Boot"), QStringLiteral("PreBoot"), FbNoPreBoot);
            // An orderly end, also when the settings below are not written.
            FiniFile->WriteBool(kAccess, QStringLiteral("Crash"), false);
            FiniFile->EndUpdate();
        });
        // Settings that were never read are not written: the defaults of the window would
        // replace what the user saved.
        if (FIniFileReaded) {
            deInitStep("Statistik", [this] { aopRegistryCleaner->SaveStatistics(); });
            deInitStep("Einstellungen", [this] { SaveSettings(); });
            deInitStep("Platzschaffer", [this] { SaveRoomMakerList(); });
        }
        FiniFile.reset();
    }

    FTaskQueueTimer.reset();
    destroyTaskQueue();
    FTaskQueue.Clear();  // waiting records are dropped unexecuted
    for (const QString& error : std::as_const(FDeInitErrors))
        qWarning("Beim Beenden nicht gespeichert: %s", qPrintable(error));
}

}  // namespace vx::app
