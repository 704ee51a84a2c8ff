// Page navigation of the main window: the pager and its menu, GotoPage with the processing of a
// page change, the back paths (Escape, "Zurück", the mouse's back and forward buttons) and the
// hint that announces the way back.
#include "app/frame/navigation.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/fm_main.h"
#include "app/frame/office_pager.h"
#include "filetools/ads_scanner_page.h"
#include "filetools/directories_page.h"
#include "app/frame/drive_host.h"
#include "app/frame/plugins_frame.h"
#include "app/frame/regscan_frame.h"
#include "cleaning/plugins_page.h"
#include "regscan/registry_cleaner_page.h"
#include "app/frame/treesize_services.h"
#include "filetools/disk_and_partition_page.h"
#include "filetools/duplicate_finder_page.h"
#include "filetools/explorer_page.h"
#include "app/pages/home_page.h"
#include "app/pages/logbook_page.h"
#include "app/pages/mobile_usage_page.h"
#include "app/frame/online_run.h"
#include "cleaning/online_traces_page.h"
#include "app/pages/secure_zones_page.h"
#include "app/pages/settings_page.h"
#include "app/pages/task_planer_page.h"
#include "filetools/treesize_page.h"
#include "base/ui/theme_adaptor.h"

namespace vx::app {


TBalloonHint::TBalloonHint(QWidget* owner)
    // It stands over the page tabs for its seconds: clicks go through it to the tabs below.
    : QLabel(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput) {
    setObjectName(QStringLiteral("BalloonHint1"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setTextFormat(Qt::PlainText);
    setMargin(8);
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    HideTimer.setSingleShot(true);
    connect(&HideTimer, &QTimer::timeout, this, &QWidget::hide);
    // A hint of a hidden or closed window goes with it.
    owner->installEventFilter(this);
}

void TBalloonHint::ShowHint(const QString& Text, const QWidget* Anchor, int Milliseconds) {
    setText(Text);
    adjustSize();
    // Below the anchor, centred on it.
    const QPoint anchor = Anchor->mapToGlobal(QPoint(Anchor->width() / 2, Anchor->height()));
    move(anchor.x() - width() / 2, anchor.y());
    show();
    raise();
    HideTimer.start(Milliseconds);
}

bool TBalloonHint::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && (event->type() == QEvent::Hide || event->type() == QEvent::Close)) {
        HideTimer.stop();
        hide();
    }
    return QLabel::eventFilter(watched, event);
}

namespace {

// A page in its holder's layout, from its first show on.
void layOutInHolder(TOfficePager& pager, int index, QWidget* page) {
    QWidget* holder = pager.widget(index);
    if (!page || !holder || holder == page || holder->layout()) return;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    // Shown already (a click on its tab): the page, built into a shown holder, would be shown
    // and sized only by a later event, after the page description took its size. It shows and
    // takes the holder's size at once.
    if (holder->isVisible()) {
        page->show();
        layout->activate();
    }
}

}  // namespace

bool HasStoredPortableBuild(const QString& ProgramFolder) {
    const QDir folder(ProgramFolder);
    return QFileInfo(folder.filePath(QStringLiteral("ver32"))).isDir() ||
           QFileInfo(folder.filePath(QStringLiteral("ver64"))).isDir();
}

void TfmMain::buildPager() {
    // The window's one sheet, in the style the program block put in force, before any page
    // exists: the pages come into a window that has it, and the settings naming the same style
    // find no control to polish a second time.
    vx::ui::TThemeAdaptor::AdaptFormToCurrentTheme(this);
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    aopMain_noTheming = new TOfficePager(central);
    aopMain_noTheming->setObjectName(QStringLiteral("aopMain_noTheming"));
    layout->addWidget(aopMain_noTheming, 1);
    hlblIdentifiedSystem = new QLabel(central);
    hlblIdentifiedSystem->setObjectName(QStringLiteral("hlblIdentifiedSystem"));
    hlblIdentifiedSystem->setTextFormat(Qt::RichText);
    hlblIdentifiedSystem->setWordWrap(true);
    hlblIdentifiedSystem->setContentsMargins(10, 2, 10, 2);
    layout->addWidget(hlblIdentifiedSystem);
    setCentralWidget(central);

    aopHome = new THomePage(*this);
    // The other pages are made inside the pager's stack: moved there afterwards, every control of
    // a page would be styled again for its new place.
    aopMain_noTheming->addTab(aopHome, QString());
    QWidget* const stack = aopHome->parentWidget();
    const auto holder = [this](int page) { return aopMain_noTheming->widget(page); };
    // Every other page stands in a holder of its own, made inside the pager's stack. A page goes
    // into its holder's layout only when it is first shown: the window's layout then asks no page
    // the user has not opened for its size.
    for (int i = 0; i < PageCount; ++i) {
        const TPageInfo& info = PageTable()[size_t(i)];
        FCaptionHolder << QString::fromUtf8(info.Caption);
        FDescriptionHolder << QString::fromUtf8(info.Hint);
        FCategoryManagers[size_t(i)] = {info.Level, info.HasPanel};
        if (i == pgHome) {
            aopMain_noTheming->setTabText(i, FCaptionHolder.last());
        } else {
            auto* box = new QWidget(stack);
            box->setObjectName(QStringLiteral("pageHolder%1").arg(i));
            aopMain_noTheming->addTab(box, FCaptionHolder.last());
        }
        aopMain_noTheming->setTabToolTip(i, FDescriptionHolder.last());
        aopMain_noTheming->setTabVisible(i, info.TabVisible);
    }
    // The pages no step of the start needs come to be when they are first shown or reached.
    aopExplorer.SetBuilder([this] { return new TExplorerPage(*this, FilePagesFrame(), aopMain_noTheming->widget(pgExplorer)); },
                           [this](TExplorerPage* page) { pageBuilt(pgExplorer, page); });
    aopDirectories.SetBuilder([this] { return new TDirectoriesPage(*this, FilePagesFrame(), aopMain_noTheming->widget(pgDirectories)); },
                              [this](TDirectoriesPage* page) { pageBuilt(pgDirectories, page); });
    aopTaskPlaner.SetBuilder([this] { return new TTaskPlanerPage(*this, aopMain_noTheming->widget(pgTaskPlaner)); },
                             [this](TTaskPlanerPage* page) { pageBuilt(pgTaskPlaner, page); });
    // The drive list is read when the page is first needed, not at every start.
    aopDiskAndPartition.SetBuilder(
        [this] { return new TDiskAndPartitionPage(*this, FrameDriveHost(*this), aopMain_noTheming->widget(pgDiskAndPartition)); },
        [this](TDiskAndPartitionPage* page) {
            pageBuilt(pgDiskAndPartition, page);
            page->RefreshDriveList(0);
            page->UpdateVolumePageOptions();
        });
    aopTreesize.SetBuilder(
        [this] { return new TTreesizePage(*this, FilePagesFrame(), TreesizeFrame(*this), aopMain_noTheming->widget(pgTreesize)); },
        [this](TTreesizePage* page) {
            page->InitDriveUsageChart();
            pageBuilt(pgTreesize, page);
        });
    aopSecureZones.SetBuilder(
        [this] { return new TSecureZonesPage(*this, aopMain_noTheming->widget(pgSecureZones)); },
        [this](TSecureZonesPage* page) {
            pageBuilt(pgSecureZones, page);
            // Before the files are known the start reads the zones itself.
            if (!FbWeAreUSB && !FZoneFileName.isEmpty()) page->LoadZones(FZoneFileName);
        });
    aopOnlineTraces = new TOnlineTracesPage(*this, PluginsHost(*this), *MagicCleaner, holder(pgOnlineTraces));
    aopRegistryCleaner = new TRegistryCleanerPage(*this, RegScanHost(*this), holder(pgRegistryCleaner));
    aopPlugins = new TPluginsPage(*this, PluginsHost(*this), *MagicCleaner, holder(pgPlugins));
    aopMobileUsage = new TMobileUsagePage(*this, holder(pgMobileUsage));
    aopLogbook = new TLogbookPage(*this, holder(pgLogbook));
    aopSettings = new TSettingsPage(*this, holder(pgSettings));
    ConnectRegistryScanner(*this);
    ConnectPluginsPage(*this);
    ConnectOnlineTracesPage(*this);
    // "Einstellungen..." of a page opens its tab; "Zurück" leads to the page again.
    const auto openSettingsTab = [this](int back) {
        return [this, back](const QString& tab) {
            aopSettings->SelectTab(tab);
            GotoPage(pgSettings, false, false);
            FGoto = back;
        };
    };
    // The two search pages lend their options to tabs of the settings page: they are built when
    // they or the settings page are first shown, or reached.
    aopDuplicateFinder.SetBuilder(
        [this] { return new TDuplicateFinderPage(*this, FilePagesFrame(), Flags, aopMain_noTheming->widget(pgDuplicateFinder)); },
        [this, openSettingsTab](TDuplicateFinderPage* page) {
            pageBuilt(pgDuplicateFinder, page);
            page->OpenSettingsTab = openSettingsTab(pgDuplicateFinder);
            aopSettings->AdoptTab(QStringLiteral("tsDupSettingsFinder"), page->pnlDFSettings);
            if (FInitialized) page->LoadDuplicateFinderGroups();
        });
    aopADSScanner.SetBuilder(
        [this] { return new TADSScannerPage(*this, FilePagesFrame(), Flags, aopMain_noTheming->widget(pgADSScanner)); },
        [this, openSettingsTab](TADSScannerPage* page) {
            pageBuilt(pgADSScanner, page);
            page->OpenSettingsTab = openSettingsTab(pgADSScanner);
            aopSettings->AdoptTab(QStringLiteral("tsADSScannerSettings"), page->pnlADSSettings);
        });
    const std::pair<int, TMainPage*> built[] = {
        {pgHome, aopHome},           {pgOnlineTraces, aopOnlineTraces}, {pgRegistryCleaner, aopRegistryCleaner},
        {pgPlugins, aopPlugins},
        {pgMobileUsage, aopMobileUsage}, {pgLogbook, aopLogbook},     {pgSettings, aopSettings}};
    for (const auto& [index, page] : built) {
        pages_[size_t(index)] = page;
        page->installEventFilter(this);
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
    aopMain_noTheming->setCornerWidget(corner);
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
    connect(aopMain_noTheming, &TOfficePager::currentChanged, this, &TfmMain::onCurrentChanged);
    connect(aopLogbook, &TLogbookPage::gotoBackClicked, this, &TfmMain::lblGotoClick);

    for (const TGotoAction& entry : GotoActions()) {
        auto* action = new QAction(QString::fromUtf8(entry.Caption), this);
        action->setObjectName(QString::fromLatin1(entry.Name));
        action->setEnabled(entry.EnabledAtDesign);
        if (entry.Hint) {
            // Shown where the action stands: the home page's buttons, the tray's functions.
            action->setToolTip(QString::fromUtf8(entry.Hint));
            action->setStatusTip(action->toolTip());
        }
        connect(action, &QAction::triggered, this,
                [this, page = entry.Page] { GotoPage(page, false, false); });
        addAction(action);
    }
    auto* help = new QAction(QStringLiteral("actHelp"), this);
    help->setObjectName(QStringLiteral("Action1"));
    help->setShortcut(Qt::Key_F1);
    connect(help, &QAction::triggered, this, &TfmMain::ShowContextHelp);
    addAction(help);

    // The back hint's anchor, kept centred just above the window's top edge.
    btnDummyForHintPositioningNoFunction = new QPushButton(this);
    btnDummyForHintPositioningNoFunction->setObjectName(
        QStringLiteral("btnDummyForHintPositioningNoFunction"));
    btnDummyForHintPositioningNoFunction->setFixedSize(1, 1);
    btnDummyForHintPositioningNoFunction->setFocusPolicy(Qt::NoFocus);
    btnDummyForHintPositioningNoFunction->lower();
    BalloonHint1 = new TBalloonHint(this);
    PlaceHintDummyButton();
}

void TfmMain::PlaceHintDummyButton() {
    QWidget* button = btnDummyForHintPositioningNoFunction;
    button->move((width() - button->width()) / 2, -button->height());
}

QAction* TfmMain::Action(const QString& Name) const {
    for (QAction* action : actions())
        if (action->objectName() == Name) return action;
    return nullptr;
}

void TfmMain::pageBuilt(int PageIndex, TMainPage* Page) {
    pages_[size_t(PageIndex)] = Page;
    Page->installEventFilter(this);
    if (FInitialized) Page->InitStartState();
    if (FIniReadReached) Page->ApplySettings(FSettings);
    // A window already in its style gives it to the new controls; a pending adaptation reaches
    // them anyway.
    if (!FNeedsThirdPartyAdaption && !FActiveStyle.isEmpty()) {
        vx::ui::TThemeAdaptor::AdaptNewControls(Page);
        ApplyShredderStyle(ShredderStyle);
    }
}

TMainPage* TfmMain::Page(int PageIndex) const {
    switch (PageIndex) {
        case pgExplorer: return aopExplorer;
        case pgDirectories: return aopDirectories;
        case pgTaskPlaner: return aopTaskPlaner;
        case pgDiskAndPartition: return aopDiskAndPartition;
        case pgTreesize: return aopTreesize;
        case pgSecureZones: return aopSecureZones;
        case pgDuplicateFinder: return aopDuplicateFinder;
        case pgADSScanner: return aopADSScanner;
        default: break;
    }
    if (PageIndex < 0 || PageIndex >= PageCount) return nullptr;
    return pages_[size_t(PageIndex)];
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

void TfmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    PlaceHintDummyButton();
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

int TfmMain::ActivePageIndex() const {
    return aopMain_noTheming->currentIndex();
}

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

// The settings page shows the options of the two search pages on its tabs.
void TfmMain::settingsTabsNeeded(int PageIndex) {
    if (PageIndex != pgSettings) return;
    aopDuplicateFinder.get();
    aopADSScanner.get();
}

void TfmMain::setActivePage(int PageIndex, bool SkipEnterAction) {
    settingsTabsNeeded(PageIndex);
    layOutInHolder(*aopMain_noTheming, PageIndex, Page(PageIndex));  // before its tab shows
    changeVetted_ = true;
    skipEnterActionOnChange_ = SkipEnterAction;
    aopMain_noTheming->setCurrentIndex(PageIndex);
    changeVetted_ = false;
    skipEnterActionOnChange_ = false;
}

void TfmMain::onCurrentChanged(int index) {
    if (revertingChange_) return;
    const int from = currentPage_;
    if (!changeVetted_ && !aopMain_noThemingChanging(from, index)) {
        revertingChange_ = true;
        aopMain_noTheming->setCurrentIndex(from);
        revertingChange_ = false;
        return;
    }
    currentPage_ = index;
    settingsTabsNeeded(index);
    layOutInHolder(*aopMain_noTheming, index, Page(index));  // a tab clicked, not gone to
    aopMain_noThemingChange(index);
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
            ShowInfoOnce(QStringLiteral("Diese Funktion ist in der Portable Version nicht verfügbar"),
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
        if (aopRegistryCleaner->FAnalyseFinished) {
            aopRegistryCleaner->SetApplicationStatus(vx::regscan::asScanSummary);
            return false;
        }
        aopRegistryCleaner->SetApplicationStatus(vx::regscan::asScanRegistry);
        if (aopRegistryCleaner->CategoryGridFilled()) return false;
        aopRegistryCleaner->FillCategoryGrid();
        aopRegistryCleaner->ApplyRegScanMode();
    }
    RefreshEraseMethodLabels();
    return true;
}

void TfmMain::PreparePageChange(int ToPage) {
    pageChangeProcessing(ToPage);
}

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
        BalloonHint1->ShowHint(FLastBackHint, btnDummyForHintPositioningNoFunction, BackHintTime);
    }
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
    pmCategories->addAction(QStringLiteral("Beenden"))->setData(95);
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
        if (Tag == 100) ShowContextHelp();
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
        case pgRegistryCleaner:
            aopSettings->SelectTab(QStringLiteral("tsRegScan"));
            break;
        case pgDuplicateFinder:
            aopSettings->SelectTab(QStringLiteral("tsDupSettingsFinder"));
            break;
        case pgADSScanner:
            aopSettings->SelectTab(QStringLiteral("tsADSScannerSettings"));
            break;
        default:
            aopSettings->SelectTab(QStringLiteral("tsGeneral"));
            break;
    }
    GotoPage(pgSettings, false, false);
    FGoto = 0;
}

void TfmMain::lblGotoClick() {
    GotoPage(FGoto, true, false);
}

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
        // Without a stored build there is nothing to copy: the page is barred as in a portable
        // copy, and a click on its tab says that a new installation is needed.
        if (!HasStoredPortableBuild(FFolders.ProgramFolder)) {
            SetPageEnabled(pgMobileUsage, false);
            Page(pgMobileUsage)->SetTag(2);
        }
        return;
    }
    for (int page : {pgMobileUsage, pgSecureZones, pgTaskPlaner}) {
        SetPageEnabled(page, false);
        Page(page)->SetTag(2);
    }
    aopSettings->ApplyPortableRestrictions();
}

}  // namespace vx::app
