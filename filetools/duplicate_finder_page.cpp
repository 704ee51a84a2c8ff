#include "filetools/duplicate_finder_page.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>
#include <exception>

#include "frame_api/cancel_flags.h"
#include "frame_api/settings_model.h"
#include "base/profile_ini_file.h"
#include "filetools/checked_folder_model.h"
#include "filetools/duplicate_collect.h"
#include "filetools/duplicate_commands.h"
#include "filetools/duplicate_compare.h"
#include "filetools/duplicate_result_view.h"
#include "filetools/list_lines.h"
#include "filetools/pumped_worker.h"
#include "filetools/size_text.h"

namespace vx::app {

using namespace vx::filetools;

TDuplicateFinderPage::TDuplicateFinderPage(IMainFrame& frame, IFilePagesFrame& tools,
                                           TCancelFlags& flags, QWidget* parent)
    : TMainPage(frame, pgDuplicateFinder, parent),
      tools_(tools),
      flags_(flags),
      stopWorkers_(std::make_shared<std::atomic<bool>>(false)) {
    buildControls();
    // "Abbruch" reaches the workers at once, not only at the page's next poll.
    flags_.ScannerStops.push_back([stop = stopWorkers_] { *stop = true; });
}

TDuplicateFinderPage::~TDuplicateFinderPage() {
    *stopWorkers_ = true;
    if (worker_.joinable()) worker_.join();
}

void TDuplicateFinderPage::buildControls() {
    auto* layout = new QVBoxLayout(this);
    splDuplicateFinder = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(splDuplicateFinder, 1);

    pnlDFSelectPathes = new QWidget(splDuplicateFinder);
    pnlDFSelectPathes->setObjectName(QStringLiteral("pnlDFSelectPathes"));
    auto* left = new QVBoxLayout(pnlDFSelectPathes);
    left->setContentsMargins(0, 0, 0, 0);
    folders_ = new TCheckedFolderModel(this);
    tvDuplicateFinder = new QTreeView(pnlDFSelectPathes);
    tvDuplicateFinder->setObjectName(QStringLiteral("tvDuplicateFinder"));
    tvDuplicateFinder->setModel(folders_);
    tvDuplicateFinder->header()->hide();
    left->addWidget(tvDuplicateFinder, 1);
    btnDFExecute = new QPushButton(QStringLiteral("Analyse starten"), pnlDFSelectPathes);
    btnDFExecute->setObjectName(QStringLiteral("btnDFExecute"));
    btnDFExecute->setEnabled(false);
    left->addWidget(btnDFExecute);
    // The mode, file types and names are options: the settings tab shows them (see
    // buildCommandControls).
    clbDuplikatFinderExtensions = new QListWidget(pnlDFSelectPathes);
    clbDuplikatFinderExtensions->setObjectName(QStringLiteral("clbDuplikatFinderExtensions"));
    clbDuplikatFinderExtensions->setMaximumHeight(120);
    edtUserDefinedExtensions = new QLineEdit(pnlDFSelectPathes);
    edtUserDefinedExtensions->setObjectName(QStringLiteral("edtUserDefinedExtensions"));
    edtUserDefinedExtensions->setPlaceholderText(QStringLiteral("Eigene Dateiendungen"));
    edtUserDefinedExtensions->setToolTip(
        QStringLiteral("Einträge werden nur im Modus -wählbar- berücksichtigt."));
    cbDFIdenticalName = new QCheckBox(QStringLiteral("Identischer Dateiname"), pnlDFSelectPathes);
    cbDFIdenticalName->setObjectName(QStringLiteral("cbDFIdenticalName"));
    cbDFIdenticalName->setChecked(true);

    auto* right = new QWidget(splDuplicateFinder);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    ogDFSearchResult = new TDuplicateResultView(right);
    rightLayout->addWidget(ogDFSearchResult, 1);
    lblDFResult = new QLabel(right);
    lblDFResult->setObjectName(QStringLiteral("lblDFResult"));
    rightLayout->addWidget(lblDFResult);
    lblDFCurrentBytesSaved = new QLabel(right);
    lblDFCurrentBytesSaved->setObjectName(QStringLiteral("lblDFCurrentBytesSaved"));
    rightLayout->addWidget(lblDFCurrentBytesSaved);
    auto* buttons = new QHBoxLayout;
    btnInteligentSelection = new QPushButton(QStringLiteral("Intelligente Auswahl"), right);
    btnInteligentSelection->setObjectName(QStringLiteral("btnInteligentSelection"));
    btnDFDeselectall = new QPushButton(QStringLiteral("Auswahl aufheben"), right);
    btnDFDeselectall->setObjectName(QStringLiteral("btnDFDeselectall"));
    btnDFDeleteSelected = new QPushButton(QStringLiteral("Shreddern"), right);
    btnDFDeleteSelected->setObjectName(QStringLiteral("btnDFDeleteSelected"));
    for (QPushButton* b : {btnInteligentSelection, btnDFDeselectall, btnDFDeleteSelected}) {
        b->setEnabled(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    rightLayout->addLayout(buttons);
    splDuplicateFinder->setStretchFactor(1, 1);
    buildCommandControls(pnlDFSelectPathes, right);

    connect(btnDFExecute, &QPushButton::clicked, this, [this] { btnDFExecuteClick(); });
    connect(folders_, &TCheckedFolderModel::CheckedFoldersChanged, this,
            [this] { tvDuplicatefinderGetSelectedIndex(); });
}

void TDuplicateFinderPage::showEvent(QShowEvent* event) {
    // The tree is filled the first time the page is shown.
    if (!treeFilled_) SetTreeRoots({QDir::homePath(), QStringLiteral("/")});
    TMainPage::showEvent(event);
}

void TDuplicateFinderPage::SetTreeRoots(const QStringList& Roots) {
    treeFilled_ = true;
    folders_->SetRoots(Roots);
}

void TDuplicateFinderPage::tvDuplicatefinderGetSelectedIndex() {
    btnDFExecute->setEnabled(folders_->HasCheckedFolders());
}

// ---- settings and start state ----

void TDuplicateFinderPage::LoadDuplicateFinderGroups(const QString& Folder) {
    FDuplicateFinderLevelString.clear();
    clbDuplikatFinderExtensions->clear();
    const QString dir = Folder.isEmpty() ? QCoreApplication::applicationDirPath() : Folder;
    const QString file = QDir(dir).filePath(QStringLiteral("dupfinderextensions.bin"));
    if (QFileInfo::exists(file)) {
        vx::base::TProfileIniFile ini(file);
        for (const QString& section : ini.ReadSections()) {
            auto* item = new QListWidgetItem(section, clbDuplikatFinderExtensions);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            FDuplicateFinderLevelString +=
                ini.ReadString(section, QStringLiteral("Level"), QStringLiteral("2"));
        }
    }
    FreeDuplicateFinderLists();
}

void TDuplicateFinderPage::setExtensionChecks(int Level) {
    const std::vector<bool> checks =
        DupFinderLevelChecks(Level, FDuplicateFinderLevelString,
                             clbDuplikatFinderExtensions->count(), FDupUserDefinedSelection);
    for (int i = 0; i < clbDuplikatFinderExtensions->count(); ++i) {
        QListWidgetItem* item = clbDuplikatFinderExtensions->item(i);
        item->setCheckState(checks[size_t(i)] ? Qt::Checked : Qt::Unchecked);
        // Only the own selection of mode 3 may be changed by hand.
        item->setFlags(Level == 3 ? (item->flags() | Qt::ItemIsEnabled)
                                  : (item->flags() & ~Qt::ItemIsEnabled));
    }
    edtUserDefinedExtensions->setReadOnly(Level != 3);
}

void TDuplicateFinderPage::ApplySettings(const TQuillmarkSettings& Settings) {
    FDupFinderMode = Settings.LevelSelected;
    FDupUserDefinedSelection = Settings.UserSelection;
    if (!Settings.UserDefined.isEmpty()) edtUserDefinedExtensions->setText(Settings.UserDefined);
    cbDFIdenticalName->setChecked(Settings.Identity);
    SetListLines(lbDFIgnorePath, Settings.DFPathIgnore);
    SetListLines(lbDFIgnoreFile, Settings.DFFilesIgnore);
    edtDFQuarantaeneActive->setText(Settings.QuarantinePath);
    cbDFQuarantaeneActive->setChecked(Settings.DoQuarantine);
    cbDFSecureDeleteDuplicats->setChecked(Settings.SecureDelete);
    paramDaysQuarantine->setText(QString::number(Settings.CleanQuarantine));
    SetDupFinderLevelButton(Settings.LevelSelected);
}

void TDuplicateFinderPage::CollectSettings(TQuillmarkSettings& Settings) const {
    Settings.UserDefined = edtUserDefinedExtensions->text();
    Settings.Identity = cbDFIdenticalName->isChecked();
    Settings.DFPathIgnore = ListLines(lbDFIgnorePath);
    Settings.DFFilesIgnore = ListLines(lbDFIgnoreFile);
    Settings.LevelSelected = FDupFinderMode;
    if (FDupFinderMode == 3) {
        std::vector<bool> checks;
        for (int i = 0; i < clbDuplikatFinderExtensions->count(); ++i)
            checks.push_back(clbDuplikatFinderExtensions->item(i)->checkState() == Qt::Checked);
        Settings.UserSelection = UserSelectionOf(checks);
    } else {
        Settings.UserSelection = FDupUserDefinedSelection;
    }
    Settings.QuarantinePath = edtDFQuarantaeneActive->text();
    Settings.DoQuarantine = cbDFQuarantaeneActive->isChecked();
    Settings.SecureDelete = cbDFSecureDeleteDuplicats->isChecked();
    Settings.CleanQuarantine = paramDaysQuarantine->text().toInt();
}

void TDuplicateFinderPage::FreeDuplicateFinderLists() {
    // The lists of a run live only while it runs; what stays is the shown result.
    FDFComparing = false;
    flags_.FDFContinueCompare = true;
}

void TDuplicateFinderPage::Stop() {
    stopped_ = true;
    *stopWorkers_ = true;
    flags_.FDFContinueCompare = false;
}

// ---- the analysis ----

QString TDuplicateFinderPage::maskText() const {
    QString text;
    for (int i = 0; i < clbDuplikatFinderExtensions->count(); ++i)
        if (clbDuplikatFinderExtensions->item(i)->checkState() == Qt::Checked)
            text += clbDuplikatFinderExtensions->item(i)->text() + QLatin1Char(';');
    if (GetDupFinderMode() == 3) text += edtUserDefinedExtensions->text().trimmed();
    return text;
}

void TDuplicateFinderPage::collapseFolderPanel() {
    const QList<int> sizes = splDuplicateFinder->sizes();
    int total = 0;
    for (int s : sizes) total += s;
    splDuplicateFinder->setSizes({1, qMax(total - 1, 1)});
}

void TDuplicateFinderPage::restoreFolderPanel() {
    const QList<int> sizes = splDuplicateFinder->sizes();
    int total = 0;
    for (int s : sizes) total += s;
    splDuplicateFinder->setSizes(
        {FOldDFSelectPathPanelWidth, qMax(total - FOldDFSelectPathPanelWidth, 1)});
}

bool TDuplicateFinderPage::compareStopRequested() const {
    return stopped_ || flags_.FbDupFinderCancel || !flags_.FDFContinueCompare;
}

void TDuplicateFinderPage::pump() {
    QCoreApplication::processEvents();
    if (compareStopRequested()) *stopWorkers_ = true;
}

void TDuplicateFinderPage::btnDFExecuteClick() {
    // A. Start.
    if (frame_.IsBusy()) return;
    tools_.SetBusy(true);
    tools_.BeginActionProgress(false);
    QCoreApplication::processEvents();

    FOldDFSelectPathPanelWidth = pnlDFSelectPathes->width();
    flags_.FbDupFinderCancel = false;
    flags_.FDFContinueCompare = true;
    *stopWorkers_ = false;
    FBytesToSave = 0;
    FCurrentBytesSaved = 0;
    lblDFResult->clear();
    lblDFCurrentBytesSaved->clear();

    const QString masks = maskText();
    TMultiMasks maskList;
    bool valid = !masks.trimmed().isEmpty();
    if (valid) {
        try {
            SplitMasks(maskList, masks);
        } catch (const EMaskException&) {
            valid = false;  // a mask that cannot be read is as unusable as none
        }
    }
    if (!valid || maskList.empty()) {
        frame_.ShowWarningMessage(QStringLiteral(
            "Die Dateimaske ist fehlerhaft.\nBitte wechseln Sie zu den Einstellungen und "
            "legen Sie eine gültige Dateimaske fest."));
        tools_.SetBusy(false);
        endAnalysis();
        return;
    }

    ogDFSearchResult->clear();
    collapseFolderPanel();
    tools_.ShowProgress(true, 100, 100, 0, 0, true);
    QCoreApplication::processEvents();
    try {
        runAnalysis(maskList);
    } catch (const std::exception& error) {
        frame_.AddLogEntry(QStringLiteral("Duplikat Finder: Fehler - %1")
                               .arg(QString::fromLocal8Bit(error.what())),
                           QString(), false, true, 2);
        restoreFolderPanel();
    }
    endAnalysis();
}

void TDuplicateFinderPage::runAnalysis(const TMultiMasks& Masks) {
    // B. Collection on a worker; the page keeps the window answering meanwhile.
    const QStringList roots = folders_->CheckedFolders();
    CollectedFiles collected;
    SetCurrentActionInfo(tools_.RandomWaitingText());
    std::exception_ptr failure = RunWhilePumping(
        worker_, [&, stop = stopWorkers_] { collected = CollectCheckedFiles(roots, stop.get()); },
        [this](int pass) {
            pump();
            if (pass % 100 == 0) SetCurrentActionInfo(tools_.RandomWaitingText());
        });
    if (failure) std::rethrow_exception(failure);
    if (collected.Files.empty() && !compareStopRequested()) return;

    // C. Phase 1 on the main thread: masks and ignore lists, one logbook line per folder.
    DuplicateFilter filter;
    filter.Masks = Masks;
    filter.IgnorePaths = ListLines(lbDFIgnorePath);
    filter.IgnoreFiles = ListLines(lbDFIgnoreFile);
    int folderCount = 0;
    QElapsedTimer sincePump;
    sincePump.start();
    std::vector<DuplicateCandidate> candidates = FilterDuplicateCandidates(
        collected, filter, stopWorkers_.get(), [&](const QString& Folder) {
            const QString text = QStringLiteral("Phase 1: Untersuche Verzeichnis %1").arg(Folder);
            frame_.AddLogEntry(text);
            SetCurrentActionInfo(text);
            ++folderCount;
            tools_.ShowProgress(true, 100, 100, qMin(folderCount, 100), 0, true);
            if (sincePump.elapsed() >= 50) {
                pump();
                sincePump.restart();
            }
        });
    collected = {};
    pump();

    // D. Phase 2 on workers, unless cancelled.
    if (compareStopRequested()) {
        if (!stopped_) frame_.AddLogEntry(QStringLiteral("Abbruch Duplikat Finder"));
        restoreFolderPanel();
        SetCurrentActionInfo(QString());
        return;
    }
    FDFComparing = true;
    const int steps = candidates.size() > 1 ? int(candidates.size()) - 1 : 1;
    tools_.ShowProgress(true, steps, 2 * steps, 0, 0, true);
    SetCurrentActionInfo(QStringLiteral("Phase 2: Vergleich potentieller Duplikate ..."));
    DuplicateOptions options;
    options.IdenticalName = cbDFIdenticalName->isChecked();
    options.Threads = CompareThreads;
    options.OnRunDone = OnCompareRunDone;
    DuplicateProgress progress;
    DuplicateResult result;
    QString shownPair;
    failure = RunWhilePumping(
        worker_,
        [&, stop = stopWorkers_] {
            result = CompareDuplicateCandidates(std::move(candidates), options, stop.get(), &progress);
        },
        [&](int) {
            pump();
            const int handled = int(qMin<int64_t>(progress.Handled, steps));
            tools_.ShowProgress(true, steps, 2 * steps, handled, steps + handled, true);
            const QString pair = progress.CurrentPair();
            if (!pair.isEmpty() && pair != shownPair) SetCurrentActionInfo(shownPair = pair);
        });
    FDFComparing = false;
    // Groups found before a stop are kept and counted.
    ogDFSearchResult->AddGroups(result.Groups);
    FBytesToSave = result.BytesToSave;
    restoreFolderPanel();
    lblDFResult->setText(
        QStringLiteral("Das Einsparpotential beträgt %1").arg(FormatSizeText(FBytesToSave, true)));
    FCurrentBytesSaved = 0;
    if (failure) std::rethrow_exception(failure);
}

void TDuplicateFinderPage::endAnalysis() {
    // E. Runs once on every way out.
    if (!stopped_) frame_.AddLogEntry(QStringLiteral("Duplikat Finder Ende"));
    restoreFolderPanel();
    FDFComparing = false;
    frame_.ResetProgressControls();
    tools_.SetBusy(false);
    const bool any = ogDFSearchResult->GroupCount() > 0;
    btnInteligentSelection->setEnabled(any);
    btnDFDeleteSelected->setEnabled(any);
    btnDFDeselectall->setEnabled(any);
    tools_.EndActionProgress(false);
}

}  // namespace vx::app
