// Pages that finish their controls when first shown: entered after the start, they show them as
// a page built whole at the start would.
#include <gtest/gtest.h>

#include <QToolButton>

#include "filetools/explorer_page.h"
#include "filetools/treesize_page.h"
#include "frame_fixture.h"

using namespace vx::app;

namespace {

using FirstShow = FrameTest;

TEST_F(FirstShow, APageEnteredAfterTheStartShowsItsIcons) {
    auto frame = start();
    ASSERT_TRUE(frame->FInitialized);
    ASSERT_TRUE(frame->isVisible());
    ASSERT_EQ(frame->ActivePageIndex(), pgHome);

    struct Case {
        int page;
        std::vector<QToolButton*> buttons;
    } cases[] = {
        {pgExplorer,
         {frame->aopExplorer->btnHistoryBack, frame->aopExplorer->btnHistoryForward,
          frame->aopExplorer->btnHistoryUp, frame->aopExplorer->btnHistoryRecent}},
        {pgTreesize, {frame->aopTreesize->ledRootfolderButton}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        frame->GotoPage(c.page, false, false);
        ASSERT_EQ(frame->ActivePageIndex(), c.page);
        ASSERT_TRUE(waitFor([&] { return c.buttons.front()->isVisible(); }));
        for (QToolButton* b : c.buttons) {
            EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString();
            EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
        }
        // Back home and in again: nothing is lost or set twice.
        frame->GotoPage(pgHome, false, false);
        frame->GotoPage(c.page, false, false);
        for (QToolButton* b : c.buttons) EXPECT_FALSE(b->icon().isNull());
    }
}

}  // namespace
