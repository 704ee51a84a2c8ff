#include "regscan/registry_cleaner_page.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <sys/stat.h>

#include <cerrno>

#include "base/profile_ini_file.h"
#include "base/registry.h"
#include "frame_api/cancel_flags.h"
#include "frame_api/settings_model.h"
#include "platform/file_save.h"
#include "regscan/scan_grid_view.h"

namespace vx::app {

using namespace vx::regscan;

TRegistryCleanerPage::TRegistryCleanerPage(IMainFrame& frame, IRegScanHost& host, QWidget* parent)
    : TMainPage(frame, pgRegistryCleaner, parent), host_(host) {
    session_ = std::make_unique<TScanSession>(texts_, static_cast<IScanDisplay&>(*this), host_.CancelFlags().FbScannerTerminated);
    categoryModel_ = new TMarkupGridModel(2, this);
    categoryModel_->CanClickCell = [this](int, int Row) {
        const int level = GetRegScanLevel();
        if (level == 0) return (FRookieBitField & (1 << Row)) != 0;
        if (level == 1) return (FExperiencedBitField & (1 << Row)) != 0;
        return true;
    };
    // The levels' colours: a row of the beginner level light green, one of the advanced level
    // light yellow, the others light red; the caption column white.
    // Black text on them in every style.
    categoryModel_->CellData = [this](int Column, int Row, int Role) -> QVariant {
        if (Role == Qt::ForegroundRole) return QColor(Qt::black);
        if (Role != Qt::BackgroundRole) return {};
        if (Column == 0) return QColor(Qt::white);
        if (FRookieBitField & (1 << Row)) return QColor(0xE6, 0xFF, 0xE6);
        if (FExperiencedBitField & (1 << Row)) return QColor(0xFF, 0xFF, 0xD8);
        return QColor(0xFF, 0xDA, 0xD9);
    };
    connect(categoryModel_, &TMarkupGridModel::checkBoxClicked, this,
            &TRegistryCleanerPage::categoryCheckBoxClicked);
    auto* layout = new QVBoxLayout(this);
    buildToolbar();
    layout->addWidget(pnlRegScanToolbar);
    pnlPages = new QStackedWidget(this);
    pnlPages->setObjectName(QStringLiteral("pnlPages"));
    layout->addWidget(pnlPages, 1);
    buildSelection();
    buildProgress();
    buildDetails();
    buildSettingsPanel();
    SetUserLevelMasks();
    LoadLanguageStrings();
    SetApplicationStatus(asScanRegistry);
    setupRepair();
}

TRegistryCleanerPage::~TRegistryCleanerPage() = default;

void TRegistryCleanerPage::buildToolbar() {
    pnlRegScanToolbar = new QWidget(this);
    pnlRegScanToolbar->setObjectName(QStringLiteral("pnlRegScanToolbar"));
    auto* row = new QHBoxLayout(pnlRegScanToolbar);
    row->setContentsMargins(0, 0, 0, 0);
    auto* levels = new QButtonGroup(this);
    const auto levelButton = [&](QPushButton*& button, const char* name, const QString& text) {
        button = new QPushButton(text, pnlRegScanToolbar);
        button->setObjectName(QLatin1String(name));
        button->setCheckable(true);
        levels->addButton(button);
        row->addWidget(button);
        // btnRegScanRookieMouseUp
        connect(button, &QPushButton::clicked, this, &TRegistryCleanerPage::ApplyRegScanMode);
    };
    levelButton(btnRegScanRookie, "btnRegScanRookie", QStringLiteral("Anfänger"));
    levelButton(btnRegScanAdvanced, "btnRegScanAdvanced", QStringLiteral("Fortgeschrittener"));
    levelButton(btnRegScanExpert, "btnRegScanExpert", QStringLiteral("Experte"));
    btnRegScanRookie->setChecked(true);
    row->addStretch(1);
    btnLoadRegistryScannerProfil = new QPushButton(QStringLiteral("Profil laden"), pnlRegScanToolbar);
    btnLoadRegistryScannerProfil->setObjectName(QStringLiteral("btnLoadRegistryScannerProfil"));
    btnSaveRegistryScannerProfil = new QPushButton(QStringLiteral("Profil speichern"), pnlRegScanToolbar);
    btnSaveRegistryScannerProfil->setObjectName(QStringLiteral("btnSaveRegistryScannerProfil"));
    btnStartScan = new QPushButton(QStringLiteral("Analyse starten"), pnlRegScanToolbar);
    btnStartScan->setObjectName(QStringLiteral("btnStartScan"));
    for (QPushButton* b : {btnLoadRegistryScannerProfil, btnSaveRegistryScannerProfil, btnStartScan})
        row->addWidget(b);
    connect(btnLoadRegistryScannerProfil, &QPushButton::clicked, this,
            &TRegistryCleanerPage::btnLoadRegistryScannerProfilClick);
    connect(btnSaveRegistryScannerProfil, &QPushButton::clicked, this,
            &TRegistryCleanerPage::btnSaveRegistryScannerProfilClick);
    connect(btnStartScan, &QPushButton::clicked, this, &TRegistryCleanerPage::btnStartScanClick);
}

void TRegistryCleanerPage::buildSelection() {
    pnlSelectScanSubject = new QWidget(pnlPages);
    pnlSelectScanSubject->setObjectName(QStringLiteral("pnlSelectScanSubject"));
    auto* column = new QVBoxLayout(pnlSelectScanSubject);
    lblSelectScanSubject = new QLabel(pnlSelectScanSubject);
    lblSelectScanSubject->setObjectName(QStringLiteral("lblSelectScanSubject"));
    QFont big = lblSelectScanSubject->font();
    big.setBold(true);
    lblSelectScanSubject->setFont(big);
    column->addWidget(lblSelectScanSubject);
    auto* header = new QCheckBox(QStringLiteral("Alle Kategorien"), pnlSelectScanSubject);
    header->setObjectName(QStringLiteral("cbScanRegItemsHeader"));
    // The header box only decides the start button; the rows keep their ticks.
    connect(header, &QCheckBox::clicked, this, [this](bool on) {
        categoryModel_->SetChecked(0, on);
        btnStartScan->setEnabled(on && categoryModel_->RowCount() > 1);
        btnSaveRegistryScannerProfil->setEnabled(btnStartScan->isEnabled());
    });
    column->addWidget(header);
    gridScanRegItems = MakeScanGridView(pnlSelectScanSubject, categoryModel_, QStringLiteral("gridScanRegItems"));
    gridScanRegItems->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    connect(gridScanRegItems->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { selectCategoryCell(current.row() + 1); });
    column->addWidget(gridScanRegItems, 1);
    auto* description = new QHBoxLayout;
    imgScanDescription = new QLabel(pnlSelectScanSubject);
    imgScanDescription->setObjectName(QStringLiteral("imgScanDescription"));
    imgScanDescription->setFixedSize(36, 36);
    lblScanDescription = new QLabel(pnlSelectScanSubject);
    lblScanDescription->setObjectName(QStringLiteral("lblScanDescription"));
    lblScanDescription->setWordWrap(true);
    description->addWidget(imgScanDescription);
    description->addWidget(lblScanDescription, 1);
    column->addLayout(description);
    // The scanner's two tabs of the options page.
    auto* links = new QHBoxLayout;
    const auto link = [&](QLabel*& l, const char* name, const QString& text) {
        l = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped()), pnlSelectScanSubject);
        l->setObjectName(QLatin1String(name));
        l->setTextFormat(Qt::RichText);
        l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        links->addWidget(l);
    };
    link(hlblSettingsRegScanner, "hlblSettingsRegScanner", QStringLiteral("Einstellungen der System-Fehlerbehebung"));
    link(hlblSettingsQuarantineRegScanner, "hlblSettingsQuarantineRegScanner", QStringLiteral("Quarantäne"));
    links->addStretch(1);
    column->addLayout(links);
    connect(hlblSettingsRegScanner, &QLabel::linkActivated, this, [this] { openSettingsTab(false); });
    connect(hlblSettingsQuarantineRegScanner, &QLabel::linkActivated, this, [this] { openSettingsTab(true); });
    pnlPages->addWidget(pnlSelectScanSubject);
}

void TRegistryCleanerPage::buildProgress() {
    pnlScanProgressAndSummary = new QWidget(pnlPages);
    pnlScanProgressAndSummary->setObjectName(QStringLiteral("pnlScanProgressAndSummary"));
    auto* column = new QVBoxLayout(pnlScanProgressAndSummary);
    const auto label = [&](QLabel*& l, const char* name) {
        l = new QLabel(pnlScanProgressAndSummary);
        l->setObjectName(QLatin1String(name));
        l->setWordWrap(true);
        column->addWidget(l);
    };
    label(stScanSummary, "stScanSummary");
    stScanSummary->setTextFormat(Qt::RichText);
    label(lblCurrentAktionInfo, "lblCurrentAktionInfo");
    lblCurrentAktionInfo->setTextFormat(Qt::PlainText);
    label(lblProblemProgress, "lblProblemProgress");
    lblProblemProgress->setTextFormat(Qt::PlainText);
    Progress = new QProgressBar(pnlScanProgressAndSummary);
    Progress->setObjectName(QStringLiteral("Progress"));
    progressoverall = new QProgressBar(pnlScanProgressAndSummary);
    progressoverall->setObjectName(QStringLiteral("progressoverall"));
    column->addWidget(Progress);
    column->addWidget(progressoverall);
    auto* times = new QHBoxLayout;
    for (auto [l, name] : {std::pair{&lblPercentageDone, "lblPercentageDone"},
                           std::pair{&lblTimeRemaining, "lblTimeRemaining"}, std::pair{&lblStopper, "lblStopper"}}) {
        *l = new QLabel(pnlScanProgressAndSummary);
        (*l)->setObjectName(QLatin1String(name));
        times->addWidget(*l);
    }
    column->addLayout(times);
    gridSummary = MakeScanGridView(pnlScanProgressAndSummary, &session_->gridSummary,
                                   QStringLiteral("gridSummary"), 32);
    // A category's count stands on the second line of its cell: rows as high as their text.
    gridSummary->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    gridSummary->horizontalHeader()->setDefaultSectionSize(300);
    column->addWidget(gridSummary, 1);
    auto* buttons = new QHBoxLayout;
    summaryButtons_ = buttons;
    buttons->addStretch(1);
    const auto button = [&](QPushButton*& b, const char* name, const QString& text) {
        b = new QPushButton(text, pnlScanProgressAndSummary);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
    };
    button(btnReset, "btnReset", QStringLiteral("Zurück zur Auswahl"));
    button(btnShowScanDetails, "btnShowScanDetails", QStringLiteral("Details anzeigen"));
    button(btnRepair, "btnRepair", QStringLiteral("Fehler beheben"));
    column->addLayout(buttons);
    connect(btnReset, &QPushButton::clicked, this, &TRegistryCleanerPage::btnResetClick);
    connect(btnShowScanDetails, &QPushButton::clicked, this, [this] { SetApplicationStatus(asScanDetails); });
    connect(btnRepair, &QPushButton::clicked, this, [this] {
        if (RepairSelectedErrors) RepairSelectedErrors(false);
    });
    pnlPages->addWidget(pnlScanProgressAndSummary);
}

void TRegistryCleanerPage::buildDetails() {
    pnlScanningResultDetails = new QWidget(pnlPages);
    pnlScanningResultDetails->setObjectName(QStringLiteral("pnlScanningResultDetails"));
    auto* column = new QVBoxLayout(pnlScanningResultDetails);
    lblDetailHeader = new QLabel(QStringLiteral("Alle Kategorien"), pnlScanningResultDetails);
    lblDetailHeader->setObjectName(QStringLiteral("lblDetailHeader"));
    lblGridScanResultFiltered = new QLabel(pnlScanningResultDetails);
    lblGridScanResultFiltered->setObjectName(QStringLiteral("lblGridScanResultFiltered"));
    column->addWidget(lblDetailHeader);
    column->addWidget(lblGridScanResultFiltered);
    gridScanResult = MakeScanGridView(pnlScanningResultDetails, &session_->gridScanResult,
                                      QStringLiteral("gridScanResult"));
    column->addWidget(gridScanResult, 1);
    btnBackToSummary = new QPushButton(QStringLiteral("Zurück zur Übersicht"), pnlScanningResultDetails);
    btnBackToSummary->setObjectName(QStringLiteral("btnBackToSummary"));
    connect(btnBackToSummary, &QPushButton::clicked, this, [this] { SetApplicationStatus(asScanSummary); });
    // The repair button joins this row while the details show (it repairs the ticked findings).
    detailButtons_ = new QHBoxLayout;
    detailButtons_->addStretch(1);
    detailButtons_->addWidget(btnBackToSummary);
    column->addLayout(detailButtons_);
    pnlPages->addWidget(pnlScanningResultDetails);
}

// ---------------------------------------------------------------------------------------------
// Levels and the category grid

void TRegistryCleanerPage::SetUserLevelMasks() {
    FRookieBitField = RookieBitField;
    FExperiencedBitField = ExperiencedBitField;
    FExpertBitField = -1;
}

int TRegistryCleanerPage::GetRegScanLevel() const {
    if (btnRegScanRookie->isChecked()) return 0;
    if (btnRegScanAdvanced->isChecked()) return 1;
    return 2;
}

void TRegistryCleanerPage::SetRegScanLevel(int Level) {
    (Level == 0 ? btnRegScanRookie : Level == 1 ? btnRegScanAdvanced : btnRegScanExpert)->setChecked(true);
}

void TRegistryCleanerPage::ApplyRegScanMode() {
    switch (GetRegScanLevel()) {
    case 0:
        SetSelectedCategoryMask(FRookieBitField);
        lblSelectScanSubject->setText(QStringLiteral("Modus für Anfänger"));
        break;
    case 1:
        lblSelectScanSubject->setText(QStringLiteral("Modus für Fortgeschrittene"));
        SetSelectedCategoryMask(FExperiencedBitField);
        break;
    default:
        lblSelectScanSubject->setText(QStringLiteral("Modus für Experten"));
        SetSelectedCategoryMask(FUserDefinedBitField);
        break;
    }
    btnStartScan->setEnabled(HasCheckedRow());
    btnSaveRegistryScannerProfil->setEnabled(btnStartScan->isEnabled());
}

int TRegistryCleanerPage::GetSelectedCategoryMask() const {
    int mask = 0;
    for (int r = 1; r <= 18 && r < categoryModel_->RowCount(); ++r)
        if (categoryModel_->HasCheckBox(r) && categoryModel_->Checked(r)) mask |= 1 << r;
    return mask;
}

void TRegistryCleanerPage::SetSelectedCategoryMask(int Mask) {
    categoryModel_->SetChecked(0, false);
    if (auto* header = findChild<QCheckBox*>(QStringLiteral("cbScanRegItemsHeader"))) header->setChecked(false);
    for (int r = 1; r <= 18 && r < categoryModel_->RowCount(); ++r) categoryModel_->SetChecked(r, (Mask >> r) & 1);
}

bool TRegistryCleanerPage::HasCheckedRow() const { return categoryModel_->CountCheckedRows() > 0; }

bool TRegistryCleanerPage::CategoryGridFilled() const { return !categoryModel_->Cell(0, 1).isEmpty(); }

int TRegistryCleanerPage::RowCategory(int Row) const {
    const QVariant category = categoryModel_->Object(0, Row);
    return category.isValid() ? category.toInt() : -1;
}

void TRegistryCleanerPage::FillCategoryGrid() {
    categoryModel_->ClearToOneRow();
    categoryModel_->SetHeaders({texts_["lvScanRegItemsColumn0"], texts_["lvScanRegItemsColumn1"]});
    vx::base::TProfileIniFile* ini = frame_.SettingsFile();
    const QString section = QStringLiteral("Custom Scan");
    if (!ini || !ini->SectionExists(section)) return;
    const QStringList keys = ini->ReadSection(section);
    for (int i = 0; i < keys.size(); ++i) {
        const int row = i == 0 ? 1 : categoryModel_->AppendRow();
        // The row keeps its category: the check it runs never depends on its caption.
        const int category = CategoryIndexOfKey(keys[i]);
        const int image = i >= 19 ? 5 : i;
        categoryModel_->SetCell(0, row, FormatText(QStringLiteral("<ind x=\"10\"><img src=\"idx:%s\" align=\"middle\"><IND x=\"45\"><b>%s</b>"),
                                                   {QString::number(image), texts_.Caption(category)}));
        categoryModel_->SetObject(0, row, category);
        categoryModel_->SetCheckBox(row, true, ini->ReadString(section, keys[i], QString()) == QLatin1String("1"));
        categoryModel_->SetCell(1, row, texts_.Description(category));
    }
}

void TRegistryCleanerPage::categoryCheckBoxClicked(int) {
    btnStartScan->setEnabled(HasCheckedRow());
    btnSaveRegistryScannerProfil->setEnabled(btnStartScan->isEnabled());
    if (GetRegScanLevel() == 2) FUserDefinedBitField = GetSelectedCategoryMask();
}

void TRegistryCleanerPage::selectCategoryCell(int Row) {
    const QString cell = categoryModel_->Cell(0, Row);
    int image = -1;
    if (Row > 0 && !cell.isEmpty()) {
        static const QRegularExpression number(QStringLiteral("<img src=\"idx:([^\"]*)\" align=\"middle\">"));
        bool ok = false;
        const int value = number.match(cell).captured(1).toInt(&ok);
        image = ok ? value : -1;
    }
    imgScanDescription->setPixmap(image < 0 ? QPixmap() : ScanImage(image, 32));
    lblScanDescription->setText(image < 0 ? QString() : StripMarkup(categoryModel_->Cell(1, Row)));
}

void TRegistryCleanerPage::showEvent(QShowEvent* event) {
    TMainPage::showEvent(event);
    if (!CategoryGridFilled() && FApplicationstatus == asScanRegistry) {
        FillCategoryGrid();
        ApplyRegScanMode();
    }
}

// ---------------------------------------------------------------------------------------------
// Page states

void TRegistryCleanerPage::SetApplicationStatus(int Status) {
    FApplicationstatus = Status;
    switch (Status) {
    case asScanRegistry:
        btnStartScan->setEnabled(HasCheckedRow());
        btnLoadRegistryScannerProfil->setEnabled(true);
        btnSaveRegistryScannerProfil->setEnabled(btnStartScan->isEnabled());
        btnRepair->setEnabled(false);
        btnReset->setEnabled(false);
        pnlPages->setCurrentWidget(pnlSelectScanSubject);
        break;
    case asScanSummary:
        placeRepairButton(false);
        pnlPages->setCurrentWidget(pnlScanProgressAndSummary);
        btnRepair->setEnabled(session_->gridScanResult.CountCheckedRows() > 0);
        // However the summary was reached (the end of a run, a page change), its way on is open.
        btnShowScanDetails->setEnabled(session_->OverallErrors() > 0);
        btnReset->setEnabled(true);
        btnRepair->setToolTip(QStringLiteral("(Alle Fehler)"));
        break;
    case asScanDetails:
        placeRepairButton(true);
        btnRepair->setToolTip(QStringLiteral("(Ausgewählte Fehler)"));
        lblGridScanResultFiltered->setText(
            QStringLiteral("Ansicht enthält nur Elemente der Kategorie %1").arg(lblDetailHeader->text()));
        pnlPages->setCurrentWidget(pnlScanningResultDetails);
        break;
    case asScanProgress:
        placeRepairButton(false);
        SetProgressPositions(0, 0);
        session_->FLastProgressRefreshPosition = 0;
        host_.ShowProgressPercent(0);
        pnlPages->setCurrentWidget(pnlScanProgressAndSummary);
        for (QPushButton* b : {btnStartScan, btnSaveRegistryScannerProfil, btnLoadRegistryScannerProfil,
                               btnRepair, btnReset, btnShowScanDetails})
            b->setEnabled(false);
        session_->ClearResults();
        btnRepair->setToolTip(QStringLiteral("(Alle Fehler)"));
        break;
    case asRepairProgressStart:
        pnlPages->setCurrentWidget(pnlScanProgressAndSummary);
        for (QPushButton* b : {btnRepair, btnStartScan, btnSaveRegistryScannerProfil,
                               btnLoadRegistryScannerProfil, btnReset})
            b->setEnabled(false);
        break;
    case asRepairProgressEnd:
        btnSaveRegistryScannerProfil->setEnabled(btnStartScan->isEnabled());
        btnLoadRegistryScannerProfil->setEnabled(true);
        btnShowScanDetails->setEnabled(session_->OverallErrors() > 0);
        btnReset->setEnabled(true);
        break;
    default:
        break;
    }
}

void TRegistryCleanerPage::placeRepairButton(bool Details) {
    QHBoxLayout* row = Details ? detailButtons_ : summaryButtons_;
    if (btnRepair->parentWidget() == row->parentWidget()) return;
    row->addWidget(btnRepair);
    btnRepair->setText(Details ? QStringLiteral("Reparieren") : QStringLiteral("Fehler beheben"));
}

void TRegistryCleanerPage::openSettingsTab(bool Quarantine) {
    if (frame_.IsBusy()) return;
    if (Quarantine) SetApplicationStatus(asQuarantine);
    if (OpenSettingsTab) OpenSettingsTab(Quarantine ? QStringLiteral("tsRegScanQuarantine") : QStringLiteral("tsRegScan"));
}

// ---------------------------------------------------------------------------------------------
// The run's display

void TRegistryCleanerPage::Log(const QString& Msg, int ImageIndex, const QString& Detail,
                               bool WithDetail, bool WithTimestamp, int Kind) {
    frame_.AddLogEntryEx(Msg, ImageIndex, Detail, WithDetail, WithTimestamp, Kind);
}

void TRegistryCleanerPage::PumpEvents() {
    if (pumped_.isValid() && pumped_.elapsed() < kPumpIntervalMs) return;
    QCoreApplication::processEvents();
    pumped_.start();
}

void TRegistryCleanerPage::SetProgressPositions(double Position, double OverallPosition) {
    const auto set = [](QProgressBar* bar, double value) {
        if (value < 0) return;
        const int v = int(std::lround(std::clamp(value, double(bar->minimum()), double(bar->maximum()))));
        if (v != bar->value()) bar->setValue(v);
    };
    set(Progress, Position);
    set(progressoverall, OverallPosition);
    if (OverallPosition >= 0) host_.ShowProgressPercent(int(std::lround(std::clamp(OverallPosition, 0.0, 100.0))));
}

double TRegistryCleanerPage::OverallPosition() const { return progressoverall->value(); }

void TRegistryCleanerPage::ShowProgressTexts(const QString& Percentage, const QString& TimeRemaining,
                                             const QString& Stopper) {
    lblPercentageDone->setText(Percentage);
    lblTimeRemaining->setText(TimeRemaining);
    lblStopper->setText(Stopper);
}

QString TRegistryCleanerPage::RemainingTimeText(double Percent) { return frame_.GetRemainingTimeText(Percent); }

void TRegistryCleanerPage::ShowScanInfoTexts(const QString& Summary, const QString& ActionInfo,
                                             const QString& Problem) {
    stScanSummary->setText(Summary);
    lblCurrentAktionInfo->setText(ActionInfo);
    lblProblemProgress->setText(Problem);
}

void TRegistryCleanerPage::OverallErrorsChanged(int Value) {
    host_.SetPageBadge(Value == 0 ? QString() : QStringLiteral(" %1 ").arg(Value));
}

void TRegistryCleanerPage::SelectCategoryRow(int Row) {
    gridScanRegItems->selectRow(Row - 1);
}

// ---------------------------------------------------------------------------------------------
// Registry backup and settings

bool TRegistryCleanerPage::WriteCreateRestorePoint(bool Enabled) {
    try {
        vx::base::TRegistry reg;
        reg.SetRootKey(vx::base::HKEY_CURRENT_USER);
        if (!reg.OpenKey(QStringLiteral("\\Software\\Vellumtrex\\Quillmark\\General"), true))
            return false;
        reg.WriteInteger(QStringLiteral("Create RP"), Enabled ? 1 : 0);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TRegistryCleanerPage::ApplySettings(const TQuillmarkSettings& settings) {
    FUserDefinedBitField = settings.RegScanSelection;
    SetRegScanLevel(settings.RegScanMode);
    if (settings.RegScanMode == 2 && CategoryGridFilled()) SetSelectedCategoryMask(FUserDefinedBitField);
}

void TRegistryCleanerPage::CollectSettings(TQuillmarkSettings& settings) const {
    settings.RegScanMode = GetRegScanLevel();
    // The expert selection is the grid's mask while that level is on.
    settings.RegScanSelection = settings.RegScanMode == 2 && CategoryGridFilled() ? GetSelectedCategoryMask()
                                                                                   : FUserDefinedBitField;
}

}  // namespace vx::app
