// Where a finding lands in the result grid: the first row with an empty cell in the column,
// otherwise a new row on top. The grid keeps books on its empty cells so that it need not read
// every row for every finding; these tests hold those books to a plain search of the rows.
#include <gtest/gtest.h>

#include <atomic>
#include <random>

#include "regscan/scan_grid_model.h"
#include "regscan/scan_session.h"
#include "tests/regscan/regscan_support.h"

using namespace vx::regscan;

namespace {

// The rule read straight off the cells: the first row from 1 whose cell is empty, or 0 when a
// new row must come.
int firstEmptyRow(const TMarkupGridModel& grid, int column) {
    for (int r = 1; r < grid.RowCount(); ++r)
        if (grid.Cell(column, r).isEmpty()) return r;
    return 0;
}

using regscantest::NullDisplay;

}  // namespace

TEST(GridFreeRow, AgreesWithAPlainSearchThroughEveryKindOfChange) {
    std::mt19937 random(20240611);
    const auto pick = [&](int below) { return int(random() % unsigned(below)); };
    TMarkupGridModel grid(4);
    int serial = 0;
    for (int step = 0; step < 20000; ++step) {
        const int rows = grid.RowCount() - 1;
        const int column = pick(4);
        const int row = 1 + pick(rows);
        switch (pick(20)) {
        case 0:
            grid.RemoveRow(row);
            break;
        case 1:
            grid.ClearRow(row);
            break;
        case 2:
            grid.AppendRow();
            break;
        case 3:
            if (pick(10) == 0) grid.ClearToOneRow();
            break;
        case 4:
        case 5:
            // A cell emptied or filled anywhere, also with an empty text over an empty cell.
            grid.SetCell(column, row, pick(2) ? QString() : QStringLiteral("x"));
            break;
        default: {
            const int expected = firstEmptyRow(grid, column);
            const int before = grid.RowCount();
            const int free = grid.GetFreeGridRow(column);
            ASSERT_EQ(free, expected == 0 ? 1 : expected) << "step " << step;
            ASSERT_EQ(grid.RowCount(), expected == 0 ? before + 1 : before) << "step " << step;
            ASSERT_TRUE(grid.Cell(column, free).isEmpty());
            // Mostly filled at once, as the scan does; sometimes asked again before.
            if (pick(8) != 0) grid.SetCell(column, free, QString::number(++serial));
        }
        }
    }
}

TEST(GridFreeRow, FindingsStandNewestFirstAndFillARowTheUserEmptied) {
    TScanTexts texts;
    NullDisplay display;
    std::atomic<bool> terminated{false};
    TScanSession session(texts, display, terminated);
    int errors = 0;
    const auto add = [&](int n) {
        session.AddScanResult(texts.Caption(catProgramShortcuts), 0, QStringLiteral("/links/%1").arg(n), QString(),
                              QString(), QStringLiteral("/gone/%1").arg(n), dtFile, texts["strInvalidpath"],
                              texts["strMedium"], errors, catProgramShortcuts, false);
    };
    const auto pathAt = [&](int row) { return session.gridScanResult.Item(row)->sCompletePath; };
    for (int n = 1; n <= 5000; ++n) add(n);
    TMarkupGridModel& grid = session.gridScanResult;
    ASSERT_EQ(grid.RowCount(), 5001);
    EXPECT_EQ(pathAt(1), QStringLiteral("/links/5000"));
    EXPECT_EQ(pathAt(2500), QStringLiteral("/links/2501"));
    EXPECT_EQ(pathAt(5000), QStringLiteral("/links/1"));
    EXPECT_EQ(grid.Cell(2, 5000), QStringLiteral("/gone/1"));

    // An emptied row deep in the grid takes the next finding in its place; the one after that
    // goes on top again.
    grid.ClearRow(4000);
    add(5001);
    EXPECT_EQ(grid.RowCount(), 5001);
    EXPECT_EQ(pathAt(4000), QStringLiteral("/links/5001"));
    add(5002);
    EXPECT_EQ(pathAt(1), QStringLiteral("/links/5002"));
    EXPECT_EQ(pathAt(4001), QStringLiteral("/links/5001"));

    // Rows removed above an emptied one move it up; the next finding still finds it.
    grid.SetCell(0, 3000, QString());
    grid.RemoveRow(10);
    grid.RemoveRow(20);
    add(5003);
    EXPECT_EQ(pathAt(2998), QStringLiteral("/links/5003"));
    EXPECT_EQ(grid.RowCount(), 5000);

    // After a new run the first finding fills the one row the cleared grid keeps.
    session.ClearResults();
    add(1);
    add(2);
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(pathAt(1), QStringLiteral("/links/2"));
    EXPECT_EQ(pathAt(2), QStringLiteral("/links/1"));
}
