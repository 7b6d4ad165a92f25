// Main of the end-to-end tests: a private X server wide enough to hold the
// 1920x1080 game window and the main window side by side, and a QApplication
// prepared as the program prepares it.
#include "support/xvfb.h"
#include "ui/app_environment.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir keyDir;
    qputenv("GLOSSIVOX_SECRET_KEY_FILE", (keyDir.path() + "/secret.key").toLocal8Bit());
    glx::ui::prepareProcessEnvironment();
    glx::test::XvfbServer xvfb(3200, 1200);
    if (!xvfb.ok()) {
        fprintf(stderr, "e2e tests: %s\n", qPrintable(xvfb.error()));
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    glx::ui::prepareApplication();
    return RUN_ALL_TESTS();
}
