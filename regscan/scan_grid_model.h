#pragma once
// A grid of the scanner page as the page's routines address it: row 0 is the header (with its
// own check box), rows 1 onwards hold markup cells ("<b>..</b>", "<img src=\"idx:N\">"), an
// optional check box in column 0 and a plain number or a finding as the object of a cell. The
// view shows rows 1 onwards; the header row's texts are the view's column titles.
#include <QAbstractTableModel>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

#include "regscan/scan_types.h"

namespace vx::regscan {

class TMarkupGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TMarkupGridModel(int Columns, QObject* parent = nullptr);

    // Grid rows, the header included (so never below 1).
    int RowCount() const { return int(rows_.size()) + 1; }
    QString Cell(int Column, int Row) const;
    void SetCell(int Column, int Row, const QString& Text);
    QVariant Object(int Column, int Row) const;
    void SetObject(int Column, int Row, const QVariant& Value);
    // The finding of a result row (the object of column 1); null for none.
    TScannedItemData* Item(int Row) const;
    void SetItem(int Row, std::unique_ptr<TScannedItemData> Item);
    bool HasCheckBox(int Row) const;
    bool Checked(int Row) const;
    void SetCheckBox(int Row, bool Has, bool Checked);
    void SetChecked(int Row, bool Checked);

    void SetHeaders(const QStringList& Titles);
    // Clears every cell and object and leaves the header and one empty row.
    void ClearToOneRow();
    // Appends a row at the end; its grid index.
    int AppendRow();
    // Removes a row; the header and one row always stay (the last row is cleared instead).
    void RemoveRow(int Row);
    // Empties a row's cells, objects, check box and finding.
    void ClearRow(int Row);
    // The first row from 1 whose cell in Column is empty; otherwise a new row at 1.
    int GetFreeGridRow(int Column);
    // The number of ticked rows with a check box.
    int CountCheckedRows() const;

    // The page may forbid a click on a cell (levels of the category grid).
    std::function<bool(int Column, int Row)> CanClickCell;
    // The page may give a cell more than its text, as its colours (the levels of the category
    // grid): the value of another role than the text, tool tip and check box.
    std::function<QVariant(int Column, int Row, int Role)> CellData;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // A check box was clicked by the user (not by SetChecked).
    void checkBoxClicked(int Row);

private:
    struct Row {
        QStringList cells;
        QVector<QVariant> objects;
        std::shared_ptr<TScannedItemData> item;
        bool hasCheckBox = false;
        bool checked = false;
    };
    Row emptyRow() const;
    Row* row(int gridRow);
    const Row* row(int gridRow) const;
    void cellChanged(int Column, int Row);
    // Keeps the free-row bookkeeping of each column while a row's cells change or rows come
    // and go; Sign is +1 for cells that arrive, -1 for cells that leave.
    void countEmptyCells(const Row& r, int Sign);
    void rowRemoved(int Row);

    int columns_;
    bool headerChecked_ = false;
    QStringList headers_;
    QVector<Row> rows_;
    // Per column: how many rows hold an empty cell there, and a row no empty cell lies above.
    // A scan adds every finding at the top, so without them each new row would read the whole
    // grid before it.
    QVector<int> emptyCells_;
    QVector<int> freeFrom_;
};

// The plain text of a markup cell: tags removed, character references decoded.
QString StripMarkup(const QString& Markup);

}  // namespace vx::regscan
