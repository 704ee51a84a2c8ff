#include "app/pages/home_page.h"

#include <QAction>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionProgressBar>
#include <QStylePainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/pages/activity_indicator.h"
#include "app/pages/category_buttons.h"
#include "app/pages/category_panel.h"
#include "app/pages/system_tools.h"
#include "frame_api/settings_model.h"
#include "base/file_deletion.h"
#include "base/profile_ini_file.h"
#include "base/ui/theme_adaptor.h"
#include "regscan/scan_categories.h"

#ifndef VX_FILE_VERSION
#define VX_FILE_VERSION "8.0.0.0"
#endif

namespace vx::app {

namespace {

const QString kCatPanels = QStringLiteral("CatPanels");
const QColor kFoundColor(0x00, 0x80, 0x00);     // clGreen
const QColor kNotFoundColor(0xFF, 0x00, 0x00);  // clRed

const char kTaskStarterOn[] = "Aufgabenstarter ist <b>AN</b>";
const char kTaskStarterOff[] = "Aufgabenstarter ist <b>AUS</b>";
const char kZoneHintTail[] =
    "<br><hr><b>Linksklick</b> de-/aktiviert<br><b>Rechtsklick</b> ruft Einstellungen auf";

// The space maker's total: with nothing cleaned yet its range is 0 to 0, where a progress bar
// draws no text at all (and a busy animation in some styles). It reads "0 MB" as an empty bar.
class TTotalBar : public QProgressBar {
  public:
    using QProgressBar::QProgressBar;

  protected:
    void paintEvent(QPaintEvent* event) override {
        if (maximum() != minimum()) return QProgressBar::paintEvent(event);
        QStyleOptionProgressBar option;
        initStyleOption(&option);
        option.minimum = 0;
        option.maximum = 1;
        option.progress = 0;
        option.textVisible = true;
        option.text = format()
                          .replace(QLatin1String("%v"), QString::number(value() < 0 ? 0 : value()))
                          .replace(QLatin1String("%m"), QString::number(maximum()))
                          .replace(QLatin1String("%p"), QStringLiteral("0"));
        QStylePainter(this).drawControl(QStyle::CE_ProgressBar, option);
    }
};

QLabel* twoLineLabel(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

}  // namespace

THomePage::THomePage(IMainFrame& frame, QWidget* parent)
    : TMainPage(frame, pgHome, parent), FCompanions(frame) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    createOwnActions();
    auto* column = new QVBoxLayout;
    buildLeft(column);
    buildPanels();
    row->addLayout(column, 1);
    row->addWidget(cpgMain, 1);
}

THomePage::~THomePage() = default;

// ---------------------------------------------------------------------------------------------
// Building

void THomePage::createOwnActions() {
    for (const TSystemToolAction& tool : SystemToolActions()) {
        auto* action = new QAction(QString::fromUtf8(tool.Caption), this);
        action->setObjectName(QString::fromLatin1(tool.Name));
        action->setProperty("tag", tool.Row);
        // acDatentraegerbereinigungExecute. A button that starts nothing says why: a silent
        // click reads as a broken program.
        connect(action, &QAction::triggered, this, [this, action, row = tool.Row] {
            if (!RunSystemTool(row))
                frame_.ShowInfoMessage(SystemToolFailureText(row, action->text()));
        });
        ownActions_ << action;
    }
    auto* forensic = new QAction(QStringLiteral("Forensik-Tool Miniaturansichten"), this);
    forensic->setObjectName(QStringLiteral("acStartForensicTool"));
    connect(forensic, &QAction::triggered, this, [this] { FCompanions.CheckAndStartForensicTool(); });
    ownActions_ << forensic;
    auto* about = new QAction(QStringLiteral("Über Vellumtrex Rirozere ..."), this);
    about->setObjectName(QStringLiteral("acAbout"));
    connect(about, &QAction::triggered, this, &THomePage::showAbout);
    ownActions_ << about;
}

void THomePage::buildLeft(QVBoxLayout* column) {
    auto* searchRow = new QHBoxLayout;
    searchCategory = new QLineEdit(this);
    searchCategory->setObjectName(QStringLiteral("searchCategory"));
    searchCategory->setPlaceholderText(
        QStringLiteral("Was möchten Sie erledigen? (Stichwort eingeben)"));
    searchCategory->setToolTip(QStringLiteral(
        "Geben Sie ein <b>Stichwort</b> ein.<br> \r\n<b>Pfeil-nach-unten-Taste</b> auf der "
        "Tastatur zeigt nächsten passenden Eintrag.<br><b>Eingabetaste</b> ruft Funktion auf."));
    searchCategory->installEventFilter(this);
    connect(searchCategory, &QLineEdit::textChanged, this,
            [this] {
                categoryFound_ = SearchCategories(false);
                ShowSearchResult(categoryFound_ || wizardWanted());
            });
    connect(searchCategory, &QLineEdit::returnPressed, this,
            &THomePage::ExecuteSelectedCategoryButton);
    shpSearchIndicator = new QFrame(this);
    shpSearchIndicator->setObjectName(QStringLiteral("shpSearchIndicator"));
    shpSearchIndicator->setFixedSize(12, 12);
    searchRow->addWidget(searchCategory, 1);
    searchRow->addWidget(shpSearchIndicator);
    column->addLayout(searchRow);

    CategoryButtons1 = new TCategoryButtons;
    CategoryButtons1->SetActionSource([this](const QString& name) { return Action(name); });
    sbCategoryButtons = new QScrollArea(this);
    sbCategoryButtons->setObjectName(QStringLiteral("sbCategoryButtons"));
    sbCategoryButtons->setWidgetResizable(true);
    sbCategoryButtons->setFrameShape(QFrame::NoFrame);
    sbCategoryButtons->setWidget(CategoryButtons1);
    column->addWidget(sbCategoryButtons, 1);
}

void THomePage::buildPanels() {
    auto* group = new QWidget;
    group->setObjectName(QStringLiteral("cpgMainContents"));
    auto* stack = new QVBoxLayout(group);
    stack->setContentsMargins(0, 0, 0, 0);

    cpInfoCenter = new TCategoryPanel(QStringLiteral("cpInfoCenter"), QStringLiteral("Info Center"));
    btnAbout = new QPushButton(QStringLiteral("Über Vellumtrex Rirozere"), cpInfoCenter);
    btnAbout->setObjectName(QStringLiteral("btnAbout"));
    connect(btnAbout, &QPushButton::clicked, this, &THomePage::showAbout);
    btnStartWizard = new QPushButton(QStringLiteral("Einrichtungsassistent"), cpInfoCenter);
    btnStartWizard->setObjectName(QStringLiteral("btnStartWizard"));
    connect(btnStartWizard, &QPushButton::clicked, this, [this] {
        if (OnStartWizard) OnStartWizard();
    });
    cpInfoCenter->ContentsLayout()->addWidget(btnAbout);
    cpInfoCenter->ContentsLayout()->addWidget(btnStartWizard);
    cpInfoCenter->SetCollapsed(true);

    cpRegistryCleaner = new TCategoryPanel(QStringLiteral("cpRegistryCleaner"),
                                           QStringLiteral("Statistik System-Fehler"));
    auto severity = [this](const char* name, const QString& text, QProgressBar*& bar,
                           QLabel*& label) {
        label = new QLabel(text, cpRegistryCleaner);
        label->setObjectName(QString::fromLatin1(name));
        bar = new QProgressBar(cpRegistryCleaner);
        bar->setObjectName(QString::fromLatin1(name).replace(QLatin1String("lbl"),
                                                             QLatin1String("pb")));
        bar->setFormat(QStringLiteral("davon behoben (%p)"));
        cpRegistryCleaner->ContentsLayout()->addWidget(label);
        cpRegistryCleaner->ContentsLayout()->addWidget(bar);
    };
    severity("lblRegHigh", QStringLiteral("schwer"), pbRegHigh, lblRegHigh);
    severity("lblRegMedium", QStringLiteral("mittelschwer"), pbRegMedium, lblRegMedium);
    severity("lblRegLow", QStringLiteral("minderschwer"), pbRegLow, lblRegLow);
    lblRegCounts = new QLabel(cpRegistryCleaner);
    lblRegCounts->setObjectName(QStringLiteral("lblRegCounts"));
    btnResetStatistik = new QPushButton(QStringLiteral("↺"), cpRegistryCleaner);
    btnResetStatistik->setObjectName(QStringLiteral("btnResetStatistik"));
    btnResetStatistik->setToolTip(QStringLiteral("Statistiken zurücksetzen"));
    connect(btnResetStatistik, &QPushButton::clicked, this, &THomePage::ResetStatisticCounters);
    lblRegScanner = new QLabel(QStringLiteral("<a href=\"scan\">Jetzt analysieren...</a>"),
                               cpRegistryCleaner);
    lblRegScanner->setObjectName(QStringLiteral("lblRegScanner"));
    connect(lblRegScanner, &QLabel::linkActivated, this, [this] {
        if (!frame_.IsBusy()) frame_.GotoPage(pgRegistryCleaner, false, false);
    });
    cpRegistryCleaner->ContentsLayout()->addWidget(lblRegCounts);
    cpRegistryCleaner->ContentsLayout()->addWidget(btnResetStatistik);
    cpRegistryCleaner->ContentsLayout()->addWidget(lblRegScanner);

    cpRoommaker = new TCategoryPanel(QStringLiteral("cpRoommaker"), QStringLiteral("Platzschaffer"));
    lblRoomMakerFiles = new QLabel(cpRoommaker);
    lblRoomMakerFiles->setObjectName(QStringLiteral("lblRoomMakerFiles"));
    lblRoomMakerFiles->setTextFormat(Qt::PlainText);
    lblRoomMakerSize = new QLabel(QStringLiteral("...."), cpRoommaker);
    lblRoomMakerSize->setObjectName(QStringLiteral("lblRoomMakerSize"));
    lblRoomMakerSize->setToolTip(QStringLiteral(
        "Dateien die aufgrund der Einstellungen oder wegen des Zugriffs durch Anwendungen im "
        "letzten Durchlauf nicht gelöscht wurden. "));
    pbRoomMaker = new TTotalBar(cpRoommaker);
    pbRoomMaker->setObjectName(QStringLiteral("pbRoomMaker"));
    pbRoomMaker->setFormat(QStringLiteral("Bisher bereinigt (%v MB)"));
    pbRoomMaker->setAlignment(Qt::AlignCenter);  // as the scanner's bars above it
    auto* modes = new QButtonGroup(cpRoommaker);
    auto* switches = new QButtonGroup(cpRoommaker);
    auto modeButton = [this](const char* name, const QString& text, QButtonGroup* group) {
        auto* button = new QPushButton(text, cpRoommaker);
        button->setObjectName(QString::fromLatin1(name));
        button->setCheckable(true);
        group->addButton(button);
        return button;
    };
    btnRoomModerat = modeButton("btnRoomModerat", QStringLiteral("moderat"), modes);
    btnRoomNormal = modeButton("btnRoomNormal", QStringLiteral("normal"), modes);
    btnRoomAggressiv = modeButton("btnRoomAggressiv", QStringLiteral("aggressiv"), modes);
    btnRoomOn = modeButton("btnRoomOn", QStringLiteral("An"), switches);
    btnRoomOff = modeButton("btnRoomOff", QStringLiteral("Aus"), switches);
    btnRoomModerat->setChecked(true);
    btnRoomOff->setChecked(true);
    btnRoomMakerSettings = new QPushButton(QStringLiteral("⚙"), cpRoommaker);
    btnRoomMakerSettings->setObjectName(QStringLiteral("btnRoomMakerSettings"));
    btnRoomMakerSettings->setToolTip(QStringLiteral("Zu den Platzschaffer-Einstellungen"));
    connect(btnRoomMakerSettings, &QPushButton::clicked, this, [this] {
        if (!frame_.IsBusy()) frame_.GotoPage(pgSettings, false, false);
    });
    // The mode group and the switch panel are whole widgets: the setup wizard borrows them.
    gbPlatzschaffer = new QGroupBox(QStringLiteral("Arbeitsweise"), cpRoommaker);
    gbPlatzschaffer->setObjectName(QStringLiteral("gbPlatzschaffer"));
    pnlRoommakersetting = new QWidget(gbPlatzschaffer);
    pnlRoommakersetting->setObjectName(QStringLiteral("pnlRoommakersetting"));
    auto* modeRow = new QHBoxLayout(pnlRoommakersetting);
    modeRow->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* b : {btnRoomModerat, btnRoomNormal, btnRoomAggressiv}) modeRow->addWidget(b);
    (new QVBoxLayout(gbPlatzschaffer))->addWidget(pnlRoommakersetting);
    pnlRoommakersetting->setEnabled(false);  // only while the space maker is on
    pnlRoomMakerSwitch = new QWidget(cpRoommaker);
    pnlRoomMakerSwitch->setObjectName(QStringLiteral("pnlRoomMakerSwitch"));
    auto* switchButtons = new QHBoxLayout(pnlRoomMakerSwitch);
    switchButtons->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* b : {btnRoomOn, btnRoomOff}) switchButtons->addWidget(b);
    auto* switchRow = new QHBoxLayout;
    switchRow->addWidget(pnlRoomMakerSwitch, 1);
    switchRow->addWidget(btnRoomMakerSettings);
    cpRoommaker->ContentsLayout()->addWidget(lblRoomMakerFiles);
    cpRoommaker->ContentsLayout()->addWidget(lblRoomMakerSize);
    cpRoommaker->ContentsLayout()->addWidget(pbRoomMaker);
    cpRoommaker->ContentsLayout()->addWidget(gbPlatzschaffer);
    cpRoommaker->ContentsLayout()->addLayout(switchRow);

    CategoryPanel1 = new TCategoryPanel(QStringLiteral("CategoryPanel1"),
                                        QStringLiteral("Rirozere Status"));
    auto* grid = new QGridLayout;
    acpOnlineActivity_notheming =
        new TActivityIndicator(QStringLiteral("acpOnlineActivity_notheming"), CategoryPanel1);
    acpRoomMakerActivity_notheming =
        new TActivityIndicator(QStringLiteral("acpRoomMakerActivity_notheming"), CategoryPanel1);
    acpSecureZoneActivityIndicator_notheming = new TActivityIndicator(
        QStringLiteral("acpSecureZoneActivityIndicator_notheming"), CategoryPanel1);
    acpTaskStarterActivity_notheming =
        new TActivityIndicator(QStringLiteral("acpTaskStarterActivity_notheming"), CategoryPanel1);
    QLabel* browser = twoLineLabel(QStringLiteral("lblBrowserMonitoring"),
                                   QStringLiteral("Browser<br>Überwachung"), CategoryPanel1);
    QLabel* room = twoLineLabel(QStringLiteral("lblRoomMakerStatus"),
                                QStringLiteral("Platzschaffer"), CategoryPanel1);
    QLabel* zones = twoLineLabel(QStringLiteral("lblZoneMonitoring"),
                                 QStringLiteral("Löschzonen <br>Überwachung"), CategoryPanel1);
    QLabel* starter = twoLineLabel(QStringLiteral("lblTaskStarterStatus"),
                                   QStringLiteral("Aufgaben Starter"), CategoryPanel1);
    grid->addWidget(acpOnlineActivity_notheming, 0, 0);
    grid->addWidget(browser, 0, 1);
    grid->addWidget(acpRoomMakerActivity_notheming, 1, 0);
    grid->addWidget(room, 1, 1);
    grid->addWidget(acpSecureZoneActivityIndicator_notheming, 2, 0);
    grid->addWidget(zones, 2, 1);
    grid->addWidget(acpTaskStarterActivity_notheming, 3, 0);
    grid->addWidget(starter, 3, 1);
    CategoryPanel1->ContentsLayout()->addLayout(grid);
    hlblStatusInfo = new QLabel(CategoryPanel1);
    hlblStatusInfo->setObjectName(QStringLiteral("hlblStatusInfo"));
    hlblStatusInfo->setWordWrap(true);
    hlblStatusInfo->setToolTip(QStringLiteral("Doppelklick zum Ausblenden"));
    hlblStatusInfo->installEventFilter(this);
    CategoryPanel1->ContentsLayout()->addWidget(hlblStatusInfo);
    for (QLabel* label : {browser, room, zones, starter}) label->installEventFilter(this);
    connect(acpTaskStarterActivity_notheming, &TActivityIndicator::clicked, this,
            [this](Qt::MouseButton) { toggleTaskStarter(); });
    connect(acpSecureZoneActivityIndicator_notheming, &TActivityIndicator::clicked, this,
            &THomePage::toggleZoneMonitor);
    connect(acpOnlineActivity_notheming, &TActivityIndicator::clicked, this,
            [this](Qt::MouseButton button) {
                if (button != Qt::LeftButton && !frame_.IsBusy())
                    frame_.GotoPage(pgOnlineTraces, false, false);
            });
    connect(acpRoomMakerActivity_notheming, &TActivityIndicator::clicked, this,
            [this](Qt::MouseButton button) {
                if (button == Qt::LeftButton)
                    (btnRoomOn->isChecked() ? btnRoomOff : btnRoomOn)->setChecked(true);
                else if (!frame_.IsBusy())
                    frame_.GotoPage(pgSettings, false, false);
            });

    Panels = {cpInfoCenter, cpRegistryCleaner, cpRoommaker, CategoryPanel1};
    for (TCategoryPanel* panel : std::as_const(Panels)) {
        stack->addWidget(panel);
        connect(panel, &TCategoryPanel::collapsedChanged, this,
                [this] { QTimer::singleShot(100, this, &THomePage::AdjustStatusPanelHeight); });
    }
    stack->addStretch(1);
    cpgMain = new QScrollArea(this);
    cpgMain->setObjectName(QStringLiteral("cpgMain"));
    cpgMain->setWidgetResizable(true);
    cpgMain->setWidget(group);
    SetTaskStarterActive(false);
    SetZoneMonitorActive(false);
    RefreshStatistics();
}

// ---------------------------------------------------------------------------------------------
// Actions

void THomePage::SetActionSource(std::function<QAction*(const QString&)> Source) {
    frameActions_ = std::move(Source);
}

QAction* THomePage::Action(const QString& Name) const {
    for (QAction* action : ownActions_)
        if (action->objectName() == Name) return action;
    return frameActions_ ? frameActions_(Name) : nullptr;
}

QString THomePage::captionOf(const QString& Name) const {
    QAction* action = Action(Name);
    return action ? action->text() : QString();
}

// ---------------------------------------------------------------------------------------------
// Category buttons

void THomePage::InitializeCategoryButtons() {
    // The file is believed only as a whole; anything damaged leaves the design defaults.
    TCategoryLayout layout = DefaultCategoryLayout();
    if (!FCategoryButtonStreamFile.isEmpty() && QFileInfo::exists(FCategoryButtonStreamFile)) {
        QString why;
        if (auto loaded = LoadCategoryFile(FCategoryButtonStreamFile, &why))
            layout = *loaded;
        else
            qWarning("Category.dat not used (%s)", qPrintable(why));
    }
    CategoryButtons1->SetCategories(layout);
    FSearch.FLastMatchedCategoryEntryIndex = -1;
    BindCategoryButtonActions();
}

void THomePage::BindCategoryButtonActions() {
    // Buttons are bound by their action names when they are built; rebuilding binds anew.
    CategoryButtons1->SetCategories(CategoryButtons1->Categories());
}

void THomePage::SaveCategoryButtons() {
    if (FCategoryButtonStreamFile.isEmpty()) return;
    if (!SaveCategoryFile(FCategoryButtonStreamFile, CategoryButtons1->Categories()))
        qWarning("Category.dat could not be written");
}

void THomePage::ResetCategoryButtons() {
    if (QFileInfo::exists(FCategoryButtonStreamFile))
        vx::base::WipeFile(FCategoryButtonStreamFile, 1, false, {}, true);
    InitializeCategoryButtons();
}

void THomePage::LoadCategoryPanelStates() {
    vx::base::TProfileIniFile* ini = frame_.SettingsFile();
    if (!ini) return;
    try {
        for (int i = 0; i < Panels.size(); ++i) {
            const QString key = QStringLiteral("Collapes%1").arg(i);
            if (!ini->ValueExists(kCatPanels, key)) break;
            Panels[i]->SetCollapsed(ini->ReadBool(kCatPanels, key, true));
        }
    } catch (const std::exception&) {
        // The panels keep their states.
    }
    cpgMain->verticalScrollBar()->setValue(0);
}

void THomePage::SaveCategoryPanelStates() {
    vx::base::TProfileIniFile* ini = frame_.SettingsFile();
    if (!ini) return;
    ini->BeginUpdate();
    for (int i = 0; i < Panels.size(); ++i)
        ini->WriteBool(kCatPanels, QStringLiteral("Collapes%1").arg(i), Panels[i]->Collapsed());
    ini->EndUpdate();
}

// ---------------------------------------------------------------------------------------------
// Search

bool THomePage::SearchCategories(bool FindNext) {
    TCategoryMatch match;
    const bool found = FSearch.Search(searchCategory->text(), FindNext,
                                      CategoryButtons1->Categories(),
                                      [this](const QString& name) { return captionOf(name); }, match);
    if (!found) return false;
    if (CategoryButtons1->Categories()[match.Category].Collapsed)
        CategoryButtons1->SetCollapsed(match.Category, false);
    // The box keeps the keyboard while the user types; the button is marked and shown.
    const bool typing = searchCategory->hasFocus();
    CategoryButtons1->SelectItem(match.Category, match.Item);
    if (typing) searchCategory->setFocus();
    if (QToolButton* button = CategoryButtons1->Button(match.Category, match.Item))
        sbCategoryButtons->ensureWidgetVisible(button);
    return true;
}

void THomePage::ShowSearchResult(bool Found) {
    if (Found)
        indicatorColor_ = kFoundColor;
    else if (!searchCategory->text().isEmpty())
        indicatorColor_ = kNotFoundColor;
    else
        indicatorColor_ = vx::ui::TThemeAdaptor::GetPanelColor();
    shpSearchIndicator->setStyleSheet(
        QStringLiteral("background:%1;border:1px solid %1;").arg(indicatorColor_.name()));
}

void THomePage::ResetSearchIndicator() {
    indicatorColor_ = vx::ui::TThemeAdaptor::GetPanelColor();
    shpSearchIndicator->setStyleSheet(
        QStringLiteral("background:%1;border:1px solid %1;").arg(indicatorColor_.name()));
}

bool THomePage::wizardWanted() const {
    // The wizard's button is no category button, so the dictionary cannot find it.
    static const QString keywords = QStringLiteral("einrichtung,einrichtungsassistent,assistent,wizard,setup");
    const QString text = QLocale().toLower(searchCategory->text());
    return !categoryFound_ && !text.isEmpty() && keywords.contains(text);
}

void THomePage::ExecuteSelectedCategoryButton() {
    // A text that found nothing runs nothing: the button still marked is one an earlier text found.
    if (searchCategory->text().isEmpty() || categoryFound_) {
        if (QAction* action = CategoryButtons1->SelectedAction()) action->trigger();
    } else if (wizardWanted() && OnStartWizard) {
        OnStartWizard();
    }
}

bool THomePage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == searchCategory) {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (!static_cast<QKeyEvent*>(event)->text().isEmpty())
                FSearch.FLastMatchedCategoryEntryIndex = -1;
            break;
        case QEvent::KeyRelease:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down) {
                categoryFound_ = SearchCategories(true);
                ShowSearchResult(categoryFound_ || wizardWanted());
            }
            break;
        case QEvent::FocusIn:
            // After the click that gave the focus has placed the cursor.
            QTimer::singleShot(0, searchCategory, &QLineEdit::selectAll);
            break;
        case QEvent::FocusOut: ResetSearchIndicator(); break;
        default: break;
        }
        return false;
    }
    if (watched == hlblStatusInfo && event->type() == QEvent::MouseButtonDblClick) {
        hlblStatusInfo->hide();
        AdjustStatusPanelHeight();
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && !frame_.IsBusy()) {
        const QString name = watched->objectName();
        if (name == QLatin1String("lblBrowserMonitoring"))
            frame_.GotoPage(pgOnlineTraces, false, false);
        else if (name == QLatin1String("lblRoomMakerStatus"))
            frame_.GotoPage(pgSettings, false, false);
        else if (name == QLatin1String("lblZoneMonitoring"))
            frame_.GotoPage(pgSecureZones, false, false);
        else if (name == QLatin1String("lblTaskStarterStatus"))
            toggleTaskStarter();
    }
    return TMainPage::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Panels

void THomePage::AdjustStatusPanelHeight() {
    if (hlblStatusInfo->isVisible() || CategoryPanel1->Collapsed()) return;
    const QWidget* zone = acpSecureZoneActivityIndicator_notheming;
    CategoryPanel1->Contents()->setMaximumHeight(zone->y() + zone->height() + 100);
}

void THomePage::RefreshStatistics() {
    TStatistics& s = FStatistics;
    vx::regscan::TScanStatistics scan;
    for (int i = 0; i < 3; ++i) {
        scan.FErrorCounterArray[i] = s.Found[i];
        scan.FRepairCounterArray[i] = s.Fixed[i];
    }
    scan.FAnalyseCounter = s.Analyses;
    scan.FRepairCounter = s.Repairs;
    scan.FLastAnalysed = s.LastAnalysis;
    scan.FLastRepaired = s.LastRepair;
    static const vx::regscan::TScanTexts texts;
    const vx::regscan::TStatisticsDisplay shown = vx::regscan::ShowStatistics(scan, vx::base::Now(), texts);
    s.Analyses = scan.FAnalyseCounter;
    s.Repairs = scan.FRepairCounter;
    QProgressBar* bars[3] = {pbRegHigh, pbRegMedium, pbRegLow};
    for (int i = 0; i < 3; ++i) {
        bars[i]->setMaximum(std::max(1, shown.Maximum[i]));
        bars[i]->setValue(std::min(shown.Position[i], bars[i]->maximum()));
        bars[i]->setFormat(shown.Label[i]);
    }
    lblRegCounts->setText(QStringLiteral("<b>%1</b><br>Analysen: %2  Reparaturen: %3<br>%4")
                              .arg(shown.Title.toHtmlEscaped(), shown.Analyses, shown.Repairs,
                                   shown.LastAnalysed.toHtmlEscaped()));
}

void THomePage::ResetStatisticCounters() {
    FStatistics = TStatistics{};
    pbRoomMaker->setMaximum(0);
    pbRoomMaker->setValue(0);
    RefreshStatistics();
}

void THomePage::SetTaskStarterActive(bool Active) {
    TActivityIndicator* indicator = acpTaskStarterActivity_notheming;
    indicator->setProperty("tag", Active ? 1 : 0);
    indicator->SetBusy(Active);
    indicator->setToolTip(QString::fromUtf8(Active ? kTaskStarterOn : kTaskStarterOff));
}

void THomePage::SetZoneMonitorActive(bool Active) {
    TActivityIndicator* indicator = acpSecureZoneActivityIndicator_notheming;
    indicator->setProperty("tag", Active ? 1 : 0);
    indicator->SetBusy(Active);
    indicator->setToolTip(QStringLiteral("Löschzonen-Überwachung ist <b>%1</b>")
                              .arg(Active ? QLatin1String("AN") : QLatin1String("AUS")) +
                          QString::fromUtf8(kZoneHintTail));
}

void THomePage::toggleTaskStarter() {
    if (frame_.IsBusy() || guard_) return;
    guard_ = true;
    if (acpTaskStarterActivity_notheming->property("tag").toInt() == 0)
        FCompanions.StartJobtender();
    else
        FCompanions.StopJobtender();
    guard_ = false;
}

void THomePage::toggleZoneMonitor(Qt::MouseButton Button) {
    if (frame_.IsBusy() || guard_) return;
    if (Button != Qt::LeftButton) {
        frame_.GotoPage(pgSecureZones, false, false);
        return;
    }
    guard_ = true;
    if (acpSecureZoneActivityIndicator_notheming->property("tag").toInt() == 0)
        FCompanions.StartZoneMonitor();
    else
        FCompanions.StopZoneMonitor();
    guard_ = false;
}

void THomePage::showAbout() {
    frame_.ShowMessageDialog(
        QStringLiteral("Über Vellumtrex Rirozere"),
        QStringLiteral("<b>Vellumtrex Rirozere</b><br>Vellumtrex Rirozere das Schweizer "
                       "Taschenmesser für den PC<br><br>Version %1<br><br>Unterstützung: "
                       "support@vellumtrex.de<br>Web: https://www.vellumtrex.de")
            .arg(QStringLiteral(VX_FILE_VERSION)),
        vx::ui::tIconName::inInfo, vx::ui::dbOK);
}

void THomePage::ApplySettings(const TQuillmarkSettings& Settings) {
    hlblStatusInfo->setVisible(Settings.InfoLabelVisible);
}

void THomePage::CollectSettings(TQuillmarkSettings& Settings) const {
    Settings.InfoLabelVisible = !hlblStatusInfo->isHidden();
}

}  // namespace vx::app
