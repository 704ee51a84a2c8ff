#pragma once
// What the tests of the category checks share: a session without a page, drive C: in a temporary
// folder, the store written as an administrator, and findings as one text each, every field of
// the record in it, in the order they were made.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>

#include <atomic>
#include <ostream>
#include <memory>

#include "platform/system_info.h"
#include "regscan/path_probe.h"
#include "regscan/scan_session.h"
#include "tests/regscan/regscan_support.h"
#include "tests/support/sandbox.h"
#include "tests/support/scoped_env.h"

// Findings read as text when a comparison fails.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace regscantest {

class CountingDisplay : public vx::regscan::IScanDisplay {
public:
    int pumps = 0;
    QStringList actions;  // the action lines shown, in order
    void Log(const QString&, int, const QString&, bool, bool, int) override {}
    void PumpEvents() override { ++pumps; }
    void SetProgressPositions(double, double) override {}
    double OverallPosition() const override { return 0; }
    void ShowProgressTexts(const QString&, const QString&, const QString&) override {}
    QString RemainingTimeText(double) override { return {}; }
    void ShowScanInfoTexts(const QString&, const QString& Action, const QString&) override { actions << Action; }
    void OverallErrorsChanged(int) override {}
    void SelectCategoryRow(int) override {}
};

class CheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        vx::platform::setAdministratorForTesting(true);
        QDir().mkpath(c);
    }
    void TearDown() override { vx::platform::setAdministratorForTesting(std::nullopt); }

    // A file below C: (folders made).
    void makeFile(const QString& relative) {
        const QString path = c + QLatin1Char('/') + relative;
        QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // "root|complete|sub|value|detail|what|reason|priority|symbol|64" per finding, oldest first.
    QStringList findings() const {
        QStringList out;
        const vx::regscan::TMarkupGridModel& grid = session.gridScanResult;
        // The newest finding takes the top row.
        for (int r = grid.RowCount() - 1; r >= 1; --r) {
            const vx::regscan::TScannedItemData* d = grid.Item(r);
            if (!d) continue;
            out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9|%10")
                       .arg(d->sHKEY, d->sCompletePath, d->sSubPath, d->sValueName, grid.Cell(2, r))
                       .arg(int(d->DeleteWhat))
                       .arg(grid.Cell(1, r))
                       .arg(d->Priority)
                       .arg(d->SymbolIndex)
                       .arg(d->b64BITRegistryAccess ? 1 : 0);
        }
        return out;
    }
    // The summary row of the last check: its count cell and its severity cell.
    QString summaryCount() const { return session.gridSummary.Object(1, session.gridSummary.RowCount() - 1).toString(); }
    QString summarySeverity() const { return session.gridSummary.Cell(2, session.gridSummary.RowCount() - 1); }
    bool summaryOk() const { return summarySeverity().contains(QStringLiteral(" OK ")); }

    QString reason(const char* key) const { return texts[key]; }

    const QString c = QString::fromStdString(vxtest::Sandbox::current().tmpDir()) + QStringLiteral("/c");
    vxtest::ScopedEnv driveC{"VELLUMTREX_DRIVE_C", c.toStdString()};
    vx::regscan::TScanTexts texts;
    CountingDisplay display;
    std::atomic<bool> terminated{false};
    vx::regscan::TScanSession session{texts, display, terminated};
};

}  // namespace regscantest
