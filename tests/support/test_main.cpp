#include <gtest/gtest.h>

#include "tests/support/sandbox.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    vxtest::installSandbox();
    return RUN_ALL_TESTS();
}
