// The drives page: its tabs, the drive list and its filters, the buttons' states, the tab change
// and the two wipe buttons. The SSD tab, boot media, stubborn files and hints are in
// disk_tools_page.cpp.
#include "filetools/disk_and_partition_page.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "frame_api/settings_model.h"

namespace vx::app {

using namespace vx::filetools;

namespace {

QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QLabel* htmlLabel(QWidget* parent, const char* name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::RichText);
    l->setWordWrap(true);
    return l;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption, bool bold) {
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    if (bold) {
        QFont f = c->font();
        f.setBold(true);
        c->setFont(f);
    }
    return c;
}

}  // namespace

TDiskAndPartitionPage::TDiskAndPartitionPage(IMainFrame& frame, IDrivesPageHost& host,
                                             QWidget* parent)
    : TMainPage(frame, pgDiskAndPartition, parent), host_(host) {
    auto* outer = new QHBoxLayout(this);
    pnlVolumeSelection = new QGroupBox(this);
    pnlVolumeSelection->setObjectName(QStringLiteral("pnlVolumeSelection"));
    auto* left = new QVBoxLayout(pnlVolumeSelection);
    DriveList = new QTreeWidget(pnlVolumeSelection);
    DriveList->setObjectName(QStringLiteral("DriveList"));
    DriveList->setRootIsDecorated(false);
    DriveList->setSelectionBehavior(QAbstractItemView::SelectRows);
    // DriveListCreateColumns: the drive and its file system, right-aligned, 85 pixels.
    DriveList->setHeaderLabels({QStringLiteral("Laufwerk"), QStringLiteral("Dateisystem")});
    DriveList->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    DriveList->header()->setStretchLastSection(false);
    DriveList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    DriveList->setColumnWidth(1, 85);
    left->addWidget(DriveList);
    lblSpezialfunktionenHint = htmlLabel(pnlVolumeSelection, "lblSpezialfunktionenHint", RestingHintText);
    left->addWidget(lblSpezialfunktionenHint);
    outer->addWidget(pnlVolumeSelection, 1);

    pcVolumes = new QTabWidget(this);
    pcVolumes->setObjectName(QStringLiteral("pcVolumes"));
    outer->addWidget(pcVolumes, 2);
    buildStructuresTab();
    buildSsdTab();
    buildPartitionsTab();
    buildBootTab();
    buildFilesTab();
    buildHints();
    pcVolumes->setCurrentIndex(0);
    pnlVolumeSelection->setTitle(pcVolumes->tabText(0));

    connect(DriveList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem*, int column) {
        if (column == 0 && !filling_) DriveListCheckStateChanged();
    });
    for (QCheckBox* c : {cbFreespace, cbClustertips, cbDateinamen})
        connect(c, &QCheckBox::toggled, this, [this] { cbFreespaceClick(); });
    connect(pcVolumes, &QTabWidget::currentChanged, this, [this] { pcVolumesChange(); });
    connect(btnFreispeicher, &QPushButton::clicked, this, [this] { btnFreispeicherClick(); });
    connect(btnPartition, &QPushButton::clicked, this, [this] { btnPartitionClick(); });
    connect(btnDBANBootCD, &QPushButton::clicked, this, [this] { btnDBANBootCDClick(); });
    connect(btnDBANBootDisk, &QPushButton::clicked, this, [this] { btnDBANBootDiskClick(); });
    connect(btnSpecialFile, &QPushButton::clicked, this, [this] { btnSpecialFileClick(); });
    connect(btnAnalyseSSD, &QPushButton::clicked, this, [this] { btnAnalyseSSDClick(); });
    connect(btnDeActivateTrim, &QPushButton::clicked, this, [this] { btnDeActivateTrimClick(); });
    connect(btnRetrim, &QPushButton::clicked, this, [this] { btnRetrimClick(); });
    for (QLabel* l : {hlblInfoDeletionMethodFreespace, hlblMethodPartition})
        connect(l, &QLabel::linkActivated, this, [this] { hlblInfoDeletionMethodFreespaceClick(); });
    connect(hlblSeeAlsoPageFile, &QLabel::linkActivated, this,
            [this](const QString& a) { hlblSeeAlsoPageFileAnchorClick(a); });
    for (QLabel* l : {HTMLabel6, HTMLabel7, HTMLabel8})
        connect(l, &QLabel::linkActivated, this, [this](const QString& a) { HTMLabelAnchorClick(a); });
    // Without administrator rights a whole partition cannot be wiped.
    btnPartition->setEnabled(false);
    if (frame_.IsPortable()) {
        for (QPushButton* b : {btnDBANBootCD, btnDBANBootDisk}) {
            b->setEnabled(false);
            b->setToolTip(QStringLiteral("In der <b>Portable Version</b> <u>nicht</u> verfügbar"));
        }
    }
}

void TDiskAndPartitionPage::buildStructuresTab() {
    tsVolStructures = new QWidget(pcVolumes);
    tsVolStructures->setObjectName(QStringLiteral("tsVolStructures"));
    auto* v = new QVBoxLayout(tsVolStructures);
    auto row = [&](QCheckBox*& box, const char* name, const QString& caption, QLabel*& label,
                   const char* labelName, const QString& question) {
        auto* h = new QHBoxLayout;
        box = checkBox(tsVolStructures, name, caption, true);
        label = htmlLabel(tsVolStructures, labelName, question);
        h->addWidget(box);
        h->addWidget(label, 1);
        v->addLayout(h);
    };
    row(cbFreespace, "cbFreespace", QStringLiteral("Freispeicher"), Label7, "Label7",
        QStringLiteral("Freispeicher löschen?"));
    row(cbClustertips, "cbClustertips", QStringLiteral("Clustertips"), Label18, "Label18",
        QStringLiteral("Clustertips löschen?"));
    row(cbDateinamen, "cbDateinamen", QStringLiteral("Dateinamen"), Label5, "Label5",
        QStringLiteral("Dateinamen löschen?"));
    btnFreispeicher = button(tsVolStructures, "btnFreispeicher",
                             QStringLiteral("Aktion für ausgewählte Festplatte ausführen"));
    v->addWidget(btnFreispeicher);
    hlblInfoDeletionMethodFreespace = htmlLabel(tsVolStructures, "hlblInfoDeletionMethodFreespace", {});
    v->addWidget(hlblInfoDeletionMethodFreespace);
    hlblSeeAlsoPageFile = htmlLabel(
        tsVolStructures, "hlblSeeAlsoPageFile",
        QStringLiteral("Siehe auch: <a href=\"swap\">Auslagerungsdatei</a> und <a "
                       "href=\"setop\">Allgemeine Einstellungen</a>"));
    v->addWidget(hlblSeeAlsoPageFile);
    pnlRetrim = new QFrame(tsVolStructures);
    pnlRetrim->setObjectName(QStringLiteral("pnlRetrim"));
    auto* r = new QVBoxLayout(pnlRetrim);
    cbRetrimSSD = checkBox(pnlRetrim, "cbRetrimSSD", QStringLiteral("Bei SSD RETRIM ausführen"), false);
    cbShutDownSystem = checkBox(pnlRetrim, "cbShutDownSystem",
                                QStringLiteral("Nach Beendigung den Computer herunterfahren"), false);
    r->addWidget(cbRetrimSSD);
    r->addWidget(cbShutDownSystem);
    v->addWidget(pnlRetrim);
    v->addStretch();
    pcVolumes->addTab(tsVolStructures, QStringLiteral("Löschen von Altlasten"));
}

void TDiskAndPartitionPage::buildPartitionsTab() {
    tsVolDataPartitions = new QWidget(pcVolumes);
    tsVolDataPartitions->setObjectName(QStringLiteral("tsVolDataPartitions"));
    auto* v = new QVBoxLayout(tsVolDataPartitions);
    btnPartition = button(tsVolDataPartitions, "btnPartition", QStringLiteral("Ausgewählte Festplatte löschen"));
    v->addWidget(btnPartition);
    HTMLabel6 = htmlLabel(
        tsVolDataPartitions, "HTMLabel6",
        QStringLiteral("Das Laufwerk wird mit allen Daten und dem Dateisystem gelöscht und muss "
                       "anschließend neu formatiert werden. Das laufende <a href=\"System\">System"
                       "</a> lässt sich so nicht löschen."));
    v->addWidget(HTMLabel6);
    hlblMethodPartition = htmlLabel(tsVolDataPartitions, "hlblMethodPartition", {});
    v->addWidget(hlblMethodPartition);
    pnlClearPartition = new QFrame(tsVolDataPartitions);
    pnlClearPartition->setObjectName(QStringLiteral("pnlClearPartition"));
    new QVBoxLayout(pnlClearPartition);
    v->addWidget(pnlClearPartition);
    v->addStretch();
    pcVolumes->addTab(tsVolDataPartitions, QStringLiteral("Löschen von ganzen Festplatten"));
}

void TDiskAndPartitionPage::ApplySettings(const TQuillmarkSettings& s) {
    cbFreespace->setChecked(s.CleanFreespace);
    cbClustertips->setChecked(s.CleanClustertips);
    cbDateinamen->setChecked(s.CleanFilenames);
}

void TDiskAndPartitionPage::CollectSettings(TQuillmarkSettings& s) const {
    s.CleanFreespace = cbFreespace->isChecked();
    s.CleanClustertips = cbClustertips->isChecked();
    s.CleanFilenames = cbDateinamen->isChecked();
}

TDriveTab TDiskAndPartitionPage::ActiveDriveTab() const {
    QWidget* tab = pcVolumes->currentWidget();
    if (tab == tsVolStructures) return TDriveTab::Structures;
    if (tab == tsSSDFunktionen) return TDriveTab::SSD;
    if (tab == tsVolDataPartitions) return TDriveTab::Partitions;
    return TDriveTab::Other;
}

QString TDiskAndPartitionPage::ActiveTabName() const {
    return pcVolumes->currentWidget() ? pcVolumes->currentWidget()->objectName() : QString();
}

void TDiskAndPartitionPage::SelectTab(const QString& Name) {
    for (int i = 0; i < pcVolumes->count(); ++i)
        if (pcVolumes->widget(i)->objectName() == Name) pcVolumes->setCurrentIndex(i);
}

void TDiskAndPartitionPage::RefreshDriveList(int /*Flag*/) {
    filling_ = true;
    DriveList->clear();
    const auto entries = ListDrives(ActiveDriveTab(), [this](const QString& root) {
        return host_.IsDriveSSD(root);
    });
    // No events are handled while the list fills: it fills at start too, where a request to end
    // handled inside the start would be lost.
    for (const TDriveEntry& e : entries) {
        auto* item = new QTreeWidgetItem(DriveList);
        item->setText(0, e.Label.isEmpty() ? e.Root : QStringLiteral("%1 (%2)").arg(e.Root, e.Label));
        item->setData(0, Qt::UserRole, e.Root);
        item->setText(1, e.FileSystem);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    filling_ = false;
    UpdateDriveButtons();
}

QStringList TDiskAndPartitionPage::CheckedDrives() const {
    QStringList out;
    for (int i = 0; i < DriveList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = DriveList->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked) out << item->data(0, Qt::UserRole).toString();
    }
    return out;
}

bool TDiskAndPartitionPage::SetDriveChecked(const QString& Root, bool Checked) {
    for (int i = 0; i < DriveList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = DriveList->topLevelItem(i);
        if (item->data(0, Qt::UserRole).toString() == Root) {
            item->setCheckState(0, Checked ? Qt::Checked : Qt::Unchecked);
            return true;
        }
    }
    return false;
}

bool TDiskAndPartitionPage::selectionComplete() const {
    if (CheckedDrives().isEmpty()) return false;
    if (ActiveDriveTab() != TDriveTab::Structures) return true;
    return cbFreespace->isChecked() || cbClustertips->isChecked() || cbDateinamen->isChecked();
}

void TDiskAndPartitionPage::UpdateDriveButtons() {
    const bool complete = selectionComplete();
    btnFreispeicher->setEnabled(complete);
    // A TRIM tool still running holds its button until it ends.
    if (!btnAnalyseSSD->property("running").toBool()) btnAnalyseSSD->setEnabled(complete);
    if (!btnDeActivateTrim->property("running").toBool()) btnDeActivateTrim->setEnabled(complete);
    btnPartition->setEnabled(frame_.IsAdmin() && complete);
    btnRetrim->setEnabled(complete && host_.HasRetrim());
    hlblInfoDeletionMethodFreespace->setText(host_.MethodFreespaceText());
    hlblMethodPartition->setText(host_.MethodPartitionText());
}

void TDiskAndPartitionPage::UpdateVolumePageOptions() {
    const TDriveTab tab = ActiveDriveTab();
    cbShutDownSystem->setVisible(tab == TDriveTab::Structures || tab == TDriveTab::Partitions);
    UpdateDriveButtons();
}

void TDiskAndPartitionPage::cbFreespaceClick() { UpdateDriveButtons(); }
void TDiskAndPartitionPage::DriveListCheckStateChanged() { UpdateDriveButtons(); }

void TDiskAndPartitionPage::pcVolumesChange() {
    pnlVolumeSelection->setTitle(pcVolumes->tabText(pcVolumes->currentIndex()));
    const TDriveTab tab = ActiveDriveTab();
    QWidget* panel = tab == TDriveTab::Partitions ? static_cast<QWidget*>(pnlClearPartition)
                                                  : static_cast<QWidget*>(pnlRetrim);
    if (tab == TDriveTab::Structures || tab == TDriveTab::Partitions) {
        cbShutDownSystem->setParent(panel);
        panel->layout()->addWidget(cbShutDownSystem);
    }
    DriveList->setVisible(tab != TDriveTab::Other);
    if (tab != TDriveTab::Other) RefreshDriveList(0);
    UpdateVolumePageOptions();
}

TDriveRunResult TDiskAndPartitionPage::RunDriveActions(bool WholePartition) {
    TDriveRunOptions o;
    o.Drives = CheckedDrives();
    o.StructuresMode = ActiveDriveTab() == TDriveTab::Structures;
    o.cbFreespace = cbFreespace->isChecked();
    o.cbClustertips = cbClustertips->isChecked();
    o.cbDateinamen = cbDateinamen->isChecked();
    o.cbRetrimSSD = cbRetrimSSD->isChecked();
    o.cbShutDownSystem = cbShutDownSystem->isChecked();
    return vx::filetools::RunDriveActions(host_, WholePartition, o);
}

void TDiskAndPartitionPage::btnFreispeicherClick() {
    const TDriveRunResult result = RunDriveActions(false);
    // A computer powering off is asked nothing more.
    if (!result.ShutDownAsked) host_.RepeatFreeSpaceAsAdmin(result.LeftForAdmin);
}

void TDiskAndPartitionPage::btnPartitionClick() {
    RunDriveActions(true);
    // The wiped volumes are gone from the table.
    if (!host_.IsBusy()) RefreshDriveList(0);
}

}  // namespace vx::app
