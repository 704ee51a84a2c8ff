#include "base/ui/screen_scale.h"

#include <gtest/gtest.h>

using namespace vx::base;

TEST(ScreenScale, RoundsUpOnlyRealFractions) {
    EXPECT_EQ(ScaleToScreen(10, 1.25), 13);
    EXPECT_EQ(ScaleToScreen(12, 1.25), 15);
    EXPECT_EQ(ScaleToScreen(10, 1.1), 11);  // 11.000000000000002 in binary
    EXPECT_EQ(ScaleToScreen(7, 1.0), 7);
    const double f = GetScreenScaleFactor();
    EXPECT_GT(f, 0.0);
    EXPECT_EQ(ScaleToScreen(100), ScaleToScreen(100, f));
}
