#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "tests/support/sandbox.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    vxtest::installSandbox();
    return RUN_ALL_TESTS();
}
