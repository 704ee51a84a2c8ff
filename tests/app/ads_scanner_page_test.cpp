// The hidden-data page offscreen on a real ext4 volume: a scan lists the streams, the viewer opens
// only for a stream that is there, and a stream the volume will not let go keeps its row.
#include "filetools/ads_scanner_page.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/xattr.h>

#include <QFile>
#include <QHeaderView>
#include <QTest>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <cerrno>
#include <cstring>
#include <memory>

#include "frame_api/cancel_flags.h"
#include "frame_api/web_search.h"
#include "file_pages_fixture.h"
#include "ignore_list_driver.h"
#include "filetools/checked_folder_model.h"
#include "tests/support/images.h"
#include "tests/support/sandbox.h"

using namespace vx::app;
using namespace vx::filetools;

namespace {

class ADSScannerPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "mounting an ext4 image needs root";
        image = std::make_unique<vxtest::VolumeImage>(vxtest::ImageFs::Ext4, 8u << 20);
        if (!image->ok()) GTEST_SKIP() << "no ext4 image: " << image->error();
        root = image->mountPoint();
        file = root + "/prog.txt";
        QFile f(QString::fromStdString(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("inhalt");
        f.close();
        set("Zone.Identifier", "[ZoneTransfer]");
        set("ignoreme", "x");
        set("code", std::string("MZ\x90\x00", 4));
        page = std::make_unique<TADSScannerPage>(frame, frame, flags);
        page->SetTreeRoots({QString::fromStdString(root)});
        page->resize(900, 600);
        page->show();
    }
    void set(const std::string& name, const std::string& value) {
        ASSERT_EQ(lsetxattr(file.c_str(), ("user." + name).c_str(), value.data(), value.size(), 0), 0)
            << std::strerror(errno);
    }
    int rowOf(const QString& stream) const {
        for (int r = 0; r < page->sgADSFiles->rowCount(); ++r)
            if (page->sgADSFiles->item(r, 2)->text() == stream) return r;
        return -1;
    }
    std::unique_ptr<vxtest::VolumeImage> image;
    std::string root, file;
    StandInFrame frame;
    TCancelFlags flags;
    std::unique_ptr<TADSScannerPage> page;
};

TEST_F(ADSScannerPageTest, ScanViewAndWipe) {
    ASSERT_TRUE(page->FolderModel().SetChecked(QString::fromStdString(root), true));
    ASSERT_TRUE(page->btnStartADSScan->isEnabled());
    page->btnStartADSScanClick();
    ASSERT_EQ(page->sgADSFiles->rowCount(), 2);
    const int code = rowOf(":code");
    ASSERT_GE(code, 0);
    EXPECT_EQ(page->sgADSFiles->item(code, 3)->text(), "Anwendung/DLL/Treiber");
    EXPECT_EQ(page->sgADSFiles->item(code, 2)->background().color(), QColor(Qt::red));
    EXPECT_EQ(page->lblADSResult->text(), "Es wurden insgesamt 2 Alternate Data Streams gefunden");
    EXPECT_FALSE(frame.busy);

    EXPECT_TRUE(page->OpenStreamViewer(code, false));
    lremovexattr(file.c_str(), "user.Zone.Identifier");
    EXPECT_FALSE(page->OpenStreamViewer(rowOf(":Zone.Identifier"), false));

    // Without a check mark: the hint and nothing else.
    page->btnDeleteADSStreamsClick();
    EXPECT_EQ(page->sgADSFiles->rowCount(), 2);

    page->edtNarrowADSFiles->setText("code");
    EXPECT_EQ(page->CountCheckedRows(), 1);
    EXPECT_EQ(rowOf(":code"), 0) << "the matching rows come first";
    page->edtNarrowADSFiles->setText("Zone");
    EXPECT_EQ(rowOf(":Zone.Identifier"), 0);
    page->edtNarrowADSFiles->setText("code");
    ASSERT_EQ(::mount(nullptr, root.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    page->btnDeleteADSStreamsClick();
    EXPECT_GE(rowOf(":code"), 0);  // the volume refused: the row stays
    ASSERT_EQ(::mount(nullptr, root.c_str(), nullptr, MS_REMOUNT, nullptr), 0);
    page->btnDeleteADSStreamsClick();
    EXPECT_EQ(rowOf(":code"), -1);
    EXPECT_EQ(lgetxattr(file.c_str(), "user.code", nullptr, 0), -1);

    EXPECT_EQ(vx::app::WebSearchAddress("Zone Identifier&x"),
              "https://duckduckgo.com/?q=%22Zone%20Identifier%26x%22");
}

// What the settings tab's fields take acts on the next scan; the header's box checks every row.
TEST_F(ADSScannerPageTest, SettingsTabFieldsAndTheHeaderBox) {
    TSettingsPage settings(frame);
    QWidget* tab = vxtest::showAdoptedTab(settings, "tsADSScannerSettings", page->pnlADSSettings);
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(tab->isAncestorOf(page->lbADSIgnoreStreamNames));
    vxtest::addThroughField(tab, "edtIgnoreThisStream", "PngSpeedButton2", " :code ");
    EXPECT_EQ(page->lbADSIgnoreStreamNames->count(), 1);
    ASSERT_TRUE(page->FolderModel().SetChecked(QString::fromStdString(root), true));
    page->btnStartADSScanClick();
    ASSERT_EQ(page->sgADSFiles->rowCount(), 1);
    EXPECT_EQ(rowOf(":Zone.Identifier"), 0);

    QHeaderView* header = page->sgADSFiles->horizontalHeader();
    const auto clickBox = [&] {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
    };
    clickBox();
    EXPECT_EQ(page->CountCheckedRows(), 1);
    EXPECT_TRUE(page->btnDeleteADSStreams->isEnabled());
    EXPECT_EQ(page->sgADSFiles->horizontalHeaderItem(0)->text(), "☑");
    clickBox();
    EXPECT_EQ(page->CountCheckedRows(), 0);
    EXPECT_FALSE(page->btnDeleteADSStreams->isEnabled());

    // The volume's root ignored: nothing is listed, and the box enables nothing on an empty grid.
    vxtest::addThroughField(tab, "adeADSIgnorePath", "btnADSToPathIgnore", QString::fromStdString(root));
    page->btnStartADSScanClick();
    EXPECT_EQ(page->sgADSFiles->rowCount(), 0);
    clickBox();
    EXPECT_FALSE(page->btnDeleteADSStreams->isEnabled());

    QStringList opened;
    page->OpenSettingsTab = [&](const QString& name) { opened << name; };
    emit page->findChild<QLabel*>("HTMLabel10")->linkActivated("s");
    EXPECT_EQ(opened, QStringList{"tsADSScannerSettings"});
}

}  // namespace
