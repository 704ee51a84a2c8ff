// The planner's task list as the screen shows it at its default size, under every shipped style and
// without one: no column header is cut.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QStyleOptionHeader>
#include <QTableView>

#include "base/date_time.h"
#include "base/ui/style_manager.h"
#include "tasks/planner/fm_tast_planer.h"
#include "tasks/task_files.h"
#include "tests/support/sandbox.h"

using namespace vx::base;
using vx::ui::TStyleManager;

namespace {

TShredderTask task(const char* uid, const char* description) {
    TShredderTask t{};
    t.Aktiv = true;
    t.Zeitplan = tfWeekly;
    t.Ausfuehrungszeit = EncodeDateTime(2030, 12, 24, 23, 59, 0, 0);
    t.SetUID(uid);
    t.SetBeschreibung(description);
    t.SetKommando("Online");
    return t;
}

// Each visible header's label area against the width its text needs in the header's font.
QStringList cutHeaders(QTableView* table) {
    QHeaderView* header = table->horizontalHeader();
    QStringList cut;
    for (int i = 0; i < header->count(); ++i) {
        if (header->isSectionHidden(i)) continue;
        const QString text = table->model()->headerData(i, Qt::Horizontal).toString();
        if (text.isEmpty()) continue;
        QStyleOptionHeader opt;
        opt.initFrom(header);
        opt.section = i;
        opt.text = text;
        opt.rect = QRect(header->sectionViewportPosition(i), 0, header->sectionSize(i),
                         header->height());
        const QRect label = header->style()->subElementRect(QStyle::SE_HeaderLabel, &opt, header);
        const int needed = header->fontMetrics().horizontalAdvance(text);
        if (label.width() < needed || opt.rect.right() > header->viewport()->width())
            cut << QStringLiteral("%1 (%2 of %3 px)").arg(text).arg(label.width()).arg(needed);
    }
    return cut;
}

}  // namespace

TEST(PlannerHeader, NoColumnHeaderIsCutAtTheDefaultSize) {
    const QString schedule =
        QString::fromStdString(vxtest::Sandbox::current().makeDir("data") + "/Schedule8.dat");
    vx::tasks::SaveTaskList(schedule, {task("A", "Freien Speicher jeden Sonntag überschreiben"),
                            task("B", "Kurz")});
    QStringList styles{QString()};
    for (const QString& file :
         QDir(QStringLiteral(VX_THEMES_DIR)).entryList({QStringLiteral("*.vsf")}, QDir::Files)) {
        ASSERT_TRUE(TStyleManager::RegisterStyleFile(QStringLiteral(VX_THEMES_DIR "/") + file));
        styles << QFileInfo(file).completeBaseName();
    }
    for (const QString& style : styles) {
        ASSERT_TRUE(TStyleManager::TrySetStyle(style));
        vx::tasks::TPlannerSeams seams;
        seams.ProgramFile =
            QString::fromStdString(vxtest::Sandbox::current().tmpDir() + "/Ridaduzad8");
        seams.Now = [] { return EncodeDateTime(2030, 1, 1, 12, 0, 0, 0); };
        vx::tasks::TfmTastPlaner planner(seams);
        planner.SetScheduleFileName(schedule);
        planner.show();  // loads the list
        QCoreApplication::processEvents();
        auto* table = planner.findChild<QTableView*>();
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->model()->rowCount(), 2);
        const QStringList cut = cutHeaders(table);
        EXPECT_TRUE(cut.isEmpty()) << (style.isEmpty() ? "without a style" : style.toStdString())
                                   << ": " << cut.join(QStringLiteral(", ")).toStdString();
    }
    TStyleManager::Reset();
}
