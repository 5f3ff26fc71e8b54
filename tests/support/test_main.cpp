// The shared main of the widget tests: one QApplication for the whole run, on the offscreen
// platform unless the caller chose one (test discovery at build time runs without the test
// environment, and a QApplication without a display would abort there).
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/resources.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // The built-in faces and sounds sit in a static library: register them as the program does.
    tirabel::platform::init_resources();
    return RUN_ALL_TESTS();
}
