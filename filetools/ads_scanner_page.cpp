#include "filetools/ads_scanner_page.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "frame_api/file_checks.h"
#include "frame_api/cancel_flags.h"
#include "frame_api/settings_model.h"
#include "frame_api/web_search.h"
#include "filetools/ads_viewer_dialog.h"
#include "filetools/checked_folder_model.h"
#include "filetools/duplicate_collect.h"
#include "filetools/duplicate_commands.h"
#include "filetools/ignore_list_view.h"
#include "filetools/list_lines.h"
#include "filetools/pumped_worker.h"

namespace vx::app {

using namespace vx::filetools;

namespace {

enum { colCheck = 0, colFile = 1, colStream = 2, colType = 3, colSize = 4 };

// The check column sorts by its mark, so that narrowing can put the checked rows first.
class TCheckItem : public QTableWidgetItem {
  public:
    bool operator<(const QTableWidgetItem& other) const override {
        return checkState() < other.checkState();
    }
};

const QString kStartAction = QStringLiteral("ADS Scanner: START Lösche Alternate Data Streams");
const QString kEndAction = QStringLiteral("ADS Scanner: Beende Lösche Alternate Data Streams");

}  // namespace

TADSScannerPage::TADSScannerPage(IMainFrame& frame, IFilePagesFrame& tools, TCancelFlags& flags,
                                 QWidget* parent)
    : TMainPage(frame, pgADSScanner, parent),
      tools_(tools),
      flags_(flags),
      stopWorker_(std::make_shared<std::atomic<bool>>(false)) {
    buildControls();
    flags_.ScannerStops.push_back([stop = stopWorker_] { *stop = true; });
}

TADSScannerPage::~TADSScannerPage() {
    *stopWorker_ = true;
    if (worker_.joinable()) worker_.join();
}

void TADSScannerPage::buildControls() {
    auto* layout = new QVBoxLayout(this);
    auto* split = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(split, 1);
    pnlADSSelectPathes = new QWidget(split);
    auto* left = new QVBoxLayout(pnlADSSelectPathes);
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(new QLabel(QStringLiteral("Verzeichnisse wählen"), pnlADSSelectPathes));
    folders_ = new TCheckedFolderModel(this);
    // Only volumes whose files can carry named streams are offered.
    folders_->ShowMountPoint = [](const QString& mountPoint) { return FolderOffersStreams(mountPoint); };
    vetADSScanner = new QTreeView(pnlADSSelectPathes);
    vetADSScanner->setObjectName(QStringLiteral("vetADSScanner"));
    vetADSScanner->setModel(folders_);
    vetADSScanner->header()->hide();
    left->addWidget(vetADSScanner, 1);
    // The settings of the scan (masks and the three ignore lists) live on the settings tab once
    // the frame adopts the panel; the page keeps owning them, as it reads and writes them.
    pnlADSSettings = new QWidget(this);
    pnlADSSettings->setObjectName(QStringLiteral("pnlADSSettings"));
    pnlADSSettings->hide();
    auto* settings = new QVBoxLayout(pnlADSSettings);
    const auto [paths, files] = MakePathIgnoreViews(
        pnlADSSettings, [this](const QString& path) { return AddToADSIgnorePaths(path); },
        [this](const QString& file) { return AddToADSIgnoreFiles(file); });
    auto* names = new TIgnoreListView(TIgnoreListView::Entry::Name,
                                      QStringLiteral("Streams mit diesen Namen ignorieren"), QString(),
                                      pnlADSSettings);
    names->Add = [this](const QString& name) { return AddToADSIgnoreStreams(name); };
    NameIgnoreList(*paths, "lbADSIgnorePath", "elblADSIgnorePath", "adeADSIgnorePath", "btnADSToPathIgnore");
    NameIgnoreList(*files, "lbADSIgnoreFile", "elblADSIgnoreFile", "afneADSIgnoreFile", "PngSpeedButton3");
    NameIgnoreList(*names, "lbADSIgnoreStreamNames", "elblADSIgnoreStreamName", "edtIgnoreThisStream",
                   "PngSpeedButton2");
    lbADSIgnorePath = paths->List;
    lbADSIgnoreFile = files->List;
    lbADSIgnoreStreamNames = names->List;
    auto* lists = new QHBoxLayout;
    for (TIgnoreListView* view : {paths, files, names}) lists->addWidget(view);
    settings->addLayout(lists, 1);
    settings->addWidget(new QLabel(QStringLiteral("Dateien mit diesen Dateiendungen untersuchen:"),
                                   pnlADSSettings));
    edtADSUserDefinedExtensions = new QLineEdit(QStringLiteral("*"), pnlADSSettings);
    edtADSUserDefinedExtensions->setObjectName(QStringLiteral("edtADSUserDefinedExtensions"));
    edtADSUserDefinedExtensions->setToolTip(QStringLiteral("Einträge durch Strichpunkt trennen"));
    settings->addWidget(edtADSUserDefinedExtensions);
    settings->addWidget(new QLabel(QStringLiteral("Einträge durch Strichpunkt trennen"), pnlADSSettings));
    auto* backLink = new QLabel(QStringLiteral("<a href=\"ads\">zu Versteckte Daten...</a>"), pnlADSSettings);
    backLink->setObjectName(QStringLiteral("hlblGotoADSStream"));
    connect(backLink, &QLabel::linkActivated, this, [this] { hlblGotoADSStreamAnchorClick(); });
    settings->addWidget(backLink);

    auto* right = new QWidget(split);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* toolbar = new QHBoxLayout;
    btnStartADSScan = new QPushButton(QStringLiteral("Analyse starten"), right);
    btnDeleteADSStreams = new QPushButton(QStringLiteral("ADS Shreddern"), right);
    btnUnselectADS = new QPushButton(QStringLiteral("Auswahl aufheben"), right);
    btnStartADSScan->setObjectName(QStringLiteral("btnStartADSScan"));
    btnDeleteADSStreams->setObjectName(QStringLiteral("btnDeleteADSStreams"));
    btnUnselectADS->setObjectName(QStringLiteral("btnUnselectADS"));
    btnStartADSScan->setEnabled(false);
    btnDeleteADSStreams->setEnabled(false);
    for (QPushButton* b : {btnStartADSScan, btnDeleteADSStreams, btnUnselectADS}) toolbar->addWidget(b);
    toolbar->addStretch(1);
    auto* settingsLink = new QLabel(QStringLiteral("<a href=\"s\">Einstellungen...</a>"), right);
    settingsLink->setObjectName(QStringLiteral("HTMLabel10"));
    connect(settingsLink, &QLabel::linkActivated, this, [this] { HTMLabel10AnchorClick(); });
    toolbar->addWidget(settingsLink);
    rightLayout->addLayout(toolbar);
    edtNarrowADSFiles = new QLineEdit(right);
    edtNarrowADSFiles->setObjectName(QStringLiteral("edtNarrowADSFiles"));
    edtNarrowADSFiles->setPlaceholderText(QStringLiteral("Suchbegriff"));
    edtNarrowADSFiles->setToolTip(
        QStringLiteral("Geben Sie Teile eines Namens ein, um die Liste einzuschränken"));
    rightLayout->addWidget(edtNarrowADSFiles);
    sgADSFiles = new QTableWidget(0, 5, right);
    sgADSFiles->setObjectName(QStringLiteral("sgADSFiles"));
    sgADSFiles->setHorizontalHeaderLabels({QStringLiteral(" "), QStringLiteral("Dateiname"),
                                           QStringLiteral("Streamname"), QStringLiteral("Typ/Anmerkung"),
                                           QStringLiteral("Größe (Byte)")});
    sgADSFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgADSFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgADSFiles->horizontalHeader()->setSectionResizeMode(colFile, QHeaderView::Stretch);
    sgADSFiles->setColumnWidth(colCheck, 24);
    showHeaderCheck();
    connect(sgADSFiles->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section == colCheck) sgADSFilesCheckBoxClick(!headerChecked_);
    });
    sgADSFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    rightLayout->addWidget(sgADSFiles, 1);
    lblADSResult = new QLabel(right);
    lblADSResult->setObjectName(QStringLiteral("lblADSResult"));
    rightLayout->addWidget(lblADSResult);
    split->setStretchFactor(1, 1);

    connect(folders_, &TCheckedFolderModel::CheckedFoldersChanged, this,
            [this] { btnStartADSScan->setEnabled(folders_->HasCheckedFolders()); });
    connect(btnStartADSScan, &QPushButton::clicked, this, [this] { btnStartADSScanClick(); });
    connect(btnDeleteADSStreams, &QPushButton::clicked, this, [this] { btnDeleteADSStreamsClick(); });
    connect(btnUnselectADS, &QPushButton::clicked, this, [this] { btnUnselectADSClick(); });
    connect(edtNarrowADSFiles, &QLineEdit::textChanged, this, [this] { edtNarrowADSFilesChange(); });
    connect(sgADSFiles, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == colCheck) updateDeleteButton();
    });
    connect(sgADSFiles, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { OpenStreamViewer(row); });
    connect(sgADSFiles, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const int row = sgADSFiles->currentRow();
        if (row < 0) return;
        const QString file = sgADSFiles->item(row, colFile)->text();
        const QString stream = sgADSFiles->item(row, colStream)->text();
        QMenu menu;
        menu.addAction(QStringLiteral("Löschen"), [this] { DeleteADSStreamClick(); });
        QMenu* ignore = menu.addMenu(QStringLiteral("Künftig ignorieren"));
        ignore->addAction(QStringLiteral("Pfad"), [this, file] { AddToADSIgnorePaths(QFileInfo(file).path()); });
        ignore->addAction(QStringLiteral("Datei"), [this, file] { AddToADSIgnoreFiles(file); });
        ignore->addAction(QStringLiteral("Streamname"), [this, stream] { AddToADSIgnoreStreams(stream); });
        menu.addAction(QStringLiteral("Information über Stream ..."),
                       [this, stream] { SearchWebForText(frame_, stream.section(QLatin1Char(':'), 1)); });
        menu.addAction(QStringLiteral("Zeige im Dateimanager"), [this, file] {
            try {
                tools_.ShowFolderInExplorer(QFileInfo(file).path(), QFileInfo(file).fileName(), true);
            } catch (...) {
                // Showing the file is a convenience; the page goes on either way.
            }
        });
        menu.exec(sgADSFiles->viewport()->mapToGlobal(at));
    });
}

void TADSScannerPage::showEvent(QShowEvent* event) {
    if (!treeFilled_) SetTreeRoots({QDir::homePath(), QStringLiteral("/")});
    TMainPage::showEvent(event);
}

void TADSScannerPage::SetTreeRoots(const QStringList& Roots) {
    treeFilled_ = true;
    QStringList offered;
    for (const QString& root : Roots)
        if (FolderOffersStreams(root)) offered << root;
    folders_->SetRoots(offered);
}

void TADSScannerPage::ApplySettings(const TQuillmarkSettings& Settings) {
    SetListLines(lbADSIgnorePath, Settings.ADSPathIgnore);
    SetListLines(lbADSIgnoreFile, Settings.ADSFilesIgnore);
    SetListLines(lbADSIgnoreStreamNames, Settings.ADSStreamsIgnore);
    edtADSUserDefinedExtensions->setText(Settings.ADSExtensions);
    if (!Settings.ADSGridSettings.isEmpty())
        sgADSFiles->horizontalHeader()->restoreState(
            QByteArray::fromBase64(Settings.ADSGridSettings.toLatin1()));
}

void TADSScannerPage::CollectSettings(TQuillmarkSettings& Settings) const {
    Settings.ADSPathIgnore = ListLines(lbADSIgnorePath);
    Settings.ADSFilesIgnore = ListLines(lbADSIgnoreFile);
    Settings.ADSStreamsIgnore = ListLines(lbADSIgnoreStreamNames);
    Settings.ADSExtensions = edtADSUserDefinedExtensions->text();
    Settings.ADSGridSettings =
        QString::fromLatin1(sgADSFiles->horizontalHeader()->saveState().toBase64());
}

void TADSScannerPage::Stop() {
    *stopWorker_ = true;
    flags_.FADSContinueScanning = false;
    flags_.FbADSScannerCancel = true;
}

void TADSScannerPage::pump() {
    QCoreApplication::processEvents();
    if (flags_.FbADSScannerCancel) *stopWorker_ = true;
}

StreamFilter TADSScannerPage::filter() const {
    StreamFilter f;
    f.IgnorePaths = ListLines(lbADSIgnorePath);
    f.IgnoreFiles = ListLines(lbADSIgnoreFile);
    f.IgnoreNames = ListLines(lbADSIgnoreStreamNames);
    return f;
}

// ---- the scan ----

void TADSScannerPage::btnStartADSScanClick() {
    if (frame_.IsBusy()) return;
    tools_.SetBusy(true);
    frame_.ShowInfoOnce(QStringLiteral(
                            "<b>ACHTUNG:</b><br><br>Bitte <b>deaktivieren</b> Sie unbedingt Ihren "
                            "<b>Virenscanner</b>!<br>Virenscanner können die Aktionen des Shredders "
                            "erheblich verlangsamen!"),
                        4, true);
    flags_.FbADSScannerCancel = false;
    flags_.FADSContinueScanning = true;
    *stopWorker_ = false;
    lblADSResult->clear();
    tools_.BeginActionProgress(false);
    tools_.ShowProgress(true, 100, 200, 0, 0, true);
    StreamFilter f = filter();
    bool valid = !edtADSUserDefinedExtensions->text().trimmed().isEmpty();
    if (valid) {
        try {
            SplitMasks(f.Masks, edtADSUserDefinedExtensions->text().trimmed());
        } catch (const EMaskException&) {
            valid = false;
        }
    }
    if (!valid || f.Masks.empty()) {
        frame_.ShowWarningMessage(QStringLiteral(
            "Die Dateimaske ist fehlerhaft.\nBitte wechseln Sie zu den Einstellungen und legen Sie "
            "eine gültige Dateimaske fest."));
    } else {
        sgADSFiles->setRowCount(0);
        try {
            runScan(f);
        } catch (const std::exception& error) {
            frame_.AddLogEntry(QString::fromLocal8Bit(error.what()));
        }
    }
    frame_.AddLogEntry(QStringLiteral("ADS Scanner Ende"));
    FADSSCanning = false;
    frame_.ResetProgressControls();
    tools_.EndActionProgress(false);
    tools_.SetBusy(false);
}

void TADSScannerPage::runScan(const StreamFilter& Filter) {
    // Phase 1: the walk on a worker, the filter here.
    const QStringList roots = folders_->CheckedFolders();
    CollectedFiles collected;
    const std::exception_ptr failure = RunWhilePumping(
        worker_, [&, stop = stopWorker_] { collected = CollectCheckedFiles(roots, stop.get()); },
        [this](int pass) {
            pump();
            if (pass % 100 == 0) tools_.ShowCurrentActionInfo(tools_.RandomWaitingText());
        });
    if (failure) std::rethrow_exception(failure);

    struct Entry {
        QString Path;
        int64_t Size;
    };
    std::vector<Entry> files;
    std::vector<bool> announced(collected.Folders.size(), false);
    int count = 0;
    for (const DuplicateFile& file : collected.Files) {
        if (flags_.FbADSScannerCancel) break;
        const QString folder = QFile::decodeName(QByteArray::fromStdString(collected.Folders[file.Folder]));
        const QString path = folder + QFile::decodeName(QByteArray::fromStdString(file.Name));
        if (!StreamFileExamined(Filter, path)) continue;
        if (++count > 500) {
            pump();
            count = 0;
        }
        if (!announced[file.Folder]) {
            announced[file.Folder] = true;
            const QString text = QStringLiteral("Phase 1: Untersuche Verzeichnis %1").arg(folder);
            frame_.AddLogEntry(text);
            tools_.ShowCurrentActionInfo(text);
        }
        files.push_back({path, file.Size});
    }
    collected = {};
    if (flags_.FbADSScannerCancel) {
        frame_.AddLogEntry(QStringLiteral("Abbruch ADS Scanner"));
        tools_.ShowCurrentActionInfo(QString());
        return;
    }

    // Phase 2: largest files first.
    tools_.ShowCurrentActionInfo(QStringLiteral("Phase 2: Untersuche Dateien auf Alternate Data Streams ..."));
    std::stable_sort(files.begin(), files.end(), [](const Entry& a, const Entry& b) {
        return a.Size != b.Size ? a.Size > b.Size : a.Path > b.Path;
    });
    FADSSCanning = true;
    const auto typer = [](const QByteArray& head, bool& program) {
        QString text;
        return GuessContentType(text, head, program);
    };
    const int total = int(files.size());
    for (int i = 0; i < total && flags_.FADSContinueScanning; ++i) {
        pump();
        if (!flags_.FADSContinueScanning) break;
        tools_.ShowProgress(false, total, 2 * total, i, total + i, true);
        tools_.ShowCurrentActionInfo(QStringLiteral("Phase 2: Untersuche %1").arg(files[size_t(i)].Path));
        for (const StreamRow& row : ListStreamRows(Filter, files[size_t(i)].Path, typer)) addRow(row);
    }
    FADSSCanning = false;
    lblADSResult->setText(QStringLiteral("Es wurden insgesamt %1 Alternate Data Streams gefunden")
                              .arg(sgADSFiles->rowCount()));
}

void TADSScannerPage::addRow(const StreamRow& Row) {
    const QSignalBlocker quiet(sgADSFiles);
    const int r = sgADSFiles->rowCount();
    sgADSFiles->insertRow(r);
    auto* check = new TCheckItem;
    check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    check->setCheckState(Qt::Unchecked);
    sgADSFiles->setItem(r, colCheck, check);
    sgADSFiles->setItem(r, colFile, new QTableWidgetItem(Row.File));
    auto* stream = new QTableWidgetItem(Row.Stream);
    stream->setData(Qt::UserRole, Row.Program ? 1 : -1);
    // A stream that starts like a program is what the user should look at first.
    if (Row.Program) stream->setBackground(Qt::red);
    sgADSFiles->setItem(r, colStream, stream);
    sgADSFiles->setItem(r, colType, new QTableWidgetItem(Row.Type));
    auto* size = new QTableWidgetItem;
    size->setData(Qt::DisplayRole, qlonglong(Row.Size));
    sgADSFiles->setItem(r, colSize, size);
}

// ---- selection and narrowing ----

int TADSScannerPage::CountCheckedRows() const {
    int n = 0;
    for (int r = 0; r < sgADSFiles->rowCount(); ++r)
        if (sgADSFiles->item(r, colCheck)->checkState() == Qt::Checked) ++n;
    return n;
}

void TADSScannerPage::updateDeleteButton() { btnDeleteADSStreams->setEnabled(CountCheckedRows() > 0); }

void TADSScannerPage::showHeaderCheck() {
    sgADSFiles->horizontalHeaderItem(colCheck)->setText(headerChecked_ ? QStringLiteral("☑")
                                                                        : QStringLiteral("☐"));
}

void TADSScannerPage::sgADSFilesCheckBoxClick(bool Checked) {
    headerChecked_ = Checked;
    showHeaderCheck();
    {
        const QSignalBlocker quiet(sgADSFiles);
        for (int r = 0; r < sgADSFiles->rowCount(); ++r)
            sgADSFiles->item(r, colCheck)->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
    }
    btnDeleteADSStreams->setEnabled(Checked && sgADSFiles->rowCount() > 0);
}

void TADSScannerPage::HTMLabel10AnchorClick() {
    if (OpenSettingsTab) OpenSettingsTab(QStringLiteral("tsADSScannerSettings"));
}

void TADSScannerPage::hlblGotoADSStreamAnchorClick() { frame_.GotoPage(PageIndex(), true, false); }

void TADSScannerPage::btnUnselectADSClick() {
    if (frame_.IsBusy()) return;
    const QSignalBlocker quiet(sgADSFiles);
    for (int r = 0; r < sgADSFiles->rowCount(); ++r) sgADSFiles->item(r, colCheck)->setCheckState(Qt::Unchecked);
    btnDeleteADSStreams->setEnabled(false);
}

void TADSScannerPage::edtNarrowADSFilesChange() {
    if (frame_.IsBusy()) return;
    const QString text = edtNarrowADSFiles->text();
    int matched = 0;
    {
        const QSignalBlocker quiet(sgADSFiles);
        for (int r = 0; r < sgADSFiles->rowCount(); ++r) {
            const bool on = text.isEmpty() ||
                            sgADSFiles->item(r, colFile)->text().contains(text, Qt::CaseInsensitive) ||
                            sgADSFiles->item(r, colStream)->text().contains(text, Qt::CaseInsensitive);
            sgADSFiles->item(r, colCheck)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
            matched += on;
        }
        sgADSFiles->sortItems(colCheck, Qt::DescendingOrder);
    }
    const char* colour = text.isEmpty() ? "grey" : matched == 0 ? "red" : "green";
    edtNarrowADSFiles->setStyleSheet(QStringLiteral("color: %1").arg(QLatin1String(colour)));
    btnDeleteADSStreams->setEnabled(matched > 0);
}

// ---- ignore lists ----

bool TADSScannerPage::AddToADSIgnorePaths(const QString& Path) {
    return EditListLines(lbADSIgnorePath, [&](QStringList& l) { return AddIgnorePath(l, Path); });
}

bool TADSScannerPage::AddToADSIgnoreFiles(const QString& FileName) {
    return EditListLines(lbADSIgnoreFile, [&](QStringList& l) { return AddIgnoreFile(l, FileName); });
}

bool TADSScannerPage::AddToADSIgnoreStreams(const QString& Name) {
    return EditListLines(lbADSIgnoreStreamNames, [&](QStringList& l) { return AddIgnoreName(l, Name.trimmed()); });
}

// ---- viewer and wiping ----

bool TADSScannerPage::OpenStreamViewer(int Row, bool Modal) {
    if (Row < 0 || Row >= sgADSFiles->rowCount()) return false;
    if (sgADSFiles->item(Row, colSize)->data(Qt::DisplayRole).toLongLong() <= 0) return false;
    auto* viewer = new TfmADSViewer(this);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    if (!viewer->LoadFileW(sgADSFiles->item(Row, colFile)->text(), sgADSFiles->item(Row, colStream)->text())) {
        delete viewer;
        return false;
    }
    if (Modal)
        viewer->exec();
    else
        viewer->show();
    return true;
}

bool TADSScannerPage::wipeRow(int Row) {
    const QString file = sgADSFiles->item(Row, colFile)->text();
    const QString stream = sgADSFiles->item(Row, colStream)->text();
    frame_.AddLogEntry(QStringLiteral("Lösche Stream ") + stream);
    const bool gone = WipeStream(file, stream, [this](int64_t done, int64_t total) {
        if (total > 0) tools_.ShowProgress(false, 100, 100, int(done * 100 / total), 0, true);
        return bool(flags_.FDeleteSelectedADSStreamsCancel);
    });
    if (gone) {
        sgADSFiles->removeRow(Row);
    } else {
        frame_.AddLogEntry(QStringLiteral("Stream nicht gelöscht: %1%2").arg(file, stream));
    }
    return gone;
}

void TADSScannerPage::runWipe(const std::function<void()>& Wipe) {
    tools_.SetBusy(true);
    flags_.FDeleteSelectedADSStreamsCancel = false;
    tools_.BeginActionProgress(false);
    tools_.BeginEndAction(true, true, kStartAction);
    try {
        Wipe();
    } catch (const std::exception& error) {
        frame_.AddLogEntry(QString::fromLocal8Bit(error.what()));
    }
    tools_.SetBusy(false);
    tools_.BeginEndAction(false, true, kEndAction);
    tools_.EndActionProgress(false);
    updateDeleteButton();
}

void TADSScannerPage::DeleteADSStreamClick() {
    const int row = sgADSFiles->currentRow();
    if (row < 0 || frame_.IsBusy()) return;
    runWipe([&] { wipeRow(row); });
}

void TADSScannerPage::btnDeleteADSStreamsClick() {
    if (frame_.IsBusy()) return;
    if (CountCheckedRows() == 0) {
        frame_.ShowInfoMessage(
            QStringLiteral("Sie müssen die zu löschenden Einträge mit einem <b>Häkchen</b> versehen!"));
        return;
    }
    runWipe([&] {
        // "Abbruch" is honoured between streams; a stream begun is wiped whole.
        for (int r = sgADSFiles->rowCount() - 1; r >= 0 && !flags_.FDeleteSelectedADSStreamsCancel; --r) {
            if (sgADSFiles->item(r, colCheck)->checkState() != Qt::Checked) continue;
            wipeRow(r);
            QCoreApplication::processEvents();
        }
    });
}

}  // namespace vx::app
