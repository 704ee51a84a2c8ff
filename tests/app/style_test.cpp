// The main window under the shipped styles: the scroll arrows of the page tabs are drawn.
#include <gtest/gtest.h>

#include <QImage>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <cstdlib>

#include "base/ui/style_manager.h"
#include "app/frame/office_pager.h"
#include "frame_fixture.h"

using vx::ui::TStyleManager;

namespace {

class ShippedStyle : public FrameTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        const QString name = QString::fromUtf8(GetParam());
        ASSERT_TRUE(TStyleManager::RegisterStyleFile(VX_THEMES_DIR "/" + name + ".vsf"));
        ASSERT_TRUE(TStyleManager::TrySetStyle(name));
    }
    void TearDown() override {
        TStyleManager::Reset();
        FrameTest::TearDown();
    }
};

// Pixels inside the button's frame that stand out from its face: the arrow.
int arrowPixels(const QImage& image) {
    const QColor face = image.pixelColor(3, image.height() / 2);
    int count = 0;
    for (int y = 3; y < image.height() - 3; ++y)
        for (int x = 3; x < image.width() - 3; ++x)
            if (std::abs(qGray(image.pixel(x, y)) - qGray(face.rgb())) > 40) ++count;
    return count;
}

}  // namespace

TEST_P(ShippedStyle, ThePageTabScrollButtonsShowTheirArrows) {
    auto frame = start();
    ASSERT_TRUE(frame->FInitialized);
    frame->show();  // the first show adapts the form to the style
    QTabBar* bar = frame->aopMain_noTheming->tabBar();
    // Too narrow for the tabs: the scroll buttons appear.
    frame->aopMain_noTheming->setFixedWidth(bar->tabRect(0).width() * 3);
    QCoreApplication::processEvents();
    const auto* pager = frame->aopMain_noTheming;
    const QList<QToolButton*> buttons = {pager->btnScrollBack, pager->btnScrollForward,
                                         pager->btnScrollHome, pager->btnScrollEnd};
    for (QToolButton* button : buttons) {
        ASSERT_TRUE(button->isVisible());
        const QImage image = button->grab().toImage();
        if (const char* dir = std::getenv("VX_RENDER_DIR"))
            image.save(QString("%1/%2 %3.png").arg(dir, GetParam(), button->objectName()));
        EXPECT_GT(arrowPixels(image), 4) << button->objectName().toStdString() << " is an empty box";
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, ShippedStyle,
                         ::testing::Values("Windows10 Dark", "Windows10 Clear Day"),
                         [](const auto& info) {
                             return QString::fromUtf8(info.param).remove(' ').toStdString();
                         });
