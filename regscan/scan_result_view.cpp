#include "regscan/scan_result_view.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "frame_api/cancel_flags.h"
#include "frame_api/main_frame.h"
#include "frame_api/scanner_host.h"
#include "frame_api/web_search.h"
#include "base/registry_root_names.h"
#include "base/ui/contrast.h"
#include "regscan/registry_cleaner_page.h"
#include "regscan/registry_viewer_view.h"
#include "regscan/scan_grid_model.h"
#include "regscan/scan_grid_view.h"

namespace vx::app {

using namespace vx::regscan;

void TResultFilterModel::AddEntry(const Entry& E) {
    entries_.append(E);
    invalidateFilter();
}

void TResultFilterModel::ClearEntries() {
    entries_.clear();
    invalidateFilter();
}

QVariant TResultFilterModel::data(const QModelIndex& Index, int Role) const {
    if ((Role == Qt::BackgroundRole || Role == Qt::ForegroundRole) && Index.isValid()) {
        const auto* grid = static_cast<const TMarkupGridModel*>(sourceModel());
        if (const TScannedItemData* item = grid->Item(mapToSource(Index).row() + 1)) {
            if (Role == Qt::ForegroundRole) return QBrush(Qt::black);
            return QBrush(item->b64BITRegistryAccess ? QColor(0xFF, 0xDA, 0xD9) : QColor(0xE6, 0xFF, 0xE6));
        }
    }
    return QSortFilterProxyModel::data(Index, Role);
}

bool TResultFilterModel::filterAcceptsRow(int SourceRow, const QModelIndex& SourceParent) const {
    for (const Entry& e : entries_) {
        const QString stored = sourceModel()->index(SourceRow, e.Column, SourceParent).data().toString();
        // Our own conversion: the library's lets "*" stop at "/", and markup and paths are full of it.
        QString expression;
        for (QChar c : e.Condition)
            expression += c == QLatin1Char('*')   ? QStringLiteral(".*")
                          : c == QLatin1Char('?') ? QStringLiteral(".")
                                                  : QRegularExpression::escape(QString(c));
        const QRegularExpression pattern(QRegularExpression::anchoredPattern(expression),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption);
        if (!pattern.match(e.MatchStored ? stored : StripMarkup(stored)).hasMatch()) return false;
    }
    return true;
}

TScanResultView::TScanResultView(TRegistryCleanerPage& Page, IMainFrame& Frame, IRegScanHost& Host)
    : QObject(&Page), page_(Page), frame_(Frame), host_(Host) {
    setObjectName(QStringLiteral("ScanResultView"));
    Filter = new TResultFilterModel(this);
    Filter->setSourceModel(&model());
    Page.gridScanResult->setModel(Filter);
    // Category, reason and details each on one line; the severity takes the rest. A default, as
    // the grid's headers are set anew with every scan and a width set once would not last.
    Page.gridScanResult->horizontalHeader()->setDefaultSectionSize(290);
    Page.gridScanResult->setWordWrap(false);
    buildControls();
}

TMarkupGridModel& TScanResultView::model() const { return page_.Session().gridScanResult; }

void TScanResultView::SetFollowing(bool Following) {
    QAbstractItemModel* source = Following ? &model() : nullptr;
    if (Filter->sourceModel() != source) Filter->setSourceModel(source);
}

void TScanResultView::buildControls() {
    QWidget* panel = page_.pnlScanningResultDetails;
    auto* layout = qobject_cast<QVBoxLayout*>(panel->layout());
    auto* top = new QHBoxLayout;
    edtNarrowDownResults = new QLineEdit(panel);
    edtNarrowDownResults->setObjectName(QStringLiteral("edtNarrowDownResults"));
    edtNarrowDownResults->setPlaceholderText(QStringLiteral("Suchbegriff"));
    top->addWidget(edtNarrowDownResults, 2);
    cbColumnDetail = new QComboBox(panel);
    cbColumnDetail->setObjectName(QStringLiteral("cbColumnDetail"));
    for (int c = 0; c < 4; ++c) cbColumnDetail->addItem(StripMarkup(model().Cell(c, 0)));
    edtFilterExpressionDetail = new QLineEdit(panel);
    edtFilterExpressionDetail->setObjectName(QStringLiteral("edtFilterExpressionDetail"));
    btnFilterDetail = new QPushButton(QStringLiteral("Filtern"), panel);
    btnFilterDetail->setObjectName(QStringLiteral("btnFilterDetail"));
    btnResetFilterDetail = new QPushButton(QStringLiteral("Filter aufheben"), panel);
    btnResetFilterDetail->setObjectName(QStringLiteral("btnResetFilterDetail"));
    img2 = new QLabel(QStringLiteral("\u29e9"), panel);
    img2->setObjectName(QStringLiteral("img2"));
    img2->setToolTip(QStringLiteral("Filter aufheben"));
    img2->installEventFilter(this);
    for (QWidget* w : std::initializer_list<QWidget*>{cbColumnDetail, edtFilterExpressionDetail, btnFilterDetail,
                                                      btnResetFilterDetail, img2})
        top->addWidget(w);
    layout->insertLayout(1, top);
    lblExpressionDetail = new QLabel(panel);
    lblExpressionDetail->setObjectName(QStringLiteral("lblExpressionDetail"));
    lblExpressionDetail->setTextFormat(Qt::PlainText);
    layout->insertWidget(2, lblExpressionDetail);

    pnlDetail = new QWidget(panel);
    pnlDetail->setObjectName(QStringLiteral("pnlDetail"));
    auto* grid = new QGridLayout(pnlDetail);
    const auto label = [&](QLabel*& l, const char* name, int row, int col, Qt::TextFormat format) {
        l = new QLabel(pnlDetail);
        l->setObjectName(QLatin1String(name));
        l->setTextFormat(format);
        l->setWordWrap(col > 0);
        grid->addWidget(l, row, col);
    };
    label(lblimage, "lblimage", 0, 0, Qt::PlainText);
    label(lblBITInfo, "lblBITInfo", 0, 1, Qt::RichText);
    label(varPriority, "varPriority", 1, 1, Qt::PlainText);
    label(varCause, "varCause", 2, 1, Qt::PlainText);
    label(varLocation, "varLocation", 3, 1, Qt::PlainText);
    label(lblValue, "lblValue", 4, 0, Qt::PlainText);
    label(varValue, "varValue", 4, 1, Qt::PlainText);
    label(lblValueName, "lblValueName", 5, 0, Qt::PlainText);
    label(varValueName, "varValueName", 5, 1, Qt::PlainText);
    label(lblLink, "lblLink", 6, 1, Qt::RichText);
    const auto info = [&](QPushButton*& b, const char* name, int row, const QString* text) {
        b = new QPushButton(QStringLiteral("(Info)"), pnlDetail);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(QStringLiteral("Im Web nach diesem Text suchen"));
        grid->addWidget(b, row, 2);
        connect(b, &QPushButton::clicked, this, [this, text] { SearchWebForText(frame_, *text); });
    };
    info(btnRechercheKey_, "btnRechercheKey_", 3, &shownLocation_);
    info(btnRechercheValue_, "btnRechercheValue_", 4, &shownValue_);
    info(btnRechercheValueName_, "btnRechercheValueName_", 5, &shownValueName_);
    lblValue->setText(QStringLiteral("Wert:"));
    lblValueName->setText(QStringLiteral("Name:"));
    grid->setColumnStretch(1, 1);
    for (QLabel* l : {varLocation, varValue, varValueName}) {
        l->setCursor(Qt::PointingHandCursor);
        l->setToolTip(QStringLiteral("Klicken kopiert den Text"));
        l->installEventFilter(this);
    }
    layout->insertWidget(layout->count() - 1, pnlDetail);

    connect(edtNarrowDownResults, &QLineEdit::textChanged, this, &TScanResultView::edtNarrowDownResultsChange);
    connect(btnFilterDetail, &QPushButton::clicked, this, &TScanResultView::btnFilterDetailClick);
    connect(btnResetFilterDetail, &QPushButton::clicked, this, [this] {
        ResetScanResultFilter();
        UpdateRepairButton();
    });
    connect(page_.gridScanResult->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { ShowScanDetailForRow(SelectedRow()); });
    connect(&model(), &TMarkupGridModel::checkBoxClicked, this, [this] { UpdateRepairButton(); });
    connect(lblLink, &QLabel::linkActivated, this, [this](const QString& target) {
        if (!target.isEmpty() && target != QLatin1String("%s")) goTo(target, false);
    });
    // "Details anzeigen" and the summary's double-click.
    QObject::disconnect(page_.btnShowScanDetails, &QPushButton::clicked, &page_, nullptr);
    connect(page_.btnShowScanDetails, &QPushButton::clicked, this, &TScanResultView::btnShowScanDetailsClick);
    connect(page_.gridSummary, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& at) { gridSummaryDblClickCell(at.row() + 1); });

    pmScanResults = new QMenu(page_.gridScanResult);
    pmScanResults->setObjectName(QStringLiteral("pmScanResults"));
    const auto item = [&](QMenu* menu, const char* name, const QString& text, auto slot) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
    };
    item(pmScanResults, "GotoKey1", QStringLiteral("Gehe zu Schlüssel..."), [this] { GotoKey1Click(); });
    item(pmScanResults, "Ignoreproblem1", QStringLiteral("Problem ignorieren..."), [this] { Ignoreproblem1Click(); });
    QMenu* selection = pmScanResults->addMenu(QStringLiteral("Auswahl"));
    selection->setObjectName(QStringLiteral("Selection1"));
    item(selection, "SelectAll1", QStringLiteral("Alle auswählen"), [this] { SetTicks(0); });
    item(selection, "SelectAllSameType1", QStringLiteral("Alle dieser Kategorie auswählen"), [this] { SetTicks(3); });
    item(selection, "DeselectAll1", QStringLiteral("Keine auswählen"), [this] { SetTicks(1); });
    item(selection, "DeselectAllSameType1", QStringLiteral("Keine dieser Kategorie auswählen"), [this] { SetTicks(4); });
    item(selection, "InvertSelection1", QStringLiteral("Auswahl umkehren"), [this] { SetTicks(2); });
    item(pmScanResults, "CopyToClipBoard1", QStringLiteral("In die Zwischenablage kopieren"),
         [this] { CopyToClipBoard1Click(); });
    page_.gridScanResult->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(page_.gridScanResult, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        pmScanResults->popup(page_.gridScanResult->viewport()->mapToGlobal(at));
    });
    ResetScanResultFilter();
}

bool TScanResultView::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::MouseButtonRelease) {
        if (Watched == img2) {
            ResetScanResultFilter();
            UpdateRepairButton();
        } else if (auto* label = qobject_cast<QLabel*>(Watched)) {
            const QString text = label->text().trimmed();
            if (!text.isEmpty()) QApplication::clipboard()->setText(text);
        }
    }
    return QObject::eventFilter(Watched, Event);
}

int TScanResultView::SelectedRow() const {
    const QModelIndex current = page_.gridScanResult->currentIndex();
    return current.isValid() ? Filter->mapToSource(current).row() + 1 : 0;
}

void TScanResultView::UpdateRepairButton() { page_.btnRepair->setEnabled(model().CountCheckedRows() > 0); }

void TScanResultView::ResetScanResultFilter() {
    Filter->ClearEntries();
    img2->hide();
    page_.lblGridScanResultFiltered->hide();
    lblExpressionDetail->clear();
    lblExpressionDetail->setToolTip(QString());
    edtFilterExpressionDetail->clear();
}

void TScanResultView::RepairFinished() {
    lblExpressionDetail->clear();
    lblExpressionDetail->setToolTip(QString());
}

void TScanResultView::ShowScanDetailForRow(int Row) {
    const TScannedItemData* item = Row > 0 ? model().Item(Row) : nullptr;
    if (!item) return;
    ShowScanDetail(StripMarkup(model().Cell(0, Row)), item->b64BITRegistryAccess, StripMarkup(model().Cell(3, Row)),
                   StripMarkup(model().Cell(1, Row)), item->sCompletePath, StripMarkup(model().Cell(2, Row)),
                   item->sCompletePath, item->sValueName, item->SymbolIndex);
}

void TScanResultView::ShowScanDetail(const QString& Header, bool Is64Bit, const QString& Priority, const QString& Cause,
                                     const QString& Location, const QString& Value, const QString& LinkTarget,
                                     const QString& ValueName, int ImageIndex) {
    page_.lblDetailHeader->setText(Header);
    // Both with a colour of their own, which the label keeps readable on the style's ground.
    vx::ui::SetReadableRichText(lblBITInfo, Is64Bit ? QStringLiteral("<FONT color=\"#FF0000\">64 BIT</FONT>")
                                                    : QStringLiteral("<FONT color=\"%1\">32 BIT</FONT>")
                                                          .arg(lblBITInfo->palette().color(QPalette::WindowText).name()));
    varPriority->setText(Priority.trimmed());
    varCause->setText(QStringLiteral("Problem: %1").arg(Cause));
    varLocation->setText(QStringLiteral("Ort: %1").arg(Location));
    varLocation->setToolTip(LinkTarget);
    for (QWidget* w : std::initializer_list<QWidget*>{lblValue, varValue, btnRechercheValue_})
        w->setVisible(!Value.isEmpty());
    varValue->setText(QStringLiteral("%1").arg(Value));
    for (QWidget* w : std::initializer_list<QWidget*>{lblValueName, varValueName, btnRechercheValueName_})
        w->setVisible(!ValueName.isEmpty());
    shownLocation_ = Location;
    shownValue_ = Value;
    shownValueName_ = ValueName;
    varValueName->setText(ValueName);
    lblLink->setText(QStringLiteral("<a href=\"%1\">Gehe zu %2</a>")
                         .arg(LinkTarget.toHtmlEscaped(), LinkTarget.toHtmlEscaped()));
    lblLink->setProperty("tag", Is64Bit ? 1 : 0);
    lblimage->setPixmap(ImageIndex < 0 ? QPixmap() : ScanImage(ImageIndex, 32));
}

void TScanResultView::edtNarrowDownResultsChange() {
    const QString text = edtNarrowDownResults->text();
    int count = 0;
    for (int r = 1; r < model().RowCount(); ++r) {
        if (!model().HasCheckBox(r)) continue;
        bool hit = false;
        if (!text.isEmpty())
            hit = StripMarkup(model().Cell(0, r)).contains(text, Qt::CaseInsensitive) ||
                  model().Cell(2, r).contains(text, Qt::CaseInsensitive) ||
                  model().Cell(1, r).contains(text, Qt::CaseInsensitive) ||
                  model().Cell(3, r).contains(text, Qt::CaseInsensitive);
        model().SetChecked(r, hit);
        count += hit ? 1 : 0;
    }
    page_.gridScanResult->sortByColumn(0, Qt::DescendingOrder);
    const char* colour = text.isEmpty() ? "#808080" : count == 0 ? "#ff0000" : "#008000";
    edtNarrowDownResults->setStyleSheet(QStringLiteral("QLineEdit{color:%1;}").arg(QLatin1String(colour)));
    page_.btnRepair->setEnabled(count > 0);
}

void TScanResultView::btnFilterDetailClick() {
    const int column = cbColumnDetail->currentIndex();
    if (column < 0) return;
    const QString condition = edtFilterExpressionDetail->text();
    if (!condition.isEmpty()) {
        Filter->AddEntry({column, condition, FDoNotStripHTML});
        FDoNotStripHTML = false;
        lblExpressionDetail->setText(lblExpressionDetail->text() + QLatin1Char(' ') + cbColumnDetail->currentText() +
                                     QStringLiteral(" :") + condition);
        lblExpressionDetail->setToolTip(lblExpressionDetail->text());
        UpdateRepairButton();
    }
    img2->setVisible(Filter->Active());
    page_.lblGridScanResultFiltered->setVisible(Filter->Active());
}

void TScanResultView::btnShowScanDetailsClick() {
    if (page_.OverallErrors() <= 0) return;
    ResetScanResultFilter();
    if (Filter->rowCount() > 0) page_.gridScanResult->setCurrentIndex(Filter->index(0, 0));
    ShowScanDetailForRow(SelectedRow());
    UpdateRepairButton();
    page_.SetApplicationStatus(asScanDetails);
}

void TScanResultView::gridSummaryDblClickCell(int Row) {
    if (host_.CancelFlags().FbScanning || Row < 1) return;
    const TMarkupGridModel& summary = page_.Session().gridSummary;
    if (summary.Object(1, Row).toInt() < 1 || StripMarkup(summary.Cell(0, Row)).isEmpty()) return;
    static const QRegularExpression tag(QStringLiteral("<b></b><img src=\"IDX:([^\"]*)\" >"));
    const QString index = tag.match(summary.Cell(0, Row)).captured(1).trimmed();
    if (index.isEmpty()) return;
    const QString condition = index == QLatin1String("1")
                                  ? QStringLiteral("*") + page_.Texts()["strApplicationpath"] + QStringLiteral("*")
                                  : QStringLiteral("*\"idx:%1\"*").arg(index);
    ResetScanResultFilter();
    edtFilterExpressionDetail->setText(condition);
    cbColumnDetail->setCurrentIndex(0);
    FDoNotStripHTML = true;
    btnFilterDetailClick();
    if (Filter->rowCount() > 0) page_.gridScanResult->setCurrentIndex(Filter->index(0, 0));
    ShowScanDetailForRow(SelectedRow());
    page_.btnRepair->setEnabled(model().RowCount() > 1);
    page_.SetApplicationStatus(asScanDetails);
}

void TScanResultView::CopyToClipBoard1Click() {
    QString text;
    for (int r = 1; r < model().RowCount(); ++r) {
        const TScannedItemData* item = model().Item(r);
        if (!item) continue;
        const char* what = item->DeleteWhat == dtKey     ? "Delete Key"
                           : item->DeleteWhat == dtValue ? "Delete Value"
                           : item->DeleteWhat == dtFile  ? "Delete File"
                                                         : "Delete UNDEFINED-ERROR";
        for (const QString& line : {QString(20, QLatin1Char('-')), StripMarkup(model().Cell(0, r)),
                                    StripMarkup(model().Cell(1, r)), StripMarkup(model().Cell(3, r)),
                                    item->sCompletePath, item->sValueName, QString::fromLatin1(what)})
            text += line + QStringLiteral("\r\n");
    }
    QApplication::clipboard()->setText(text);
}

void TScanResultView::Ignoreproblem1Click() {
    const int row = SelectedRow();
    const TScannedItemData* item = row > 0 ? model().Item(row) : nullptr;
    if (!item) return;
    const QString key = item->sCompletePath;
    const QString value = item->DeleteWhat == dtValue ? item->sValueName : QString();
    const int category = item->SymbolIndex;
    // Edits of the ignore list not yet saved would be lost by the reload below.
    if (page_.FRegScanIgnoreListChanged) page_.SaveRegScanIgnoreList(false);
    page_.AddRegScanIgnoreEntry(key, value);
    model().RemoveRow(row);
    page_.Repairer().DecrementCategoryErrorCount(category);
    page_.LoadRegScanIgnoreList();
    UpdateRepairButton();
}

void TScanResultView::GotoKey1Click() {
    const int row = SelectedRow();
    const TScannedItemData* item = row > 0 ? model().Item(row) : nullptr;
    if (item) goTo(item->sCompletePath, true);
}

void TScanResultView::goTo(const QString& Path, bool FolderOfPath) {
    const QFileInfo info(Path);
    const QString folder = info.absolutePath();
    if (Path.startsWith(QLatin1Char('/')) && (info.exists() || QFileInfo(folder).isDir())) {
        const bool file = info.isFile();
        frame_.ShowFolderInExplorer(file || FolderOfPath ? folder : Path, file ? info.fileName() : QString(), true);
        return;
    }
    JumpToRegistryKey(Path, varValueName->text(), lblLink->property("tag").toInt() == 1);
}

void TScanResultView::JumpToRegistryKey(const QString& KeyPath, const QString& ValueName, bool b64BitView) {
    const QString path = KeyPath.trimmed();
    // A file finding whose folder is gone names no key: there is nothing to show.
    if (path.isEmpty() ||
        vx::base::NameToRootKey(path.section(QLatin1Char('\\'), 0, 0).trimmed()) == vx::base::InvalidRootKey)
        return;
    if (!RegistryViewer) RegistryViewer = new TRegistryViewer(&page_);
    RegistryViewer->OpenAt(TRegistryViewer::JumpTarget(path, ValueName, b64BitView), ValueName);
    RegistryViewer->show();
    RegistryViewer->raise();
    RegistryViewer->activateWindow();
}

void TScanResultView::SetTicks(int Mode) {
    const int selected = SelectedRow();
    const TScannedItemData* chosen = selected > 0 ? model().Item(selected) : nullptr;
    if ((Mode == 3 || Mode == 4) && !chosen) return;
    for (int r = 1; r < model().RowCount(); ++r) {
        if (!model().HasCheckBox(r)) continue;
        switch (Mode) {
        case 0: model().SetChecked(r, true); break;
        case 1: model().SetChecked(r, false); break;
        case 2: model().SetChecked(r, !model().Checked(r)); break;
        default:
            if (model().Item(r) && model().Item(r)->SymbolIndex == chosen->SymbolIndex) model().SetChecked(r, Mode == 3);
        }
    }
    if (Mode == 0) page_.btnRepair->setEnabled(model().RowCount() > 1);
    else UpdateRepairButton();
}

}  // namespace vx::app
