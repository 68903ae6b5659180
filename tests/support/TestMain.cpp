// Entry point of every test program: windows run headless.
#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/support/QtApp.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    testsupport::ShutdownQtApp();
    return result;
}
