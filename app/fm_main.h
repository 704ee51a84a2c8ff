#pragma once
// TfmMain: the frame of the main program. It starts the program once per session, resolves the
// data folders, keeps Rirozere.ini, holds the fifteen pages of the pager and switches between
// them, and saves and frees everything once at the end.
#include <QEvent>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "app/frame/lazy_page.h"
#include "app/frame/shredder_style.h"
#include "frame_api/cancel_flags.h"
#include "app/frame/task_queue.h"
#include "frame_api/main_frame.h"
#include "frame_api/page_table.h"
#include "frame_api/settings_model.h"
#include "base/date_time.h"
#include "base/system_level.h"
#include "base/task_types.h"
#include "platform/ipc.h"

class QCheckBox;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace vx::base {
class TALMailSlot;
class TProfileIniFile;
class TTavoSimpleTimer;
}  // namespace vx::base
namespace vx::platform {
class NamedMutex;
}
namespace vx::cleaning {
class TMagicCleaner;
}
namespace vx::filetools {
class IFilePagesFrame;
class TShredderListModel;
struct TDeletionOptions;
struct TWipeChoice;
enum class TWipePurpose;
}  // namespace vx::filetools

namespace vx::app {

class TBalloonHint;
class TBrowserWatch;
class TOfficePager;
class TMainPage;
class THomePage;
class TExplorerPage;
class TOnlineTracesPage;
class TRegistryCleanerPage;
class TPluginsPage;
class TDiskAndPartitionPage;
class TDirectoriesPage;
class TDuplicateFinderPage;
class TTreesizePage;
class TADSScannerPage;
class TSecureZonesPage;
class TMobileUsagePage;
class TTaskPlanerPage;
class TLogbookPage;
class TSettingsPage;
class TLogbook;
class TRoomMakerFrame;
class TMessageBoxes;
class TProgressArea;
class TShredding;
class TTray;
class TUpdates;
class TSetupWizard;

// Names of the main program's objects.
inline const QString MutexName = QStringLiteral("VXSH3001");
inline const QString MailSlotName = QStringLiteral("vxshr7");
inline const QString ApplicationId = QStringLiteral("VXSHR8");
inline const QString InstalledDataFolderName = QStringLiteral("VXQuillmark");
inline const QString PortableDataFolderName = QStringLiteral("VXRoamkit8");
inline const QString TaskQueueName = QStringLiteral("VXS_TASK_QUEUE_8");
inline const QString ToFrontText = QStringLiteral("tofront");

// The private messages the window posts to itself.
constexpr QEvent::Type WmCheckElevationEvent = QEvent::Type(QEvent::User + 31);     // 0x41F
constexpr QEvent::Type WmFirstStartNoticeEvent = QEvent::Type(QEvent::User + 313);  // 0x539
constexpr QEvent::Type WmScanSummaryChangedEvent = QEvent::Type(QEvent::User + 315);  // 0x53B

class TfmMain : public QMainWindow, public IMainFrame {
    Q_OBJECT
public:
    explicit TfmMain(QWidget* parent = nullptr);
    ~TfmMain() override;  // FormDestroy

    // ---- start (run once by the program block) ----
    // Arguments without the program; ProgramFile defaults to the running program file.
    void FormCreate(const QStringList& Arguments, const QString& ProgramFile = QString());
    bool InitInstanceAndFiles();
    // The program file the start looks at (portable marker, program folder); FormCreate sets it.
    void SetProgramFile(const QString& File);
    // The start ended the program (another instance runs, or the system is not supported).
    bool Terminating() const { return FTerminating; }
    // Step 17: the window is to be shown at start (not "-HIDE").
    bool ShowAtStart() const { return FShowAtStart; }

    // ---- end ----
    void FormDestroy();
    void WMQueryEndSession();
    void StopTimersAndWait();
    // The space maker's lists and its file Roommaker.lst (with the space maker).
    void InitRoomMakerList(bool SkipFile);
    void SaveRoomMakerList();
    TRoomMakerFrame* RoomMaker() const { return FRoomMaker.get(); }
    void DeInitialize();
    // Saves and ends everything, gives up the single-instance mutex and starts the own program
    // file with administrator rights and "-elev=" + FElevationCommand (frame/elevation.cpp). Once
    // the new process holds the mutex the window closes and the result is True. When the launcher
    // ends first (refused, failed) or the wait runs out, the mutex, the settings file and the task
    // queue are taken back, the program runs on, says so, and the result is False.
    bool RestartElevated();
    bool RestartElevatedFor(const QString& Action) override;
    void RegisterElevationAction(const QString& Name, std::function<void()> Action) override;
    // How long the restart waits for the new process to take the mutex (the user answers the
    // launcher's prompt meanwhile).
    int FElevationWaitMs = 300000;

    // ---- settings ----
    void LoadSettings();
    void SaveSettings();
    bool IsVersionFirstStart();

    // ---- navigation ----
    void GotoPage(int PageIndex, bool SkipEnterAction, bool SkipLeaveProcessing) override;
    int ActivePageIndex() const override;
    int LastActivePanelIndex() const { return FLastActivePanelIndex; }
    void SetLastActivePanelIndex(int Value);
    void ShowCategoriesMenu();
    QMenu* BuildCategoriesMenu();
    void PageMenuItemClick(int Tag);
    void ShowPageDescription(int PageIndex);
    void PreparePageChange(int ToPage);
    void RefreshEraseMethodLabels();
    bool aopMain_noThemingChanging(int FromPage, int ToPage);
    void aopMain_noThemingChange(int NewPage);
    void aopMain_noThemingPageListClick();
    void btnCloseDescription_Click();
    void hstDescriptionTextAnchorClick(const QString& Link);
    void lblGotoClick();
    void FormKeyDown(int Key);
    // Mouse back (0x8001) and forward (0x8002) move through the drive-usage tree on its page.
    void WMAppCommand(int Command);
    // The help topic of the active page; no help file is shipped, which the box says.
    void ShowContextHelp();
    // The help context of a page (and for two pages its active tab); -1: none.
    static int HelpContextFor(int PageIndex, const QString& TabName, bool OnlineExplorerFunction);
    int HelpContextOfActivePage() const;
    void SetPageEnabled(int PageIndex, bool Enabled);
    bool PageEnabled(int PageIndex) const;
    void ShowPageCaptions(bool Visible);

    // ---- window ----
    void FormShow();
    // ---- visual styles (frame/styles.cpp): the style by name, its colour scheme ----
    using TShredderStyle = vx::app::TShredderStyle;
    using enum vx::app::TShredderStyle;
    TShredderStyle ShredderStyle = sstyleW10ClearDay;
    static bool StyleNameToShredderStyle(const QString& Name, TShredderStyle& Style) {
        return vx::app::StyleNameToShredderStyle(Name, Style);
    }
    const QString& ActiveStyle() const { return FActiveStyle; }
    void SetActiveStyle(const QString& Value);
    void SetShredderStyle(TShredderStyle Value);
    void ApplyShredderStyle(TShredderStyle Scheme);
    QString FActiveStyle;

    // ---- tray and minimising (frame/tray.cpp) ----
    TTray* Tray() const { return FTray; }
    // FormCreate has run to its end.
    bool FormCreated() const { return FFormCreated; }
    void MinimizeToTray();
    void HideApplicationWindow();
    void ShowTrayNotice(const QString& Title, const QString& Text, bool Force);
    void tmrCheckOtherComponentsTimer();
    void acShutdownSystemExecute();
    // ---- browser watchers (frame/browser_watch.cpp) ----
    TBrowserWatch* BrowserWatch() const { return FBrowserWatch.get(); }
    void SwitchOnlineWatcher(bool AutoOnline);
    void UpdateOnlineWatchStatus();
    // ---- update checks (frame/updates.cpp) ----
    TUpdates* Updates() const { return FUpdates; }
    // The program block starts the checks once the window is created (never a test's frame).
    void StartUpdateChecks();
    // While the setup wizard is active the window keeps its size.
    void SetWizardActive(bool Active);
    void ShowIdentity();
    void CenterOnWorkArea();
    void ApplyPortableRestrictions();
    void receiverNewMessage(vx::base::TALMailSlot* Sender, const QString& Computer,
                            const QString& UserName, const QString& Text);
    void RestoreMainWindow();
    void BringMainFormToFront();
    bool SetStayOnTop(bool OnTop);
    void WmCheckElevation();
    void WMFirstStartNotice();
    // ---- options, portable copy and setup wizard (frame/options.cpp) ----
    void ExecuteHotkeyAction(int Action);
    void ShowSetupWizard();
    TSetupWizard* SetupWizard() const { return FSetupWizard; }
    // A registered message of the suite reached this program (the zone monitor's
    // "WM_SECURE_ZONES_EDIT" opens the zones page); true when handled.
    bool AppMessageHook(const QString& Message);
    // Folders that may never be wiped as a whole; built once.
    void BuildImportantPathes();
    QStringList FImportantPathes;
    QString GetEraseMethodName(bool ForFreeSpace) const;
    void ShowErrorBox(const QString& Text);

    // ---- IMainFrame ----
    bool IsBusy() const override { return FbIsBusy; }
    bool IsPortable() const override { return FbWeAreUSB; }
    bool IsAdmin() const override { return FbIsAdmin; }
    vx::base::TProfileIniFile* SettingsFile() override { return FiniFile.get(); }
    TQuillmarkSettings& Settings() override { return FSettings; }
    const TProgramFolders& Folders() const override { return FFolders; }

    // ---- message boxes (frame/frame_services.cpp) ----
    int ShowMessageDialog(const QString& Header, const QString& Text, vx::ui::tIconName Icon,
                          vx::ui::tButtons Buttons) override;
    int AskQuestion(const QString& Text) override;
    void ShowInfoMessage(const QString& Text) override;
    void ShowWarningMessage(const QString& Text) override;
    int AskWarningQuestion(const QString& Text) override;
    void ShowErrorMessage(const QString& Text) override;
    int AskQuestionOnce(const QString& Text, int MessageID, int ResultWhenSuppressed,
                        bool AutoClose = false, int AutoCloseSeconds = 30, int AutoCloseResult = 7,
                        bool Force = false) override;
    void ShowInfoOnce(const QString& Text, int MessageID, bool AutoClose = false,
                      int AutoCloseSeconds = 30) override;
    int AskYesNoCancel(const QString& Text, const QString& YesCaption, const QString& NoCaption,
                       const QString& CancelCaption, bool& Yes, bool& No, bool& Cancel) override;

    // ---- logbook and log file ----
    void AddLogEntryEx(const QString& Msg, int ImageIndex, const QString& Detail, bool WithDetail,
                       bool WithTimestamp, int Kind) override;
    using IMainFrame::AddLogEntry;
    void SetLogFileActive(bool Active);
    TLogbook* Logbook() const { return FLogbook; }
    void btnShowLogbookClick();
    // The title bar's planner button: the task planner, as "Aufgabe planen" starts it.
    void btnPlanerClick();
    void miLoeschenClick();
    void ExecuteLogbookCommand(const QString& Command);
    void lblShowDirectoryLogfileClick();
    // An exception that left a handler: logged as an error and shown; the program runs on.
    void HandleException(const QString& Text);
    QToolButton* btnShowLogbook = nullptr;  // "Logbuch anzeigen"
    QToolButton* btnPlaner = nullptr;       // "Aufgabenplaner"
    bool FTracertConnected = false;

    // ---- progress area and helpers ----
    TProgressArea* ProgressArea() const { return FProgressArea; }
    void ResetProgressControls() override;
    QString GetRemainingTimeText(double Percent) override;
    static QString GetRandomWaitingText();
    static const QStringList& WaitingTexts();
    void OpenWithShell(const QString& Target) override;

    // ---- pages ----
    TOfficePager* aopMain_noTheming = nullptr;
    TMainPage* Page(int PageIndex) const;
    THomePage* aopHome = nullptr;
    // Built when first shown or reached (app/frame/lazy_page.h); the others with the window.
    TLazyPage<TExplorerPage> aopExplorer;
    TOnlineTracesPage* aopOnlineTraces = nullptr;
    TRegistryCleanerPage* aopRegistryCleaner = nullptr;
    TPluginsPage* aopPlugins = nullptr;
    TLazyPage<TDiskAndPartitionPage> aopDiskAndPartition;
    TLazyPage<TDirectoriesPage> aopDirectories;
    TLazyPage<TDuplicateFinderPage> aopDuplicateFinder;
    TLazyPage<TTreesizePage> aopTreesize;
    TLazyPage<TADSScannerPage> aopADSScanner;
    TLazyPage<TSecureZonesPage> aopSecureZones;
    TMobileUsagePage* aopMobileUsage = nullptr;
    TLazyPage<TTaskPlanerPage> aopTaskPlaner;
    TLogbookPage* aopLogbook = nullptr;
    TSettingsPage* aopSettings = nullptr;

    // The description panel.
    QFrame* pnlDescriptionMain = nullptr;
    QLabel* lblDescriptionTitle = nullptr;
    QLabel* imgDescription = nullptr;
    QCheckBox* cbDescriptionDoNotShow = nullptr;
    QLabel* hstDescriptionText = nullptr;
    QPushButton* btnCloseDescription = nullptr;
    QLabel* hlblIdentifiedSystem = nullptr;
    QMenu* pmCategories = nullptr;
    // The back hint and its anchor, centred just above the window's top edge.
    TBalloonHint* BalloonHint1 = nullptr;
    QPushButton* btnDummyForHintPositioningNoFunction = nullptr;
    void PlaceHintDummyButton();
    // The go-to actions ("GotoCategory") and "actHelp" (F1), by object name.
    QAction* Action(const QString& Name) const;

    // ---- state (F... fields, all set in FormCreate) ----
    vx::base::TOS FOS;
    bool Fb64BitSystem = false;
    bool FbIsAdmin = false;
    bool FbWeAreUSB = false;
    bool FbIsBusy = false;
    bool FbAniCalls = false;
    std::atomic<bool> FbCancel{false};
    bool FInitialized = false;
    bool FIniReadReached = false;
    bool FIniFileReaded = false;
    bool FAlreadyDeinitialized = false;
    bool FbFirstStart = false;
    bool FbVersionFirstStart = true;
    bool FbApplicationStarts = true;
    bool FbDoShowZones = false;
    bool FbNoPreBoot = false;
    bool FbDoNeverShowNewMainVersion = false;
    bool FNeedsThirdPartyAdaption = true;
    bool FTaskAlreadyInitialized = false;
    bool FTaskQueueChanelInitialized = false;
    bool FbWizardActive = false;
    vx::base::TDateTime FLastCheckedIfNewMainVersion = 0;
    int FLastActivePanelIndex = -1;
    int FGoto = 0;
    int FRookie = 0;
    QString FElevationCommand;
    QString FullCommandLine;
    std::array<TCategoryManager, PageCount> FCategoryManagers{};
    QStringList FCaptionHolder;
    QStringList FDescriptionHolder;
    QString FIniName, FRoomMakerFile, FZoneFileName, FIgnoreFileName, FIgnoreAppName,
        FCategoryButtonStreamFile;
    QString FHomePageUrl, FFeedbackUrl, FUpdateUrl, FUpgradeUrl;
    QString FMethodPartitionText, FMethodFreespaceText;
    std::unique_ptr<vx::base::TProfileIniFile> FiniFile;

    // What the end did not manage to save, one line per failed step (also logged).
    QStringList FDeInitErrors;
    // The last back hint shown (the balloon itself goes after three seconds).
    QString FLastBackHint;
    // How often Save ran in this process (DeInitialize saves once).
    int FSaveCount = 0;
    // Counters for the tests of hand-over and navigation.
    int FToFrontCount = 0;
    int FCheckElevationCount = 0;
    int FPageChangeCount = 0;

    // Task records received on the task queue, waiting for execution (app/frame/task_queue.cpp).
    std::size_t WaitingTaskCount();
    TTaskQueue& TaskQueue() { return FTaskQueue; }

    // ---- task execution (frame/task_tick.cpp) ----
    // The tick of FTaskQueueTimer: one waiting task per tick.
    void ProcessTaskQueue();
    // Carries the waiting records and Last over an elevated restart (VXTaskQueue.atq).
    void SaveTaskQueueToFile(const vx::base::TShredderTask* Last = nullptr);
    // The restarted side of "tsq": the carried records join the queue.
    void RestoreTaskQueueFromFile();
    void ExecuteTask(const vx::base::TShredderTask& Task);
    void ExecuteTaskCommand(const QStringList& Parts);
    void BeginEndAction(bool Starting, bool UseLogbook, const QString& ActionName);
    bool FbShutDownShredder = false;
    bool FbActionInterupted = false;
    std::atomic<bool> FbShredderCanceled{false};
    bool FbGlobalSimulationMode = false;
    // Features the tasks run, from the shredding, cleaning and scanner pages (frame/
    // task_features.cpp); a drive is given as its drive root.
    void WipeDriveFreeSpace(const QString& DriveRoot);
    void WipeClusterTips(const QString& DriveRoot);
    void WipeFileNames(const QString& DriveRoot);
    // Asks whether the free space of the drives is to be wiped again with administrator rights;
    // Yes restarts the program elevated with that wipe as a carried-over task (frame/task_tick.cpp).
    void RepeatFreeSpaceAsAdmin(const QStringList& DriveRoots);
    int OnlineProfileKind(const QString& Keyword) const;
    void CleanOnlineTraces(int Kind, const QString& ProfileFile);
    void CleanDirectoryTask(const QStringList& Parts);
    // What the hotkeys run: the online traces of the options now, the directory list (with the
    // progress display when asked), the online-traces tree as an action of the given kind.
    void CleanOnlineTracesNow();
    void CleanDirectoryList(bool WithProgress);
    void ExecuteOnlineTree(bool SimulationMode, int Kind);
    bool ExecutePluginTree(bool SimulationMode, const QString& ProfileFile);
    void RunRegistryScan(int Mode, bool AsTask, const QString& ProfileFile);
    void ShowProgress(bool WaitAnimation, int ActionMax, int OverallMax, int ActionPos,
                      int OverallPos, bool ShowCancel);
    void BeginActionProgress(bool ShowProblemLabel);
    void EndActionProgress(bool ShowProblemLabel);
    // Percent of the whole action: bar, percent, estimate and duration (above 100: "Bitte
    // warten..." as the duration only).
    void ShowProgressPercent(uint32_t Percent);
    // Each value of 0 or more, clamped and rounded, onto its bar while the action bar shows.
    void SetProgressPositions(double Position, double OverallPosition);

    // ---- shredding (frame/shredding.cpp) ----
    // The options as they stand at this call.
    vx::filetools::TDeletionOptions DeletionOptions() const;
    vx::filetools::TWipeChoice SelectWipeMethod(vx::filetools::TWipePurpose Purpose,
                                                const QString& DriveRoot);
    // Files is consumed (see filetools/shred_walk.h); TotalBytes < 0: no size bookkeeping.
    void ShredFileList(QStringList& Files, bool TreatSystemFiles, qint64 TotalBytes);
    void ShredAutoShredderList();
    vx::filetools::TShredderListModel& ShredderList();
    bool DeleteAtReboot(const QString& Path);
    void LogShredderResult(int Code);
    // RETRIM of the drives (drive roots); Capture waits for the end, otherwise its end is logged
    // when it comes.
    void RetrimDrives(const QStringList& DriveRoots, bool Capture);
    void CancelAllOperations();
    void btnAbbruchClick();
    void hlblIdentifiedSystemAnchorClick(const QString& Anchor);
    TShredding& Shredding() { return *FShredding; }
    // ---- file-manager and directories pages (frame/file_pages_services.cpp) ----
    vx::filetools::IFilePagesFrame& FilePagesFrame();
    void ShowFolderInExplorer(const QString& Folder, const QString& FileName, bool SwitchPage) override;
    bool InImportantFolder(const QString& FileName) const override;
    QStringList ExpandPathList(const QStringList& Entries, bool Recursive);
    bool LoadFolderList(const QString& FileName);
    QStringList GetCheckedDirectoryList();
    TCancelFlags Flags;
    // The cleaning engine of the plug-ins page and the tasks (frame/cleaning_engine.cpp).
    vx::cleaning::TMagicCleaner* MagicCleaner = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPager();
    // A page built after the window: into its tab, with the start state, settings and style the
    // window has by then.
    void pageBuilt(int PageIndex, TMainPage* Page);
    void buildFrameServices();
    void buildShredding();
    void waitForBackgroundWork();
    void buildTrayAndUpdates();
    void buildOptions();
    void adaptToStyleIfNeeded();
    void startTaskQueue();
    void reopenAfterFailedRestart();
    bool runElevationAction(const QString& Name);
    void buildDescriptionPanel();
    void updateTabText(int PageIndex);
    void setActivePage(int PageIndex, bool SkipEnterAction);
    void settingsTabsNeeded(int PageIndex);
    bool pageChangeProcessing(int NewPage);
    void onCurrentChanged(int index);
    void readBrandingFile(const QString& ProgramFolder);
    void readStartFlags();
    void writeDefaultScanSettings();
    void registerInSuiteApplicationRegistry();
    void createTaskQueue();
    void destroyTaskQueue();
    void runQueuedTask(const TQueuedTask& Next);
    // Action: the name the restarted process runs; empty for "tsq".
    void restartForTask(const TQueuedTask& Next, const QString& Action = QString());
    void skipTask(const vx::base::TShredderTask& Task);
    void notYetAvailable(const QString& Feature);
    void writeRegistryMarks();
    // RootDir of this program in both hives, as far as the rights reach.
    void writeRootDir();
    void publishWindow();
    // The handle under which the window is published on the program socket.
    quint64 windowHandle_() const { return quint64(reinterpret_cast<quintptr>(this)); }
    void applyWindowPlacement();
    TSettingsContext settingsContext() const;
    template <typename Fn>
    void deInitStep(const char* what, Fn&& fn);

    TBuiltPages pages_;
    std::array<bool, PageCount> pageSwitchedOff_{};
    TQuillmarkSettings FSettings;
    TProgramFolders FFolders;
    bool FTerminating = false;
    bool startFlagsRead_ = false;  // [Boot] PreBoot and the other start flags were read
    bool FFormCreated = false;
    bool published_ = false;
    bool FShowAtStart = true;
    bool FShowCaptions = true;
    // The window was maximised when it went to the tray or was minimised: it comes back so.
    bool restoreMaximized_ = false;
    bool changeVetted_ = false;
    bool revertingChange_ = false;
    bool skipEnterActionOnChange_ = false;
    int currentPage_ = 0;
    int descriptionPage_ = -1;
    QString programFile_;
    std::unique_ptr<vx::platform::NamedMutex> FMutex;
    vx::base::TALMailSlot* receiver = nullptr;
    // Before its timer: the timer goes first, so no tick runs while the channel closes.
    TTaskQueue FTaskQueue;
    std::unique_ptr<vx::base::TTavoSimpleTimer> FTaskQueueTimer;
    TLogbook* FLogbook = nullptr;
    TProgressArea* FProgressArea = nullptr;
    std::unique_ptr<TMessageBoxes> FBoxes;
    TShredding* FShredding = nullptr;  // a child of the window
    TTray* FTray = nullptr;
    TUpdates* FUpdates = nullptr;
    TSetupWizard* FSetupWizard = nullptr;  // a child of the window
    std::map<QString, std::function<void()>> FElevationActions;
    std::unique_ptr<TBrowserWatch> FBrowserWatch;
    // Last, so it goes first: its timer and run end before the flags they use.
    std::unique_ptr<TRoomMakerFrame> FRoomMaker;
};

}  // namespace vx::app
