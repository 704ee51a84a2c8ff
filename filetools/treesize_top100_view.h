#pragma once
// sgTop100: the 100 largest files with check boxes, a size bar "%d KB" against the root folder's
// size, the folder, and a hidden byte column; always 100 data rows, column 0 the rank.
#include <QTableWidget>

#include <cstdint>

namespace vx::app {

class TTop100Grid : public QTableWidget {
    Q_OBJECT
public:
    enum Column { colPlatz = 0, colName = 1, colSize = 2, colPath = 3, colBytes = 4 };
    static constexpr int DataRows = 100;

    explicit TTop100Grid(QWidget* Parent = nullptr);

    // Files (full paths) with their sizes, any order; RootBytes sets the range of the bars.
    void Fill(const QStringList& Paths, const QList<int64_t>& Sizes, int64_t RootBytes);
    bool IsDataRow(int Row) const;
    bool IsChecked(int Row) const;
    void SetChecked(int Row, bool Checked);
    QString PathOf(int Row) const;  // "Pfad" followed by "Name"
    int64_t BytesOf(int Row) const;
    // Empty rows until there are DataRows again, largest file first, ranks 1 to DataRows.
    void RemoveRows(QList<int> Rows);
    void Normalise();
    void ClearAll();

    // The header's check box of column 1.
    bool HeaderChecked() const { return headerChecked_; }
    void sgTop100CheckBoxClick(bool Checked);

private:
    void setRowEmpty(int Row);
    void updateHeader();

    bool headerChecked_ = false;
};

}  // namespace vx::app
