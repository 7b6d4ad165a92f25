#include <QGuiApplication>

#include <gtest/gtest.h>

// Fonts need a QGuiApplication; the offscreen platform needs no display.
// GLX_FRAMEGEN_DUMP=DIR makes the tests write what they rendered and prepared.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
