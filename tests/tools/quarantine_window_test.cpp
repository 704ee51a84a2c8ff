// The viewer's window over a real session: its caption, columns and check boxes, and a restore
// started from its button.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include <atomic>
#include <filesystem>

#include "base/quarantine_store.h"
#include "tests/support/sandbox.h"
#include "tools/quarantine/fm_df_quarantine.h"

using namespace vx::tools;

TEST(QuarantineWindow, ShowsTheSessionAndRestoresTheCheckedRow) {
    const auto& box = vxtest::Sandbox::current();
    const QString root = QString::fromStdString(box.dataHome()) + "/VXQuillmark/DFQuarantine";
    std::filesystem::create_directories(QFile::encodeName(root).toStdString());
    const QString file = QString::fromStdString(box.writeFile("win/a_b.txt", "content"));
    QStringList files{file};
    std::atomic<bool> cancel{false};
    const QString session = vx::base::WriteQuarantineSession(files, root, cancel);
    QFile::remove(file);

    TfmDFQuarantine form;
    ASSERT_TRUE(form.Started());
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8(kQuarantineCaption));
    ASSERT_EQ(form.gridRestore->rowCount(), 1);
    EXPECT_FALSE(form.gridRestore->item(0, 0)->text().contains('_'));
    ASSERT_EQ(form.gridRestoreItems->rowCount(), 1);
    EXPECT_EQ(form.gridRestoreItems->horizontalHeaderItem(1)->text(), "Ursprünglicher Speicherort");
    EXPECT_TRUE(form.gridRestoreItems->isColumnHidden(2));
    EXPECT_EQ(form.gridRestoreItems->item(0, 0)->text(), "a_b.txt");
    EXPECT_EQ(form.gridRestoreItems->item(0, 0)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(form.btnAbbruch->isHidden());

    form.chkAll->setChecked(true);
    form.btnReadRestorePoints->click();
    EXPECT_EQ(vxtest::readFile(QFile::encodeName(file).toStdString()), "content");
    EXPECT_FALSE(std::filesystem::exists(QFile::encodeName(session).toStdString()));
    EXPECT_EQ(form.gridRestore->rowCount(), 0);
    EXPECT_TRUE(form.btnAbbruch->isHidden());
}

// The viewer opens in the middle of the screen's work area and inside it, and a narrow list width
// stored by an earlier run leaves its buttons whole.
TEST(QuarantineWindow, OpensCentredInsideTheScreenWithItsButtonsWhole) {
    const auto& box = vxtest::Sandbox::current();
    box.writeFile(box.dataHome() + "/VXQuillmark/Rirozere.ini",
                  "[Quarantine]\r\nSplitter=40\r\n");
    TfmDFQuarantine form;
    ASSERT_TRUE(form.Started());
    form.show();
    QCoreApplication::processEvents();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(area.contains(form.frameGeometry())) << form.width() << "x" << form.height();
    EXPECT_LE(std::abs(form.frameGeometry().center().x() - area.center().x()), 1);
    EXPECT_LE(std::abs(form.frameGeometry().center().y() - area.center().y()), 1);
    for (QPushButton* button : {form.btnRefresh, form.btnReadRestorePoints}) {
        SCOPED_TRACE(button->text().toStdString());
        EXPECT_GE(button->width(), button->minimumSizeHint().width());
        const QRect inForm(button->mapTo(&form, QPoint(0, 0)), button->size());
        EXPECT_TRUE(form.rect().contains(inForm));
    }
}
