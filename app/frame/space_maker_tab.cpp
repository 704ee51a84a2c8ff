// The space maker's settings tab.
#include "app/frame/space_maker_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/fm_main.h"
#include "app/frame/space_maker_timer.h"
#include "base/ui/path_edit.h"

namespace vx::app {

namespace vf = vx::filetools;

TRoomMakerTab::TRoomMakerTab(TRoomMakerFrame& Maker, TfmMain& Form, QWidget* parent)
    : QWidget(parent), maker_(Maker), f_(Form) {
    setObjectName(QStringLiteral("pnlRoomMaker"));
    auto* layout = new QVBoxLayout(this);

    vleRoomMaker = new QTableWidget(0, 2, this);
    vleRoomMaker->setObjectName(QStringLiteral("vleRoomMaker"));
    vleRoomMaker->setHorizontalHeaderLabels({QStringLiteral("Verzeichnis"), QStringLiteral("Modus")});
    vleRoomMaker->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    vleRoomMaker->setContextMenuPolicy(Qt::CustomContextMenu);
    pmPlatzschafferDirectories = new QMenu(this);
    pmPlatzschafferDirectories->setObjectName(QStringLiteral("pmPlatzschafferDirectories"));
    pmPlatzschafferDirectories->addAction(QStringLiteral("Löschen"), this, [this] { Lschen3Click(); });
    connect(vleRoomMaker, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        pmPlatzschafferDirectories->popup(vleRoomMaker->viewport()->mapToGlobal(at));
    });
    connect(vleRoomMaker, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { vleRoomMakerSelectCell(row); });
    connect(vleRoomMaker, &QTableWidget::itemChanged, this, [this] { rowsFromGrid(); });
    layout->addWidget(vleRoomMaker);

    auto* addRow = new QHBoxLayout;
    edtRoomMakerDir = new vx::ui::TPathEdit(vx::ui::TPathEdit::Kind::Folder,
                                            QStringLiteral("Verzeichnis auswählen"), this);
    edtRoomMakerDir->setObjectName(QStringLiteral("edtRoomMakerDir"));
    cbRoomMakerMode = new QComboBox(this);
    cbRoomMakerMode->setObjectName(QStringLiteral("cbRoomMakerMode"));
    cbRoomMakerMode->addItems({QStringLiteral("moderat"), QStringLiteral("normal"), QStringLiteral("aggressiv")});
    auto* plus = new QPushButton(QStringLiteral("+"), this);
    plus->setObjectName(QStringLiteral("btnToRoommakerDirectories"));
    connect(plus, &QPushButton::clicked, this, [this] { btnToRoommakerDirectoriesClick(); });
    auto* reset = new QPushButton(QStringLiteral("Einträge zurücksetzen"), this);
    reset->setObjectName(QStringLiteral("btnResetRoomMakerDirectories"));
    reset->setToolTip(QStringLiteral("Zurücksetzen"));
    connect(reset, &QPushButton::clicked, this, [this] { btnResetRoomMakerDirectoriesClick(); });
    addRow->addWidget(edtRoomMakerDir, 1);
    addRow->addWidget(cbRoomMakerMode);
    addRow->addWidget(plus);
    addRow->addWidget(reset);
    layout->addLayout(addRow);

    // Two whole groups: the setup wizard borrows them.
    gbRoommakerIntervall = new QGroupBox(QStringLiteral("Intervall"), this);
    gbRoommakerIntervall->setObjectName(QStringLiteral("gbRoommakerIntervall"));
    auto* interval = new QFormLayout(gbRoommakerIntervall);
    sedtRoomMakerIntervall = new QSpinBox(gbRoommakerIntervall);
    sedtRoomMakerIntervall->setObjectName(QStringLiteral("sedtRoomMakerIntervall"));
    sedtRoomMakerIntervall->setRange(1, 60);
    // "1 Minute", not "1 Minuten": the unit follows the number.
    const auto minuteSuffix = [box = sedtRoomMakerIntervall](int minutes) {
        box->setSuffix(minutes == 1 ? QStringLiteral(" Minute") : QStringLiteral(" Minuten"));
    };
    minuteSuffix(sedtRoomMakerIntervall->value());
    connect(sedtRoomMakerIntervall, &QSpinBox::valueChanged, sedtRoomMakerIntervall, minuteSuffix);
    interval->addRow(QStringLiteral("In welchen Zeitabständen soll Platzschaffer aktiv werden?"),
                     sedtRoomMakerIntervall);
    layout->addWidget(gbRoommakerIntervall);

    gbRoommakerDeletionOptions = new QGroupBox(QStringLiteral("Löschoptionen"), this);
    gbRoommakerDeletionOptions->setObjectName(QStringLiteral("gbRoommakerDeletionOptions"));
    auto* options = new QFormLayout(gbRoommakerDeletionOptions);
    edtDaysTillDelete = new QSpinBox(gbRoommakerDeletionOptions);
    edtDaysTillDelete->setObjectName(QStringLiteral("edtDaysTillDelete"));
    edtDaysTillDelete->setRange(0, 30);
    edtDaysTillDelete->setSuffix(QStringLiteral(" Tag(e)"));
    edtDaysTillDelete->setToolTip(QStringLiteral(
        "Falls 0, wird das Datum nicht berücksichtigt und das Löschen erfolgt umgehend."));
    options->addRow(QStringLiteral("Nur Dateien bereinigen, die älter sind als:"), edtDaysTillDelete);
    cbRoomMakerCleanRecycler = new QCheckBox(gbRoommakerDeletionOptions);
    cbRoomMakerCleanRecycler->setObjectName(QStringLiteral("cbRoomMakerCleanRecycler"));
    auto* recyclerText = new QLabel(
        QStringLiteral("In Stufe <u>aggressiv</u> <b>Papierkorb</b> auf Systemlaufwerk leeren"),
        gbRoommakerDeletionOptions);
    recyclerText->setBuddy(cbRoomMakerCleanRecycler);
    auto* recyclerRow = new QHBoxLayout;
    recyclerRow->addWidget(cbRoomMakerCleanRecycler);
    recyclerRow->addWidget(recyclerText, 1);
    options->addRow(recyclerRow);
    layout->addWidget(gbRoommakerDeletionOptions);
    rgRoommakerDefaultSelectedPlugIns =
        new QRadioButton(QStringLiteral("empfohlene Plug-Ins, die ausgewählt sind"), this);
    rgRoommakerDefaultSelectedPlugIns->setObjectName(QStringLiteral("rgRoommakerDefaultSelectedPlugIns"));
    rgRoommakerSelectedPlugIns = new QRadioButton(QStringLiteral("ausgewählte Plug-Ins"), this);
    rgRoommakerSelectedPlugIns->setObjectName(QStringLiteral("rgRoommakerSelectedPlugIns"));
    rgRoommakerNoPlugIns = new QRadioButton(QStringLiteral("keine Plug-Ins ausführen"), this);
    rgRoommakerNoPlugIns->setObjectName(QStringLiteral("rgRoommakerNoPlugIns"));
    for (QRadioButton* b : {rgRoommakerDefaultSelectedPlugIns, rgRoommakerSelectedPlugIns, rgRoommakerNoPlugIns})
        layout->addWidget(b);
    Label72 = new QLabel(QStringLiteral("<a href=\"plugins\">Plug-Ins ansehen ...</a>"), this);
    Label72->setObjectName(QStringLiteral("Label72"));
    connect(Label72, &QLabel::linkActivated, this, [this] { f_.GotoPage(pgPlugins, true, false); });
    hlblGotoHomeAnchor = new QLabel(QStringLiteral("<a href=\"home\">zur Home-Ansicht...</a>"), this);
    hlblGotoHomeAnchor->setObjectName(QStringLiteral("hlblGotoHomeAnchor"));
    connect(hlblGotoHomeAnchor, &QLabel::linkActivated, this, [this] { f_.GotoPage(pgHome, true, false); });
    layout->addWidget(Label72);
    layout->addWidget(hlblGotoHomeAnchor);
    layout->addStretch(1);

    connect(sedtRoomMakerIntervall, &QSpinBox::valueChanged, this, [this](int minutes) {
        if (filling_) return;
        f_.Settings().RoomMakerInterval = minutes;
        maker_.SetRoomMakerInterval(minutes);
    });
    connect(edtDaysTillDelete, &QSpinBox::valueChanged, this, [this](int days) {
        if (!filling_) f_.Settings().RoomMakerDaysTillDelete = days;
    });
    connect(cbRoomMakerCleanRecycler, &QCheckBox::toggled, this, [this](bool on) {
        if (!filling_) f_.Settings().RoomMakerCleansRecycler = on;
    });
    for (QRadioButton* b : {rgRoommakerDefaultSelectedPlugIns, rgRoommakerSelectedPlugIns, rgRoommakerNoPlugIns})
        connect(b, &QRadioButton::toggled, this, [this] {
            if (filling_) return;
            TQuillmarkSettings& s = f_.Settings();
            s.RoomMakerNoPlugins = rgRoommakerNoPlugIns->isChecked();
            s.RoomMakerAllSelectedPlugins = rgRoommakerSelectedPlugIns->isChecked();
            s.RoomMakerDefaultSelectedPlugins = rgRoommakerDefaultSelectedPlugIns->isChecked();
        });
    Refresh();
}

void TRoomMakerTab::Refresh() {
    filling_ = true;
    const auto& rows = maker_.Rows();
    vleRoomMaker->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        vleRoomMaker->setItem(i, 0, new QTableWidgetItem(rows[size_t(i)].Folder));
        vleRoomMaker->setItem(i, 1, new QTableWidgetItem(rows[size_t(i)].ModeText));
    }
    const TQuillmarkSettings& s = f_.Settings();
    sedtRoomMakerIntervall->setValue(s.RoomMakerInterval);
    edtDaysTillDelete->setValue(s.RoomMakerDaysTillDelete);
    cbRoomMakerCleanRecycler->setChecked(s.RoomMakerCleansRecycler);
    (s.RoomMakerNoPlugins            ? rgRoommakerNoPlugIns
     : s.RoomMakerAllSelectedPlugins ? rgRoommakerSelectedPlugIns
                                     : rgRoommakerDefaultSelectedPlugIns)
        ->setChecked(true);
    filling_ = false;
}

void TRoomMakerTab::rowsFromGrid() {
    if (filling_) return;
    vf::TRoomMakerRows rows;
    for (int i = 0; i < vleRoomMaker->rowCount(); ++i) {
        const QTableWidgetItem* key = vleRoomMaker->item(i, 0);
        const QTableWidgetItem* value = vleRoomMaker->item(i, 1);
        rows.push_back({key ? key->text() : QString(), value ? value->text() : QString()});
    }
    maker_.Rows() = std::move(rows);
}

void TRoomMakerTab::btnToRoommakerDirectoriesClick() {
    const QString folder = edtRoomMakerDir->Path();
    if (!maker_.AddRoomMakerFolder(folder, cbRoomMakerMode->currentText()) && !folder.isEmpty() &&
        !vf::RoomMakerRowFits({folder, cbRoomMakerMode->currentText()}))
        f_.ShowErrorMessage(QStringLiteral("Der Ordnername enthält einen Zeilenumbruch und kann nicht in die "
                                           "Liste des Platzschaffers aufgenommen werden."));
    Refresh();
}

void TRoomMakerTab::btnResetRoomMakerDirectoriesClick() {
    maker_.InitRoomMakerList(true);
    Refresh();
}

void TRoomMakerTab::Lschen3Click() {
    const int row = vleRoomMaker->currentRow();
    if (row < 0 || row >= int(maker_.Rows().size())) return;
    maker_.Rows().erase(maker_.Rows().begin() + row);
    Refresh();
}

void TRoomMakerTab::vleRoomMakerSelectCell(int Row) {
    if (Row < 0 || Row >= int(maker_.Rows().size())) return;
    const auto& row = maker_.Rows()[size_t(Row)];
    edtRoomMakerDir->SetPath(row.Folder);
    const QString mode = QLocale().toLower(row.ModeText);
    cbRoomMakerMode->setCurrentIndex(mode == QLatin1String("moderat") ? 0
                                     : mode == QLatin1String("normal") ? 1
                                                                         : 2);
}

}  // namespace vx::app
