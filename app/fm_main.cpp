#include "app/fm_main.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QStyle>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>

#include <cstring>

#include "app/pages/ads_scanner_page.h"
#include "app/pages/directories_page.h"
#include "app/pages/disk_and_partition_page.h"
#include "app/pages/duplicate_finder_page.h"
#include "app/pages/explorer_page.h"
#include "app/pages/home_page.h"
#include "app/pages/logbook_page.h"
#include "app/pages/mobile_usage_page.h"
#include "app/pages/online_traces_page.h"
#include "app/pages/plugins_page.h"
#include "app/pages/registry_cleaner_page.h"
#include "app/pages/secure_zones_page.h"
#include "app/pages/settings_page.h"
#include "app/pages/task_planer_page.h"
#include "app/pages/treesize_page.h"
#include "app/execute_file.h"
#include "app/start_switches.h"
#include "app/users_folder.h"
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

// Captions of the overwrite methods, in the order the method name is looked for.
QString methodCaption(TEraseMethod method) {
    switch (method) {
        case TEraseMethod::DoD: return QStringLiteral("DOD 5220.22-M (E) )(*)");
        case TEraseMethod::CryptoRandom: return QStringLiteral("kryptografische Zufallsdaten");
        case TEraseMethod::CryptoRandomPlus:
            return QStringLiteral("kryptografische Zufallsdaten PLUS");
        case TEraseMethod::Gutmann:
            return QStringLiteral("Peter Gutman (gilt nicht für Sichere Zonen)");
        case TEraseMethod::ECE: return QStringLiteral("DOD 5220.22-M (ECE) (*)");
        case TEraseMethod::VSITR: return QStringLiteral("ehemaliger Deutscher Standard, VSITR (*)");
        case TEraseMethod::BSI2011VS: return QStringLiteral("BSI-2011-VS (modifiziert)");
    }
    return QStringLiteral("unknown");
}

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
// Creation of the window and its pager

TfmMain::TfmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("fmMain"));
    setMinimumSize(800, 640);
    buildPager();
    buildDescriptionPanel();
}

TfmMain::~TfmMain() { FormDestroy(); }

void TfmMain::buildPager() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    aopMain_noTheming = new QTabWidget(central);
    aopMain_noTheming->setObjectName(QStringLiteral("aopMain_noTheming"));
    aopMain_noTheming->setUsesScrollButtons(true);
    layout->addWidget(aopMain_noTheming, 1);
    hlblIdentifiedSystem = new QLabel(central);
    hlblIdentifiedSystem->setObjectName(QStringLiteral("hlblIdentifiedSystem"));
    hlblIdentifiedSystem->setTextFormat(Qt::RichText);
    hlblIdentifiedSystem->setWordWrap(true);
    hlblIdentifiedSystem->setContentsMargins(10, 2, 10, 2);
    layout->addWidget(hlblIdentifiedSystem);
    setCentralWidget(central);

    aopHome = new THomePage(*this);
    aopExplorer = new TExplorerPage(*this);
    aopOnlineTraces = new TOnlineTracesPage(*this);
    aopRegistryCleaner = new TRegistryCleanerPage(*this);
    aopPlugins = new TPluginsPage(*this);
    aopDiskAndPartition = new TDiskAndPartitionPage(*this);
    aopDirectories = new TDirectoriesPage(*this);
    aopDuplicateFinder = new TDuplicateFinderPage(*this);
    aopTreesize = new TTreesizePage(*this);
    aopADSScanner = new TADSScannerPage(*this);
    aopSecureZones = new TSecureZonesPage(*this);
    aopMobileUsage = new TMobileUsagePage(*this);
    aopTaskPlaner = new TTaskPlanerPage(*this);
    aopLogbook = new TLogbookPage(*this);
    aopSettings = new TSettingsPage(*this);
    pages_ = {aopHome,        aopExplorer,   aopOnlineTraces,   aopRegistryCleaner,
              aopPlugins,     aopDiskAndPartition, aopDirectories, aopDuplicateFinder,
              aopTreesize,    aopADSScanner, aopSecureZones,    aopMobileUsage,
              aopTaskPlaner,  aopLogbook,    aopSettings};

    for (int i = 0; i < PageCount; ++i) {
        const TPageInfo& info = PageTable()[size_t(i)];
        FCaptionHolder << QString::fromUtf8(info.Caption);
        FDescriptionHolder << QString::fromUtf8(info.Hint);
        FCategoryManagers[size_t(i)] = {info.Level, info.HasPanel};
        aopMain_noTheming->addTab(pages_[size_t(i)], FCaptionHolder.last());
        aopMain_noTheming->setTabToolTip(i, FDescriptionHolder.last());
        aopMain_noTheming->setTabVisible(i, info.TabVisible);
        pages_[size_t(i)]->installEventFilter(this);
    }

    // The pager's two buttons: the page menu and the settings page.
    auto* corner = new QWidget(aopMain_noTheming);
    auto* cornerLayout = new QHBoxLayout(corner);
    cornerLayout->setContentsMargins(0, 0, 0, 0);
    auto* pageList = new QToolButton(corner);
    pageList->setObjectName(QStringLiteral("btnPageList"));
    pageList->setText(QStringLiteral("⚙"));
    pageList->setToolTip(QStringLiteral("Einstellungen"));
    auto* menuButton = new QToolButton(corner);
    menuButton->setObjectName(QStringLiteral("btnPageMenu"));
    menuButton->setText(QStringLiteral("☰"));
    menuButton->setToolTip(QStringLiteral("Menü öffnen"));
    cornerLayout->addWidget(pageList);
    cornerLayout->addWidget(menuButton);
    aopMain_noTheming->setCornerWidget(corner, Qt::TopRightCorner);
    connect(pageList, &QToolButton::clicked, this, [this] { aopMain_noThemingPageListClick(); });
    connect(menuButton, &QToolButton::clicked, this, [this] {
        if (!FbIsBusy) ShowCategoriesMenu();
    });

    pmCategories = new QMenu(this);
    pmCategories->setObjectName(QStringLiteral("pmCategories"));

    aopMain_noTheming->tabBar()->installEventFilter(this);
    aopMain_noTheming->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(aopMain_noTheming->tabBar(), &QTabBar::customContextMenuRequested, this, [this] {
        if (!FbIsBusy) ShowCategoriesMenu();
    });
    connect(aopMain_noTheming, &QTabWidget::currentChanged, this, &TfmMain::onCurrentChanged);
    connect(aopLogbook, &TLogbookPage::gotoBackClicked, this, &TfmMain::lblGotoClick);

    for (const TGotoAction& entry : GotoActions()) {
        auto* action = new QAction(QString::fromUtf8(entry.Caption), this);
        action->setObjectName(QString::fromLatin1(entry.Name));
        action->setEnabled(entry.EnabledAtDesign);
        connect(action, &QAction::triggered, this,
                [this, page = entry.Page] { GotoPage(page, false, false); });
        addAction(action);
    }
    auto* help = new QAction(QStringLiteral("actHelp"), this);
    help->setObjectName(QStringLiteral("Action1"));
    help->setShortcut(Qt::Key_F1);
    connect(help, &QAction::triggered, this, &TfmMain::ShowContextHelp);
    addAction(help);
}

QAction* TfmMain::Action(const QString& Name) const {
    for (QAction* action : actions())
        if (action->objectName() == Name) return action;
    return nullptr;
}

void TfmMain::buildDescriptionPanel() {
    pnlDescriptionMain = new QFrame(this);
    pnlDescriptionMain->setObjectName(QStringLiteral("pnlDescriptionMain"));
    pnlDescriptionMain->setFrameShape(QFrame::StyledPanel);
    pnlDescriptionMain->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(pnlDescriptionMain);
    auto* header = new QHBoxLayout;
    imgDescription = new QLabel(pnlDescriptionMain);
    imgDescription->setObjectName(QStringLiteral("imgDescription"));
    lblDescriptionTitle = new QLabel(pnlDescriptionMain);
    lblDescriptionTitle->setObjectName(QStringLiteral("lblDescriptionTitle"));
    QFont titleFont = lblDescriptionTitle->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    lblDescriptionTitle->setFont(titleFont);
    cbDescriptionDoNotShow =
        new QCheckBox(QStringLiteral("Diesen Hinweis nicht mehr anzeigen"), pnlDescriptionMain);
    cbDescriptionDoNotShow->setObjectName(QStringLiteral("cbDescriptionDoNotShow"));
    header->addWidget(imgDescription);
    header->addWidget(lblDescriptionTitle, 1);
    header->addWidget(cbDescriptionDoNotShow);
    layout->addLayout(header);
    hstDescriptionText = new QLabel(pnlDescriptionMain);
    hstDescriptionText->setObjectName(QStringLiteral("hstDescriptionText"));
    hstDescriptionText->setTextFormat(Qt::RichText);
    hstDescriptionText->setWordWrap(true);
    hstDescriptionText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(hstDescriptionText, 1);
    auto* buttons = new QHBoxLayout;
    btnCloseDescription = new QPushButton(QStringLiteral("OK"), pnlDescriptionMain);
    btnCloseDescription->setObjectName(QStringLiteral("btnCloseDescription"));
    buttons->addStretch(1);
    buttons->addWidget(btnCloseDescription);
    layout->addLayout(buttons);
    pnlDescriptionMain->hide();
    connect(btnCloseDescription, &QPushButton::clicked, this, &TfmMain::btnCloseDescription_Click);
    connect(hstDescriptionText, &QLabel::linkActivated, this,
            &TfmMain::hstDescriptionTextAnchorClick);
}

TMainPage* TfmMain::Page(int PageIndex) const {
    if (PageIndex < 0 || PageIndex >= PageCount) return nullptr;
    return pages_[size_t(PageIndex)];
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
    readBrandingFile(ProgramFolder);
    FullCommandLine = QCoreApplication::arguments().join(QLatin1Char(' '));
    FbWeAreUSB = IsPortableCopy(programFile_);
    // 9.
    ApplyPortableRestrictions();
    // 13.
    LanguageFolder = ProgramFolder;
    // 14.
    aopRegistryCleaner->SetUserLevelMasks();
    aopHome->ResetSearchIndicator();
    ShowIdentity();
    // 15. Zones need a workstation system; a server edition switches the page off.
    if (FOS.Enum != osWin7 && FOS.Enum != osWin8 && FOS.Enum != osWin81 && FOS.Enum != osWin10)
        SetPageEnabled(pgSecureZones, false);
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
        aopTreesize->InitDriveUsageChart();
        aopDuplicateFinder->LoadDuplicateFinderGroups();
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

    // 23.
    aopPlugins->LoadPlugins();
    aopOnlineTraces->ApplyOperaFolder(aopOnlineTraces->GetOperaMainPath());
    aopOnlineTraces->AddFirefoxProfilesToOnlineTree();
    aopOnlineTraces->DetectGoogleChrome();
    aopOnlineTraces->ApplyOnlineProfile();
    BuildImportantPathes();
    aopDiskAndPartition->RefreshDriveList(0);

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

    // 25. Tags again: the portable restrictions mark what they switch off.
    for (TMainPage* page : pages_) page->SetTag(0);
    ApplyPortableRestrictions();
    // 27.
    RefreshEraseMethodLabels();
    // 30.
    aopRegistryCleaner->LoadRegistryBackup(UserDataFolder);

    // 32.
    if (FInitialized && FShowAtStart) {
        aopDiskAndPartition->UpdateVolumePageOptions();
        if (!(windowState() & Qt::WindowMinimized)) show();
    }
}

void TfmMain::SetProgramFile(const QString& File) {
    programFile_ = File.isEmpty() ? QCoreApplication::applicationFilePath() : File;
    ProgramFolder = IncludeTrailingBackslash(QFileInfo(programFile_).absolutePath());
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
    createTaskQueue();
    FTaskQueueTimer = TTavoSimpleTimer::CreateEx(5000, [this](TTavoSimpleTimer*) {
        ProcessTaskQueue();
    });
    FTaskQueueTimer->SetEnabled(true);

    // 4.
    if (programFile_.isEmpty()) SetProgramFile(QString());

    // 5. Folders: portable beside the program, installed in the user's data folder.
    if (FbWeAreUSB) {
        UserDataFolder = GetUserDataFolder(programFile_, PortableDataFolderName);
        DataFolder = ProgramFolder;
    } else {
        UserDataFolder = GetUserDataFolder(programFile_, InstalledDataFolderName);
        DataFolder = UserDataFolder;
        registerInSuiteApplicationRegistry();
    }

    // 6.
    FIniName = DataFolder + QStringLiteral("Rirozere.ini");
    FRoomMakerFile = DataFolder + QStringLiteral("Roommaker.lst");
    FZoneFileName = DataFolder + QStringLiteral("VXWipezone.ini");
    FIgnoreFileName = DataFolder + QStringLiteral("SecureFileWL.lst");
    FIgnoreAppName = DataFolder + QStringLiteral("SecureAppWL.lst");
    FCategoryButtonStreamFile = DataFolder + QStringLiteral("Category.dat");
    FiniFile = std::make_unique<TProfileIniFile>(FIniName);
    FbCancel = false;
    FbNoPreBoot = false;

    // 7.
    aopRegistryCleaner->LoadRegScanIgnoreList();
    aopHome->InitializeCategoryButtons();
    aopHome->LoadCategoryPanelStates();
    readStartFlags();

    // 9. Installed copy only; a zone file that cannot be read is ignored.
    if (!FbWeAreUSB) aopSecureZones->LoadZones(FZoneFileName);

    // 11. A font named beside the program; otherwise the desktop's font stays.
    const QString fontIni = ProgramFolder + QStringLiteral("font.ini");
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
            const QStringList folders = GetDefaultShortcutDirs();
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

QStringList TfmMain::GetDefaultShortcutDirs() {
    QStringList result;
    const struct {
        HKEY root;
        const char* key;
        const char* names[3];
    } sources[] = {
        {HKEY_CURRENT_USER, "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
         {"Desktop", "Start Menu", "Recent"}},
        {HKEY_LOCAL_MACHINE, "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
         {"Common Desktop", "Common Start Menu", "Common Documents"}},
    };
    for (const auto& source : sources) {
        try {
            TRegistry reg(KEY_READ);
            reg.SetRootKey(source.root);
            // A key that cannot be opened ends the list here.
            if (!reg.OpenKeyReadOnly(QString::fromLatin1(source.key))) return result;
            for (const char* name : source.names) {
                const QString value = reg.ReadString(QString::fromLatin1(name));
                if (!value.isEmpty()) result << value;
            }
        } catch (const std::exception&) {
            return result;
        }
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Task queue (its records are executed by the task tick, which comes with the task execution)

void TfmMain::taskQueueCallback(const char*, const void* message, uint32_t messageLength, void*,
                                uint32_t, const vx::platform::IpcPeer& sender, void* context) {
    auto* self = static_cast<TfmMain*>(context);
    if (messageLength != sizeof(TShredderTask)) return;
    TShredderTask task;
    std::memcpy(&task, message, sizeof task);
    {
        std::lock_guard<std::mutex> lock(self->FTaskQueueLock);
        self->FTaskQueue.push_back(task);
    }
    qInfo("Aufgabe empfangen (Prozess %d): %s", int(sender.pid),
          qPrintable(task.KommandoText().left(200)));
}

void TfmMain::createTaskQueue() {
    vx::platform::IpcQueueOptions options;
    options.maxThreads = 16;
    options.requestSize = sizeof(TShredderTask);
    FTaskQueueChanelInitialized = vx::platform::createIpcQueue(
        TaskQueueName.toStdString(), &TfmMain::taskQueueCallback, this, options);
    if (!FTaskQueueChanelInitialized)
        qWarning("Die Aufgabenwarteschlange %s konnte nicht angelegt werden",
                 qPrintable(TaskQueueName));
}

void TfmMain::destroyTaskQueue() {
    if (FTaskQueueChanelInitialized) {
        vx::platform::destroyIpcQueue(TaskQueueName.toStdString());
        FTaskQueueChanelInitialized = false;
    }
}

void TfmMain::ProcessTaskQueue() {
    // The records wait until the task execution takes them.
}

std::size_t TfmMain::WaitingTaskCount() {
    std::lock_guard<std::mutex> lock(FTaskQueueLock);
    return FTaskQueue.size();
}

// ---------------------------------------------------------------------------------------------
// The hand-over of a second start

void TfmMain::receiverNewMessage(TALMailSlot*, const QString& Computer, const QString& UserName,
                                 const QString& Text) {
    if (!receiver || Computer != receiver->Computer() || UserName != receiver->UserName()) return;
    const QString text = Text.left(Text.size() - 2);
    if (text.startsWith(ToFrontText)) RestoreMainWindow();
}

void TfmMain::RestoreMainWindow() {
    ++FToFrontCount;
    if (isVisible()) {
        if (isMinimized()) showNormal();
    } else {
        BringMainFormToFront();
    }
    SetStayOnTop(true);
    SetStayOnTop(false);
}

void TfmMain::BringMainFormToFront() {
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

bool TfmMain::SetStayOnTop(bool OnTop) {
    // Lifting is all that is needed: the window comes above the others without staying there.
    if (OnTop) {
        raise();
        activateWindow();
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Show, private messages, keys

void TfmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

bool TfmMain::StyleNameToShredderStyle(const QString& Name, TShredderStyle& Style) {
    if (Name == QLatin1String("Windows10 Dark") || Name == QLatin1String("Aqua Graphite") ||
        Name == QLatin1String("Windows10 BlackPearl") || Name == QLatin1String("Windows10 Blue Whale"))
        Style = sstyleW10Dark;
    else if (Name == QLatin1String("Auric"))
        Style = sstyleAuric;
    else if (Name == QLatin1String("Windows10 Blue"))
        Style = sstyleW10Blue;
    else if (Name == QLatin1String("Windows10 Clear Day") || Name == QLatin1String("Coral"))
        Style = sstyleW10ClearDay;
    else
        return false;
    return true;
}

void TfmMain::SetWizardActive(bool Active) {
    FbWizardActive = Active;
    if (Active) {
        setFixedSize(size());
    } else {
        setMinimumSize(800, 640);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

void TfmMain::FormShow() {
    if (FNeedsThirdPartyAdaption) {
        StyleNameToShredderStyle(vx::ui::TStyleManager::ActiveStyleName(), ShredderStyle);
        vx::ui::TThemeAdaptor::AdaptFormToCurrentTheme(this);
        FNeedsThirdPartyAdaption = false;
    }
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

void TfmMain::WmCheckElevation() {
    ++FCheckElevationCount;
    if (!FElevationCommand.isEmpty()) {
        const QString& action = FElevationCommand;
        if (action == ElevActionRegistryClean) {
            GotoPage(pgRegistryCleaner, true, false);
        } else if (action == ElevActionRegistryQuarantine) {
            aopSettings->SelectTab(QStringLiteral("tsRegScanQuarantine"));
            GotoPage(pgSettings, false, false);
        } else if (action == ElevActionDrives) {
            GotoPage(pgDiskAndPartition, false, false);
        } else if (action == ElevActionCPI) {
            GotoPage(pgPlugins, false, false);
        } else if (action == ElevActionRWT) {
            aopSettings->SelectTab(QStringLiteral("tsGeneral"));
            GotoPage(pgSettings, false, false);
        }
        // "upd", "tsq", "OPF", "RCM" and the clicks after the page changes above are the
        // actions of the features that need them.
    } else if (FbDoShowZones) {
        GotoPage(pgSecureZones, true, false);
    }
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
    // Folders without a counterpart here have no path and protect nothing.
    for (const QString& folder : folders)
        if (!folder.isEmpty()) FImportantPathes << folder;
}

void TfmMain::WMFirstStartNotice() {
    // The setup wizard and the new-version notice decide here (with the setup wizard).
}

void TfmMain::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        FormKeyDown(Qt::Key_Escape);
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TfmMain::FormKeyDown(int Key) {
    if (Key == Qt::Key_Escape && !FbIsBusy) GotoPage(FLastActivePanelIndex, false, false);
}

void TfmMain::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::BackButton) {
        WMAppCommand(0x8001);
        return;
    }
    if (event->button() == Qt::ForwardButton) {
        WMAppCommand(0x8002);
        return;
    }
    QMainWindow::mousePressEvent(event);
}

void TfmMain::WMAppCommand(int Command) {
    if (ActivePageIndex() != pgTreesize) return;
    if (Command == 0x8001) aopTreesize->MoveTreeSelection(-1);
    if (Command == 0x8002) aopTreesize->MoveTreeSelection(1);
}

void TfmMain::resizeEvent(QResizeEvent* event) { QMainWindow::resizeEvent(event); }

void TfmMain::closeEvent(QCloseEvent* event) {
    // Closing the main window ends the program, also while other windows (message boxes of a
    // hidden start) are open; the end itself runs when the window is destroyed.
    event->accept();
    QCoreApplication::quit();
}

bool TfmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == aopMain_noTheming->tabBar() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            const int target = aopMain_noTheming->tabBar()->tabAt(mouse->position().toPoint());
            if (target >= 0 && target != ActivePageIndex()) {
                // Barred pages have a disabled tab, which the tab bar ignores; the changing
                // rules still tell the user why. A tab that is merely disabled stays silent.
                if ((Page(target)->Tag() == 2 || FbIsBusy) &&
                    !aopMain_noThemingChanging(ActivePageIndex(), target))
                    return true;
                if (!PageEnabled(target)) return true;
            }
        }
    }
    if (event->type() == QEvent::Resize && pnlDescriptionMain->parentWidget() == watched &&
        pnlDescriptionMain->isVisible())
        pnlDescriptionMain->setGeometry(static_cast<QWidget*>(watched)->rect());
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Navigation

int TfmMain::ActivePageIndex() const { return aopMain_noTheming->currentIndex(); }

bool TfmMain::PageEnabled(int PageIndex) const {
    return PageIndex >= 0 && PageIndex < PageCount && aopMain_noTheming->isTabEnabled(PageIndex);
}

void TfmMain::GotoPage(int PageIndex, bool SkipEnterAction, bool SkipLeaveProcessing) {
    if (FFormCreated && !isVisible()) BringMainFormToFront();
    if (PageIndex < 0 || PageIndex >= PageCount || PageIndex == ActivePageIndex() ||
        !PageEnabled(PageIndex))
        return;
    if (!SkipLeaveProcessing && PageIndex != FLastActivePanelIndex) PreparePageChange(PageIndex);
    // The changing rules record the page that is left (and may refuse, while busy).
    if (!aopMain_noThemingChanging(ActivePageIndex(), PageIndex)) return;
    setActivePage(PageIndex, SkipEnterAction);
    if (!SkipEnterAction) ShowPageDescription(PageIndex);
}

void TfmMain::setActivePage(int PageIndex, bool SkipEnterAction) {
    changeVetted_ = true;
    skipEnterActionOnChange_ = SkipEnterAction;
    aopMain_noTheming->setCurrentIndex(PageIndex);
    changeVetted_ = false;
    skipEnterActionOnChange_ = false;
}

void TfmMain::onCurrentChanged(int index) {
    if (revertingChange_) return;
    keepTabsInPlace();
    const int from = currentPage_;
    if (!changeVetted_ && !aopMain_noThemingChanging(from, index)) {
        revertingChange_ = true;
        aopMain_noTheming->setCurrentIndex(from);
        revertingChange_ = false;
        keepTabsInPlace();
        return;
    }
    currentPage_ = index;
    aopMain_noThemingChange(index);
}

void TfmMain::keepTabsInPlace() {
    // With hidden tabs (task planner, settings) the tab bar of this Qt scrolls the wrong way when
    // a tab near the start becomes current: the first tab then starts right of its place and the
    // bar shows little more than the current tab at its end. Showing and hiding a hidden tab that
    // is not current lays the bar out afresh from its start, where such a tab is in view.
    QTabBar* bar = aopMain_noTheming->tabBar();
    if (bar->count() == 0 || bar->tabRect(0).left() <= 0) return;
    const int hidden = ActivePageIndex() == pgSettings ? pgTaskPlaner : pgSettings;
    if (aopMain_noTheming->isTabVisible(hidden)) return;
    aopMain_noTheming->setTabVisible(hidden, true);
    aopMain_noTheming->setTabVisible(hidden, false);
}

bool TfmMain::aopMain_noThemingChanging(int FromPage, int ToPage) {
    const bool allow = !FbIsBusy || FbAniCalls;
    if (!allow) return false;
    TMainPage* target = Page(ToPage);
    if (target && target->Tag() == 2) {
        if (ToPage == pgMobileUsage && !IsPortable())
            ShowInfoMessage(QStringLiteral(
                "Die Daten, die zum Erstellen einer mobilen Version nötig sind, wurden entfernt! "
                "Sie müssen Vellumtrex Rirozere <b>neu installieren</b>!"));
        else
            ShowInfoMessage(QStringLiteral("Diese Funktion ist in der Portable Version nicht verfügbar"),
                            0);
        return false;
    }
    if (FInitialized) SetLastActivePanelIndex(FromPage);
    return true;
}

// Steps 1 to 4 of the page-change processing; false when the scanner page ended it early.
bool TfmMain::pageChangeProcessing(int NewPage) {
    aopLogbook->lblGoto->hide();
    if (aopRegistryCleaner->FRegScanIgnoreListChanged)
        aopRegistryCleaner->SaveRegScanIgnoreList(false);
    if (aopRegistryCleaner->FShortCutChanged) aopRegistryCleaner->SaveShortcutDirList();
    if (NewPage == pgRegistryCleaner) {
        constexpr int asScanRegistry = 0, asScanSummary = 1;
        if (aopRegistryCleaner->FAnalyseFinished) {
            aopRegistryCleaner->SetApplicationStatus(asScanSummary);
            return false;
        }
        aopRegistryCleaner->SetApplicationStatus(asScanRegistry);
        if (aopRegistryCleaner->CategoryGridFilled()) return false;
        aopRegistryCleaner->FillCategoryGrid();
        aopRegistryCleaner->ApplyRegScanMode();
    }
    RefreshEraseMethodLabels();
    return true;
}

void TfmMain::PreparePageChange(int ToPage) { pageChangeProcessing(ToPage); }

void TfmMain::aopMain_noThemingChange(int NewPage) {
    ++FPageChangeCount;
    if (!pageChangeProcessing(NewPage)) return;
    if (NewPage == pgSettings && !FTaskAlreadyInitialized) {
        FTaskAlreadyInitialized = true;
        aopSettings->RefreshLogonTaskButtons();
    }
    if (!skipEnterActionOnChange_) ShowPageDescription(NewPage);
}

void TfmMain::SetLastActivePanelIndex(int Value) {
    if (!FInitialized) return;
    FLastActivePanelIndex = Value;
    if (isVisible() && FRookie <= 10 && aopSettings->cbShortHelp->isChecked() && Value >= 0 &&
        Value < PageCount) {
        FRookie = std::min(FRookie + 1, 10);
        FLastBackHint = QStringLiteral("Mit ESC gelangen Sie zurück zu ") +
                        StripAccelerator(FCaptionHolder[Value]);
        QToolTip::showText(mapToGlobal(QPoint(width() / 2, 0)), FLastBackHint, this, QRect(), 3000);
    }
}

void TfmMain::ShowPageDescription(int PageIndex) {
    if (PageIndex < 1 || PageIndex > TQuillmarkSettings::InfoPanelCount || !PageEnabled(PageIndex))
        return;
    if (!FCategoryManagers[size_t(PageIndex)].bHasPanelInfo ||
        !FSettings.CategoryInfoShowArray[size_t(PageIndex - 1)])
        return;
    lblDescriptionTitle->setText(StripAccelerator(FCaptionHolder[PageIndex]));
    imgDescription->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(QSize(32, 32)));
    hstDescriptionText->setText(PageDescriptionText(PageIndex));
    cbDescriptionDoNotShow->setChecked(false);
    descriptionPage_ = PageIndex;
    QWidget* page = Page(PageIndex);
    pnlDescriptionMain->setParent(page);
    pnlDescriptionMain->setGeometry(page->rect());
    pnlDescriptionMain->raise();
    pnlDescriptionMain->show();
    btnCloseDescription->setFocus();
}

void TfmMain::btnCloseDescription_Click() {
    const int index = descriptionPage_;
    if (index >= 1 && index <= TQuillmarkSettings::InfoPanelCount) {
        FSettings.CategoryInfoShowArray[size_t(index - 1)] = !cbDescriptionDoNotShow->isChecked();
        FCategoryManagers[size_t(index)].bHasPanelInfo = false;
    }
    pnlDescriptionMain->lower();
    pnlDescriptionMain->hide();
}

void TfmMain::hstDescriptionTextAnchorClick(const QString& Link) {
    if (Link == QLatin1String("diskspartitions") || Link == QLatin1String("boot") ||
        Link == QLatin1String("structures"))
        GotoPage(pgDiskAndPartition, false, false);
    else if (Link == QLatin1String("recycler"))
        GotoPage(pgPlugins, false, false);
}

QMenu* TfmMain::BuildCategoriesMenu() {
    pmCategories->clear();
    auto* group = new QActionGroup(pmCategories);
    auto addPageItem = [&](int page, const QString& caption) {
        QAction* action = pmCategories->addAction(caption);
        action->setCheckable(true);
        action->setChecked(page == ActivePageIndex());
        action->setData(page);
        group->addAction(action);
    };
    for (int i = 0; i < PageCount; ++i)
        if (aopMain_noTheming->isTabVisible(i)) addPageItem(i, FCaptionHolder[i]);
    addPageItem(pgSettings, QStringLiteral("Einstellungen"));
    pmCategories->addSeparator();
    pmCategories->addAction(QStringLiteral("Hilfe"))->setData(100);
    pmCategories->addAction(QStringLiteral("Exit"))->setData(95);
    for (QAction* action : pmCategories->actions())
        if (!action->isSeparator())
            connect(action, &QAction::triggered, this,
                    [this, tag = action->data().toInt()] { PageMenuItemClick(tag); });
    return pmCategories;
}

void TfmMain::ShowCategoriesMenu() {
    if (FbIsBusy) return;
    BuildCategoriesMenu()->popup(QCursor::pos());
}

void TfmMain::PageMenuItemClick(int Tag) {
    if (FbIsBusy) return;
    if (Tag < 0 || Tag >= PageCount) {
        if (Tag == 95) close();
        // 100: the help of the active page comes with the help files.
        return;
    }
    if (Tag == pgSettings) aopSettings->SelectTab(QStringLiteral("tsGeneral"));
    FGoto = ActivePageIndex();
    GotoPage(Tag, false, false);
    aopLogbook->lblGoto->show();
}

void TfmMain::aopMain_noThemingPageListClick() {
    if (FbIsBusy) return;
    switch (ActivePageIndex()) {
        case pgRegistryCleaner: aopSettings->SelectTab(QStringLiteral("tsRegScan")); break;
        case pgDuplicateFinder: aopSettings->SelectTab(QStringLiteral("tsDupSettingsFinder")); break;
        case pgADSScanner: aopSettings->SelectTab(QStringLiteral("tsADSScannerSettings")); break;
        default: aopSettings->SelectTab(QStringLiteral("tsGeneral")); break;
    }
    GotoPage(pgSettings, false, false);
    FGoto = 0;
}

void TfmMain::lblGotoClick() { GotoPage(FGoto, true, false); }

void TfmMain::SetPageEnabled(int PageIndex, bool Enabled) {
    if (PageIndex < 0 || PageIndex >= PageCount) return;
    aopMain_noTheming->setTabEnabled(PageIndex, Enabled);
    pageSwitchedOff_[size_t(PageIndex)] = !Enabled;
    updateTabText(PageIndex);
}

void TfmMain::updateTabText(int PageIndex) {
    QString text = FShowCaptions ? FCaptionHolder[PageIndex] : QString();
    if (pageSwitchedOff_[size_t(PageIndex)]) text += QStringLiteral(" M ");
    aopMain_noTheming->setTabText(PageIndex, text);
}

void TfmMain::ShowPageCaptions(bool Visible) {
    FShowCaptions = Visible;
    for (int i = 0; i < PageCount; ++i) updateTabText(i);
}

void TfmMain::ApplyPortableRestrictions() {
    if (!FbWeAreUSB) {
        aopMobileUsage->CheckStoredPortableBuilds();
        return;
    }
    for (int page : {pgMobileUsage, pgSecureZones, pgTaskPlaner}) {
        SetPageEnabled(page, false);
        Page(page)->SetTag(2);
    }
}

// ---------------------------------------------------------------------------------------------
// Caption, method labels, placement

QString TfmMain::GetEraseMethodName(bool ForFreeSpace) const {
    if (ForFreeSpace && FSettings.UltrafastFreespace)
        return QStringLiteral("Ultraschnelle Freispeicherbereinigung");
    return StripHtmlTags(methodCaption(FSettings.Method));
}

void TfmMain::ShowIdentity() {
    const QString edition = FbWeAreUSB ? QStringLiteral("  - Vellumtrex Rirozere USB-Version")
                                       : QStringLiteral("  - Vellumtrex Rirozere PC-Version");
    const QString portable = FbWeAreUSB ? QStringLiteral(" Mobile Version") : QString();
    setWindowTitle(edition + QLatin1Char(' ') + portable);
    hlblIdentifiedSystem->setText(
        QStringLiteral("%1 %2 %3 - <a href=\"loesch\">Aktive Löschmethode:</a> "
                       "<span style=\"font-size:8pt\"> %4 - Runden (Datei): %5</span>")
            .arg(FOS.description.toHtmlEscaped(),
                 FbIsAdmin ? QStringLiteral("(Administrator)")
                           : QStringLiteral("(<b>kein Administrator</b>)"),
                 sizeof(void*) == 8 ? QStringLiteral(" - 64 BIT") : QStringLiteral(" - 32 BIT"),
                 GetEraseMethodName(false).toHtmlEscaped(), QString::number(FSettings.RoundsFile)));
}

void TfmMain::RefreshEraseMethodLabels() {
    const QString rounds = FSettings.Method == TEraseMethod::BSI2011VS
                               ? QStringLiteral("1")
                               : QString::number(FSettings.RoundsFile);
    FMethodPartitionText =
        QStringLiteral("<a href=\"delete\">Aktive Löschmethode</a>: %1 Runden (<i>Partition</i>): %2")
            .arg(GetEraseMethodName(false), rounds);
    FMethodFreespaceText =
        QStringLiteral("<a href=\"delete\">Aktive Löschmethode</a>: %1 Runden (<i>Freispeicher</i>): %2")
            .arg(GetEraseMethodName(true), QString::number(FSettings.RoundsFReespace));
    ShowIdentity();
}

void TfmMain::CenterOnWorkArea() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    move((area.width() - width()) / 2, (area.height() - height()) / 2);
}

void TfmMain::applyWindowPlacement() {
    if (!FSettings.HasPosition) {
        resize(800, 640);
        CenterOnWorkArea();
        return;
    }
    resize(FSettings.MainW, FSettings.MainH);
    move(FSettings.Left, FSettings.Top);
    // A position on a monitor that is gone: centred on the desktop.
    const QRect frame(FSettings.Left, FSettings.Top, FSettings.MainW, FSettings.MainH);
    bool onMonitor = false;
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->geometry().intersects(frame)) onMonitor = true;
    if (!onMonitor && QGuiApplication::primaryScreen()) {
        const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
        move((desktop.width() - width()) / 2, (desktop.height() - height()) / 2);
    }
    if (FSettings.State == 2) setWindowState(windowState() | Qt::WindowMaximized);
}

// ---------------------------------------------------------------------------------------------
// Settings

TSettingsContext TfmMain::settingsContext() const {
    TSettingsContext context;
    context.Portable = FbWeAreUSB;
    context.IsAdmin = FbIsAdmin;
    context.HotKeyActionCount =
        int(HotKeyActionItems(aopMain_noTheming->isTabVisible(pgSecureZones)).size());
    context.UserDataFolder = UserDataFolder;
    return context;
}

void TfmMain::LoadSettings() {
    FIniReadReached = true;
    if (!FiniFile) return;
    FSettings.Load(*FiniFile, settingsContext(), Now());
    if (!FSettings.Style.isEmpty()) vx::ui::TStyleManager::TrySetStyle(FSettings.Style);
    FRookie = FSettings.Rookie;
    FLastCheckedIfNewMainVersion = FSettings.LastCheck;
    FbDoNeverShowNewMainVersion = FSettings.ShowMain;
    for (TMainPage* page : pages_) page->ApplySettings(FSettings);
    TRegistryCleanerPage::WriteCreateRestorePoint(FSettings.CreateRP);
    // The quarantine viewer clears old sessions when an age is set.
    const QString quarantine = ProgramFolder + QStringLiteral("Quarantine");
    if (FSettings.CleanQuarantine != 0 && QFileInfo(quarantine).isExecutable())
        QProcess::startDetached(quarantine, {QStringLiteral("/s")});
    ShowPageCaptions(FSettings.ToolbarCaptionsVisible);
    ShredderStyle = sstyleW10ClearDay;  // the show derives it from the style's name
    applyWindowPlacement();
    FIniFileReaded = true;
}

void TfmMain::SaveSettings() {
    FSettings.Rookie = std::min(FRookie, 10);
    FSettings.LastCheck = FLastCheckedIfNewMainVersion;
    FSettings.ShowMain = FbDoNeverShowNewMainVersion;
    FSettings.ToolbarCaptionsVisible = FShowCaptions;
    const QRect restored = normalGeometry().isValid() ? normalGeometry() : geometry();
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

void TfmMain::writeRegistryMarks() {
    // How the companion programs find the main program. A portable copy leaves them alone:
    // installed companions would otherwise start the main program from a removable drive.
    if (FbWeAreUSB) return;
    writeRegistryString(HKEY_CURRENT_USER, kQuillmarkKey, QStringLiteral("RootDir"), ProgramFolder);
    writeRegistryString(HKEY_LOCAL_MACHINE, kQuillmarkKey, QStringLiteral("RootDir"), ProgramFolder);

    // The zone monitor at logon: an autostart entry of the desktop.
    const QString folder = QString::fromStdString(
        vx::platform::locationPath(vx::platform::FolderLocation::Autostart));
    if (folder.isEmpty()) return;
    const QString entry = folder + QStringLiteral("/VXWipezone.desktop");
    if (IsLinkAnElevatedRunMustNotFollow(entry)) return;
    if (FSettings.AutoSecureZone) {
        MakeUsersFolder(folder);
        QSaveFile file(entry);
        if (file.open(QIODevice::WriteOnly)) {
            const QString program = ProgramFolder + QStringLiteral("VXWipezone");
            QString quoted = program;
            quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
                .replace(QLatin1Char('"'), QStringLiteral("\\\""))
                .replace(QLatin1Char('`'), QStringLiteral("\\`"))
                .replace(QLatin1Char('$'), QStringLiteral("\\$"));
            const QString text = QStringLiteral(
                                     "[Desktop Entry]\nType=Application\nName=Vellumtrex Wipezone\n"
                                     "Exec=\"%1\"\nX-GNOME-Autostart-enabled=true\n")
                                     .arg(quoted);
            file.write(text.toUtf8());
            if (file.commit()) GiveBackInUsersFolder(entry);
        }
    } else if (QFileInfo::exists(entry)) {
        QFile::remove(entry);
    }
}

void TfmMain::ShowInfoMessage(const QString& Text, int MessageId) {
    const bool suppressible = MessageId >= 0 && MessageId < TQuillmarkSettings::MessageIdCount;
    if (suppressible && !FSettings.MessageIDArray[size_t(MessageId)]) return;
    TfmYesNoDlg dlg(this);
    dlg.ShowUserMessage(QStringLiteral("Information"), Text, tIconName::inInfo, dbOK, suppressible);
    dlg.ShowModal();
    if (suppressible && dlg.DoNotShowAgainChecked())
        FSettings.MessageIDArray[size_t(MessageId)] = false;
}

// ---------------------------------------------------------------------------------------------
// The end

void TfmMain::StopTimersAndWait() {
    if (FTaskQueueTimer) FTaskQueueTimer->SetEnabled(false);
    // The wipe, the space maker and the browser watchers stop here once they exist.
}

void TfmMain::WMQueryEndSession() {
    StopTimersAndWait();
    DeInitialize();
}

void TfmMain::FormDestroy() {
    StopTimersAndWait();
    DeInitialize();
    if (published_) ProgramPresence::instance()->WithdrawWindow(windowHandle_());
    FMutex.reset();
}

bool TfmMain::RestartElevated() {
    DeInitialize();
    // The new process must not take itself for a second instance.
    FMutex.reset();
    ExecuteFile(programFile_, {QStringLiteral("-elev=") + FElevationCommand},
                vx::platform::ShowState::Normal, true, false);
    close();
    return true;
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
            aopDuplicateFinder->Stop();
            for (int i = 0; i < 4 && aopDuplicateFinder->Comparing(); ++i)
                QCoreApplication::processEvents();
            aopADSScanner->Stop();
            for (int i = 0; i < 4 && aopADSScanner->Scanning(); ++i)
                QCoreApplication::processEvents();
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
            if (FSettings.PluginStatusFile.isEmpty())
                FSettings.PluginStatusFile = UserDataFolder + QStringLiteral("PluginStatus.plg");
            aopPlugins->SaveTreeProfile(FSettings.PluginStatusFile, QStringLiteral("CONST1"));
            if (FSettings.OnlineStatusFile.isEmpty())
                FSettings.OnlineStatusFile = UserDataFolder + QStringLiteral("OnlineStatus.plg");
            aopOnlineTraces->SaveTreeProfile(FSettings.OnlineStatusFile, QStringLiteral("CONST1"));
        });
        deInitStep("Listen der Suchläufe", [this] {
            aopDuplicateFinder->FreeDuplicateFinderLists();
            aopADSScanner->FreeStreamScannerLists();
        });
        deInitStep("Registrierungssicherung", [this] {
            if (!aopRegistryCleaner->RegistryBackupDocument().isEmpty() &&
                !aopRegistryCleaner->SaveRegistryBackup(UserDataFolder))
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
    {
        std::lock_guard<std::mutex> lock(FTaskQueueLock);
        FTaskQueue.clear();  // waiting records are dropped unexecuted
    }
    for (const QString& error : std::as_const(FDeInitErrors))
        qWarning("Beim Beenden nicht gespeichert: %s", qPrintable(error));
}

}  // namespace vx::app
