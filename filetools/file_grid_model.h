#pragma once
// The result grid of the directories page apart from its widget: one row per file with a check
// box, the path, the size in bytes as text and the extension; the sums, the narrowing by a search
// text and the taking of the ticked rows for shredding.
#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <vector>

namespace vx::filetools {

struct TFileGridRow {
    bool Checked = true;
    QString Path;
    QString SizeText;  // decimal bytes as listed; a text that is no number counts 0
    QString Type;      // the extension with its dot
};

class TFileGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { colCheck = 0, colName = 1, colSize = 2, colType = 3 };
    explicit TFileGridModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Column 0 by tick, column 2 by value, the others by text.
    void sort(int column, Qt::SortOrder order) override;

    const std::vector<TFileGridRow>& Rows() const { return rows_; }
    // Replaces the rows by one ticked row per path (size not rounded to clusters); the total of
    // the listed sizes.
    qint64 Fill(const QStringList& Files);
    void AddRow(const TFileGridRow& Row);
    void Clear();
    void SetAllChecked(bool Checked);
    void SetChecked(int Row, bool Checked);
    // The sum of the sizes of the ticked rows whose file still exists.
    qint64 CheckedSize() const;
    // Empty text: every row ticked. Else a row is ticked exactly when its path contains the text
    // (any case). Then sorted by tick, ticked first. The number of rows the text matched.
    int Narrow(const QString& Text);
    // Removes the ticked rows, bottom up.
    void RemoveChecked();
    void RemoveRowAt(int Row);
    // Removes the ticked rows from the bottom up; the paths of those whose file exists (in that
    // order) and the sum of their sizes.
    QStringList TakeCheckedForShredding(qint64& TotalBytes);

signals:
    // A tick was changed through setData (the view's check box).
    void checkChanged();

private:
    std::vector<TFileGridRow> rows_;
};

// The size of a text of decimal digits, 0 for anything else.
qint64 SizeOfText(const QString& Text);

}  // namespace vx::filetools
