// Test main for the widget tests that need a real X server: starts a private Xvfb and runs
// the tests on Qt's xcb platform. Without Xvfb the application runs offscreen and those
// tests skip themselves.
#include "ChildProcess.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    PrivateXServer server("1024x768x24");
    if (server.display().empty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else {
        qputenv("DISPLAY", server.display().c_str());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
