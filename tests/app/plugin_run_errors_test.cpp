// What a plug-in run in the window could not do reaches the logbook as an error row, without the
// hidden trace command: a file another program holds open stays and says so.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include "cleaning/plugin_tree.h"
#include "cleaning/plugins_page.h"
#include "tests/app/frame_fixture.h"

namespace {

using vx::cleaning::TPluginNode;

class PluginRunErrors : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        const auto& box = vxtest::Sandbox::current();
        held = box.writeFile(box.tmpDir() + "/spuren/gehalten.dat", "noch offen");
        free = box.writeFile(box.tmpDir() + "/spuren/frei.dat", "geht");
        const std::string folder = QFileInfo(programFile).absolutePath().toStdString() + "/Plugins/";
        box.writeFile(folder + "Spuren.sig", "[1]\nName=Spuren\nParent=10000\nAutoActivate=1\n"
                                             "Indicator1=%TEMP%\\spuren\n"
                                             "Action1=file|delete|%TEMP%\\spuren\\*.dat|-\n");
    }
    std::string held, free;
};

}  // namespace

TEST_F(PluginRunErrors, AFileHeldOpenStaysAndTheRunShowsAnErrorRow) {
    auto frame = start();
    frame->show();
    vx::app::TPluginsPage* page = frame->aopPlugins;
    page->EnsurePluginsLoaded();
    // Only this plug-in runs.
    vx::cleaning::TPluginTree& tree = page->Tree();
    TPluginNode* mine = nullptr;
    tree.ForEach([&](TPluginNode& node) {
        tree.SetState(&node, vx::cleaning::StateUnchecked);
        if (node.Caption == QLatin1String("Spuren")) mine = &node;
    });
    QStringList captions;
    tree.ForEach([&](TPluginNode& node) { captions << node.Caption; });
    ASSERT_NE(mine, nullptr) << captions.join(",").toStdString();
    tree.SetState(mine, vx::cleaning::StateChecked);
    ASSERT_FALSE(frame->FTracertConnected);

    const int fd = ::open(held.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    page->cbSimulate->setChecked(false);
    QTest::mouseClick(page->btnExecutePlugins, Qt::LeftButton);
    ::close(fd);

    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(held)));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(free)));
    const QStringList lines = logLines(*frame);
    const int error = int(lines.indexOf(QStringLiteral("Fehler Aktion Datei: Fehler > Datei blockiert, überspringe")));
    ASSERT_GE(error, 1) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[error - 1], QStringLiteral("!FEHLER!"));
    EXPECT_EQ(frame->Logbook()->Row(lines.size() - 1 - error).ImageIndex, vx::app::LogImageError);
}
