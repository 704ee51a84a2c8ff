// The duplicate finder's commands on its result list, its folder tree and its settings: mode
// buttons, selection, ignore lists, removal through the quarantine, and the quarantine viewer.
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <exception>

#include "frame_api/file_checks.h"
#include "frame_api/cancel_flags.h"
#include "base/ui/contrast.h"
#include "base/ui/path_edit.h"
#include "base/quarantine_store.h"
#include "filetools/checked_folder_model.h"
#include "filetools/duplicate_commands.h"
#include "filetools/duplicate_finder_page.h"
#include "filetools/duplicate_result_view.h"
#include "filetools/ignore_list_view.h"
#include "filetools/list_lines.h"
#include "filetools/size_text.h"
#include "platform/process.h"

namespace vx::app {

using namespace vx::filetools;

namespace {

const char* const kQuarantineProgram = "Quarantine";

void setLabel(QLabel* label, const QString& text, const QColor& colour) {
    label->setText(text);
    vx::ui::SetStatusColour(label, colour);
}

std::vector<DupSelGroup> groupsOf(const TDuplicateResultView* view) {
    std::vector<DupSelGroup> groups;
    for (int g = 0; g < view->GroupCount(); ++g) {
        DupSelGroup group;
        const QTreeWidgetItem* top = view->Group(g);
        for (int i = 0; i < top->childCount(); ++i) {
            const QTreeWidgetItem* item = top->child(i);
            group.push_back({item->text(2), item->data(0, TDuplicateResultView::SizeRole).toLongLong(),
                             item->checkState(0) == Qt::Checked});
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

void applyChecks(TDuplicateResultView* view, const std::vector<DupSelGroup>& groups) {
    const QSignalBlocker quiet(view);
    for (int g = 0; g < view->GroupCount() && size_t(g) < groups.size(); ++g)
        for (int i = 0; i < view->Group(g)->childCount() && size_t(i) < groups[size_t(g)].size(); ++i)
            view->Group(g)->child(i)->setCheckState(
                0, groups[size_t(g)][size_t(i)].Checked ? Qt::Checked : Qt::Unchecked);
}

}  // namespace

void TDuplicateFinderPage::buildCommandControls(QWidget* Left, QWidget* Right) {
    auto* leftLayout = static_cast<QVBoxLayout*>(Left->layout());
    auto* modes = new QHBoxLayout;
    auto* group = new QButtonGroup(this);
    int id = 0;
    for (auto [button, text, name] :
         {std::tuple{&btnDubFinderSimple, "einfach", "btnDubFinderSimple"},
          std::tuple{&btnDupFinderNormal, "normal", "btnDupFinderNormal"},
          std::tuple{&btnDupFinderAdvanced_, "fortgeschritten", "btnDupFinderAdvanced_"},
          std::tuple{&btnDupFinderUserDefined, "wählbar", "btnDupFinderUserDefined"}}) {
        *button = new QPushButton(QString::fromUtf8(text), this);
        (*button)->setObjectName(QLatin1String(name));
        (*button)->setCheckable(true);
        group->addButton(*button, id++);
        modes->addWidget(*button);
    }
    btnDubFinderSimple->setChecked(true);
    connect(group, &QButtonGroup::idReleased, this, [this](int mode) { SetDupFinderMode(mode); });

    clbDuplikatFinderExtensions->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(clbDuplikatFinderExtensions, &QListWidget::itemChanged, this,
            [this] { StoreUserDefinedExtensionSelection(); });
    connect(clbDuplikatFinderExtensions, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) {
                QMenu menu;
                const bool mode3 = FDupFinderMode == 3;
                menu.addAction(QStringLiteral("Alle auswählen"), [this] { SetAllExtensionChecks(1); })
                    ->setEnabled(mode3);
                menu.addAction(QStringLiteral("Keine auswählen"), [this] { SetAllExtensionChecks(0); })
                    ->setEnabled(mode3);
                menu.addAction(QStringLiteral("Invertiere Auswahl"),
                               [this] { SetAllExtensionChecks(2); })
                    ->setEnabled(mode3);
                menu.exec(clbDuplikatFinderExtensions->mapToGlobal(at));
            });

    // The options live on the settings tab once the frame adopts the panel; the page keeps owning
    // the controls, so its settings are read and written in one place.
    pnlDFSettings = new QWidget(this);
    pnlDFSettings->setObjectName(QStringLiteral("pnlDFSettings"));
    pnlDFSettings->hide();
    auto* settingsLayout = new QVBoxLayout(pnlDFSettings);
    // What the analysis compares: the mode with its file types, own masks and the name rule. The
    // page's labels under the result list say which mode is set here.
    settingsLayout->addLayout(modes);
    settingsLayout->addWidget(new QLabel(QStringLiteral("Diese Dateitypen analysieren"), pnlDFSettings));
    for (QWidget* w : std::initializer_list<QWidget*>{clbDuplikatFinderExtensions, edtUserDefinedExtensions,
                                                      cbDFIdenticalName}) {
        w->setParent(pnlDFSettings);
        settingsLayout->addWidget(w);
    }
    cbDFQuarantaeneActive = new QCheckBox(QStringLiteral("Quarantäne aktiv"), pnlDFSettings);
    cbDFQuarantaeneActive->setObjectName(QStringLiteral("cbDFQuarantaeneActive"));
    cbDFQuarantaeneActive->setChecked(true);
    auto* quarantineFolder = new vx::ui::TPathEdit(
        vx::ui::TPathEdit::Kind::Folder, QStringLiteral("Quarantäneverzeichnis festlegen"), pnlDFSettings);
    edtDFQuarantaeneActive = quarantineFolder->Edit();
    edtDFQuarantaeneActive->setObjectName(QStringLiteral("edtDFQuarantaeneActive"));
    cbDFSecureDeleteDuplicats = new QCheckBox(QStringLiteral("Sicher löschen"), pnlDFSettings);
    cbDFSecureDeleteDuplicats->setObjectName(QStringLiteral("cbDFSecureDeleteDuplicats"));
    cbDFSecureDeleteDuplicats->setChecked(true);
    paramDaysQuarantine = new QLineEdit(QStringLiteral("0"), pnlDFSettings);
    paramDaysQuarantine->setObjectName(QStringLiteral("paramDaysQuarantine"));
    connect(paramDaysQuarantine, &QLineEdit::editingFinished, this,
            [this] { paramDaysQuarantineEditDone(); });
    auto* quarantineLink = new QLabel(QStringLiteral("<a href=\"q\">Quarantäne...</a>"), pnlDFSettings);
    quarantineLink->setObjectName(QStringLiteral("HTMLabel5"));
    connect(quarantineLink, &QLabel::linkActivated, this, [this] { HTMLabel5AnchorClick(); });
    auto* folderLabel = new QLabel(QStringLiteral("Quarantäneverzeichnis:"), pnlDFSettings);
    auto* daysLabel = new QLabel(
        QStringLiteral("Quarantäne-Sitzungen löschen nach Tagen (0 = nur von Hand):"), pnlDFSettings);
    for (QWidget* w : std::initializer_list<QWidget*>{cbDFQuarantaeneActive, folderLabel, quarantineFolder,
                                                      cbDFSecureDeleteDuplicats, daysLabel,
                                                      paramDaysQuarantine, quarantineLink})
        settingsLayout->addWidget(w);
    const auto [paths, files] = MakePathIgnoreViews(
        pnlDFSettings, [this](const QString& path) { return AddToDupIgnorePaths(path); },
        [this](const QString& file) { return AddToDupIgnoreFiles(file); });
    NameIgnoreList(*paths, "lbDFIgnorePath", "elblDFIgnorePath", "adeDFIgnorePath", "btnToPathIgnore");
    NameIgnoreList(*files, "lbDFIgnoreFile", "elblDFIgnoreFile", "afneDFIgnoreFile", "ilwinw");
    lbDFIgnorePath = paths->List;
    lbDFIgnoreFile = files->List;
    auto* lists = new QHBoxLayout;
    lists->addWidget(paths);
    lists->addWidget(files);
    settingsLayout->addLayout(lists, 1);
    auto* backLink = new QLabel(QStringLiteral("<a href=\"df\">zum Duplikat Finder...</a>"), pnlDFSettings);
    backLink->setObjectName(QStringLiteral("hlblGotoDupFinder"));
    connect(backLink, &QLabel::linkActivated, this, [this] { hlblGotoDupFinderAnchorClick(); });
    settingsLayout->addWidget(backLink);
    auto* settingsLink = new QLabel(QStringLiteral("<a href=\"s\">Einstellungen...</a>"), Left);
    settingsLink->setObjectName(QStringLiteral("HTMLabel9"));
    connect(settingsLink, &QLabel::linkActivated, this, [this] { HTMLabel9AnchorClick(); });
    leftLayout->addWidget(settingsLink);

    auto* rightLayout = static_cast<QVBoxLayout*>(Right->layout());
    lblDFModus = new QLabel(Right);
    lblDFModus->setObjectName(QStringLiteral("lblDFModus"));
    lblDFQuarantine = new QLabel(Right);
    lblDFQuarantine->setObjectName(QStringLiteral("lblDFQuarantine"));
    lblDFDeletionMethod = new QLabel(Right);
    lblDFDeletionMethod->setObjectName(QStringLiteral("lblDFDeletionMethod"));
    auto* labels = new QHBoxLayout;
    for (QLabel* l : {lblDFModus, lblDFQuarantine, lblDFDeletionMethod}) labels->addWidget(l);
    rightLayout->insertLayout(1, labels);

    pmDFErgebnisliste = new QMenu(this);
    pmDFErgebnisliste->addAction(QStringLiteral("Zeige Datei im Dateimanager"),
                                 [this] { ZeigeDateiimDateimanagerClick(); });
    pmDFErgebnisliste->addAction(QStringLiteral("Ignoriere künftig Datei"),
                                 [this] { IgnoriereknftigDateiClick(); });
    pmDFErgebnisliste->addAction(QStringLiteral("Ignoriere künftig Pfad"),
                                 [this] { IgnoriereknftigPfadClick(); });
    pmDuplicatFinderTree = new QMenu(this);
    pmDuplicatFinderTree->setObjectName(QStringLiteral("pmDuplicatFinderTree"));
    miShowDirectory = pmDuplicatFinderTree->addAction(QStringLiteral("Zeige Verzeichnis ..."));
    miShowDirectory->setObjectName(QStringLiteral("miShowDirectory"));
    connect(miShowDirectory, &QAction::triggered, this, [this] { miShowDirectoryClick(); });
    connect(pmDuplicatFinderTree, &QMenu::aboutToShow, this, [this] { pmDuplicatFinderTreePopup(); });
    tvDuplicateFinder->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tvDuplicateFinder, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The node under the mouse is the one the menu is about, as a click would select it.
        const QModelIndex index = tvDuplicateFinder->indexAt(at);
        if (index.isValid()) tvDuplicateFinder->setCurrentIndex(index);
        pmDuplicatFinderTree->popup(tvDuplicateFinder->viewport()->mapToGlobal(at));
    });
    ogDFSearchResult->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ogDFSearchResult, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (firstSelectedItem()) pmDFErgebnisliste->popup(ogDFSearchResult->viewport()->mapToGlobal(at));
    });
    connect(ogDFSearchResult, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item, int column) {
                if (column == 0 && item->parent()) ogDFSearchResultCheckBoxClick(item);
            });
    connect(btnInteligentSelection, &QPushButton::clicked, this, [this] { btnInteligentSelectionClick(); });
    connect(btnDFDeselectall, &QPushButton::clicked, this, [this] { btnDFDeselectallClick(); });
    // The labels under the result list follow the options as they are changed on the settings tab.
    for (QCheckBox* box : {cbDFQuarantaeneActive, cbDFSecureDeleteDuplicats})
        connect(box, &QCheckBox::toggled, this, [this] { showRemovalLabels(); });
    connect(btnDFDeleteSelected, &QPushButton::clicked, this, [this] { btnDFDeleteSelectedClick(); });
}

// ---- mode and file types ----

void TDuplicateFinderPage::SetDupFinderMode(int Mode) {
    // A stored level outside the four buttons changes nothing (a damaged settings file).
    if (Mode < 0 || Mode > 3) return;
    FDupFinderMode = Mode;
    QPushButton* buttons[] = {btnDubFinderSimple, btnDupFinderNormal, btnDupFinderAdvanced_,
                              btnDupFinderUserDefined};
    buttons[FDupFinderMode]->setChecked(true);
    ApplyDupFinderLevel(FDupFinderMode);
}

void TDuplicateFinderPage::ApplyDupFinderLevel(int Level) {
    {
        const QSignalBlocker quiet(clbDuplikatFinderExtensions);
        setExtensionChecks(Level);
    }
    static const struct {
        const char* text;
        QColor colour;
    } modes[] = {{"Analyse-Modus: Anfänger", Qt::green},
                 {"Analyse-Modus: Fortgeschrittener", QColor(255, 128, 0)},
                 {"Analyse-Modus: Experte", Qt::red},
                 {"Analyse-Modus: Nutzerdefiniert", Qt::blue}};
    const auto& m = modes[qBound(0, Level, 3)];
    setLabel(lblDFModus, QString::fromUtf8(m.text), m.colour);
    showRemovalLabels();
}

void TDuplicateFinderPage::showRemovalLabels() {
    if (cbDFQuarantaeneActive->isChecked())
        setLabel(lblDFQuarantine, QStringLiteral("Status Quarantäne: aktiv"), Qt::green);
    else
        setLabel(lblDFQuarantine, QStringLiteral("Status Quarantäne: NICHT aktiv"), Qt::red);
    if (cbDFSecureDeleteDuplicats->isChecked())
        setLabel(lblDFDeletionMethod, QStringLiteral("Löschmethode: Rirozere"), Qt::green);
    else
        setLabel(lblDFDeletionMethod, QStringLiteral("Löschmethode: System"), Qt::red);
}

void TDuplicateFinderPage::StoreUserDefinedExtensionSelection() {
    if (FDupFinderMode != 3) return;
    std::vector<bool> checks;
    for (int i = 0; i < clbDuplikatFinderExtensions->count(); ++i)
        checks.push_back(clbDuplikatFinderExtensions->item(i)->checkState() == Qt::Checked);
    FDupUserDefinedSelection = UserSelectionOf(checks);
}

void TDuplicateFinderPage::SetAllExtensionChecks(int How) {
    if (FDupFinderMode != 3) return;
    {
        const QSignalBlocker quiet(clbDuplikatFinderExtensions);
        for (int i = 0; i < clbDuplikatFinderExtensions->count(); ++i) {
            QListWidgetItem* item = clbDuplikatFinderExtensions->item(i);
            const bool on = How == 2 ? item->checkState() != Qt::Checked : How == 1;
            item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        }
    }
    StoreUserDefinedExtensionSelection();
}

void TDuplicateFinderPage::paramDaysQuarantineEditDone() {
    paramDaysQuarantine->setText(QString::number(ClampQuarantineDays(paramDaysQuarantine->text())));
}

// ---- selection ----

void TDuplicateFinderPage::showSavings() {
    lblDFCurrentBytesSaved->setText(QStringLiteral("Einsparung durch Auswahl: %1")
                                        .arg(FormatSizeText(FCurrentBytesSaved, true)));
}

void TDuplicateFinderPage::ogDFSearchResultCheckBoxClick(QTreeWidgetItem* Item) {
    const qint64 size = Item->data(0, TDuplicateResultView::SizeRole).toLongLong();
    FCurrentBytesSaved += Item->checkState(0) == Qt::Checked ? size : -size;
    showSavings();
}

void TDuplicateFinderPage::btnInteligentSelectionClick() {
    if (frame_.IsBusy()) return;
    tools_.SetBusy(true);
    flags_.FbCancelIntelligentSelection = false;
    tools_.BeginActionProgress(false);
    tools_.BeginEndAction(true, false, QStringLiteral("Ermittle sinnvolle Auswahl"));
    FCurrentBytesSaved = 0;
    try {
        std::vector<DupSelGroup> groups = groupsOf(ogDFSearchResult);
        // A copy in a system or program folder may be what something else loads; the selection
        // never offers it for removal.
        const auto ordinary = OrdinaryFile ? OrdinaryFile : [this](const QString& path) {
            uint8_t kind = pkNone;
            ClassifyProtectedFile(path, false, nullptr, kind);
            return kind == pkNone && !frame_.InImportantFolder(path);
        };
        FCurrentBytesSaved = IntelligentSelection(groups, ordinary, &flags_.FbCancelIntelligentSelection);
        applyChecks(ogDFSearchResult, groups);
        showSavings();
    } catch (const std::exception& error) {
        frame_.AddLogEntry(QString::fromLocal8Bit(error.what()));
    }
    tools_.SetBusy(false);
    tools_.BeginEndAction(false, false, QStringLiteral("Ermittle sinnvolle Auswahl"));
    tools_.EndActionProgress(false);
}

void TDuplicateFinderPage::btnDFDeselectallClick() {
    if (frame_.IsBusy()) return;
    tools_.SetBusy(true);
    std::vector<DupSelGroup> groups = groupsOf(ogDFSearchResult);
    for (auto& g : groups)
        for (auto& i : g) i.Checked = false;
    applyChecks(ogDFSearchResult, groups);
    FCurrentBytesSaved = 0;
    showSavings();
    tools_.SetBusy(false);
}

QTreeWidgetItem* TDuplicateFinderPage::firstSelectedItem() const {
    for (QTreeWidgetItem* item : ogDFSearchResult->selectedItems())
        if (item->parent()) return item;
    return nullptr;
}

void TDuplicateFinderPage::ZeigeDateiimDateimanagerClick() {
    QTreeWidgetItem* item = firstSelectedItem();
    if (!item) return;
    const QFileInfo info(item->text(2));
    try {
        tools_.ShowFolderInExplorer(info.path(), info.fileName(), true);
    } catch (...) {
        // The file manager shows what it can; a failure here is no reason to stop the page.
    }
}

QString TDuplicateFinderPage::selectedTreeFolder() const {
    const QModelIndex index = tvDuplicateFinder->currentIndex();
    return index.isValid() ? folders_->FolderOf(index) : QString();
}

void TDuplicateFinderPage::pmDuplicatFinderTreePopup() {
    const QString folder = selectedTreeFolder();
    miShowDirectory->setEnabled(!folder.isEmpty() && QFileInfo(folder).isDir());
}

void TDuplicateFinderPage::miShowDirectoryClick() {
    const QString folder = selectedTreeFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return;
    // The file manager's page without its enter action, the folder selected in its tree.
    frame_.GotoPage(pgExplorer, true, false);
    tools_.ShowFolderInExplorer(folder, QString(), false);
}

void TDuplicateFinderPage::IgnoriereknftigDateiClick() {
    if (QTreeWidgetItem* item = firstSelectedItem()) AddToDupIgnoreFiles(item->text(2));
}

void TDuplicateFinderPage::IgnoriereknftigPfadClick() {
    if (QTreeWidgetItem* item = firstSelectedItem()) AddToDupIgnorePaths(QFileInfo(item->text(2)).path());
}

bool TDuplicateFinderPage::AddToDupIgnoreFiles(const QString& FileName) {
    return EditListLines(lbDFIgnoreFile, [&](QStringList& l) { return AddIgnoreFile(l, FileName); });
}

bool TDuplicateFinderPage::AddToDupIgnorePaths(const QString& Path) {
    return EditListLines(lbDFIgnorePath, [&](QStringList& l) { return AddIgnorePath(l, Path); });
}


// ---- removal ----

bool TDuplicateFinderPage::IsQuarantineViewerRunning() const {
    const QString dir = ProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath() : ProgramFolder;
    const QString program = QDir(dir).filePath(QLatin1String(kQuarantineProgram));
    if (!QFileInfo::exists(program)) return false;
    return vx::platform::ProcessObject::findByPath(program.toStdString()).isValid();
}

void TDuplicateFinderPage::HTMLabel9AnchorClick() {
    if (frame_.IsBusy() || !OpenSettingsTab) return;
    OpenSettingsTab(QStringLiteral("tsDupSettingsFinder"));
}

void TDuplicateFinderPage::hlblGotoDupFinderAnchorClick() {
    frame_.GotoPage(PageIndex(), true, false);
}

void TDuplicateFinderPage::HTMLabel5AnchorClick() {
    const QString dir = ProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath() : ProgramFolder;
    const QString program = QDir(dir).filePath(QLatin1String(kQuarantineProgram));
    if (!QFileInfo::exists(program)) return;
    const auto process = vx::platform::startProgram(program.toStdString(), {});
    process.WaitForInputIdle(1000);
}

void TDuplicateFinderPage::btnDFDeleteSelectedClick() {
    const bool quarantine = cbDFQuarantaeneActive->isChecked();
    if (quarantine && IsQuarantineViewerRunning()) {
        frame_.ShowWarningMessage(QStringLiteral(
            "Sie müssen die Quarantäne beenden, bevor Sie Duplikate entfernen können!"));
        return;
    }
    if (frame_.IsBusy()) return;
    tools_.SetBusy(true);
    flags_.FDeleteSelectedDuplicatesCancel = false;
    tools_.BeginActionProgress(false);
    tools_.BeginEndAction(true, true, QStringLiteral("Duplikat Finder: START Lösche Duplikate"));
    int64_t removedBytes = 0;
    try {
        std::vector<DupSelGroup> groups = groupsOf(ogDFSearchResult);
        const DupRemovalPlan plan = PlanDuplicateRemoval(groups);
        for (const QString& kept : plan.Kept)
            frame_.AddLogEntry(
                QStringLiteral("Duplikat Finder: alle Kopien gewählt, %1 bleibt erhalten").arg(kept));
        applyChecks(ogDFSearchResult, groups);
        QCoreApplication::processEvents();
        if (!flags_.FDeleteSelectedDuplicatesCancel && !plan.Files.isEmpty()) {
            DupRemovalSteps steps;
            steps.Log = [this](const QString& text) { frame_.AddLogEntry(text); };
            if (quarantine) {
                steps.Quarantine = [this](QStringList& files) {
                    vx::base::QuarantineHooks hooks;
                    hooks.SetCurrentActionInfo = [this](const QString& t) { SetCurrentActionInfo(t); };
                    hooks.AddLogEntryEx = [this](const QString& t, int image, bool stamp) {
                        frame_.AddLogEntryEx(t, image, QString(), false, stamp, 0);
                    };
                    hooks.ProcessPendingMessages = [] { QCoreApplication::processEvents(); };
                    try {
                        vx::base::WriteQuarantineSession(files, edtDFQuarantaeneActive->text(),
                                                         flags_.FbCancelDoQuarantine, hooks);
                    } catch (const vx::base::EQuarantineError& error) {
                        frame_.AddLogEntry(error.text());
                        files.clear();  // without a session nothing may go
                    }
                };
            }
            steps.Remove = [this](QStringList& files) {
                if (flags_.FDeleteSelectedDuplicatesCancel) return;
                if (cbDFSecureDeleteDuplicats->isChecked()) {
                    qint64 total = 0;
                    for (const QString& f : files) total += QFileInfo(f).size();
                    tools_.ShredFileList(files, false, total);
                } else {
                    for (const QString& f : files) DeleteFilePlain(f);
                }
            };
            const DupRemovalOutcome outcome = RemoveDuplicateFiles(plan.Files, steps);
            // Only what is gone leaves the list; a group left with one item goes as a whole.
            for (int g = ogDFSearchResult->GroupCount() - 1; g >= 0; --g) {
                QTreeWidgetItem* top = ogDFSearchResult->Group(g);
                for (int i = top->childCount() - 1; i >= 0; --i)
                    if (outcome.Removed.contains(top->child(i)->text(2))) {
                        removedBytes +=
                            top->child(i)->data(0, TDuplicateResultView::SizeRole).toLongLong();
                        delete top->takeChild(i);
                    }
                if (top->childCount() <= 1) delete ogDFSearchResult->takeTopLevelItem(g);
            }
        }
    } catch (const std::exception& error) {
        frame_.AddLogEntry(QString::fromLocal8Bit(error.what()));
    }
    tools_.SetBusy(false);
    // What stays on disk still counts as savings to be had.
    FBytesToSave -= removedBytes;
    FCurrentBytesSaved = 0;
    lblDFResult->setText(
        QStringLiteral("Das Einsparpotential beträgt %1").arg(FormatSizeText(FBytesToSave, true)));
    lblDFCurrentBytesSaved->clear();
    tools_.BeginEndAction(false, true, QStringLiteral("Duplikat Finder: Beende Lösche Duplikate"));
    tools_.EndActionProgress(false);
}

}  // namespace vx::app
