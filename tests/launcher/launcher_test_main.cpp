// Main of the launcher tests: a private Xvfb display for the embedded
// browser, and the process prepared as the launcher prepares it.
#include "launcher/launcher_environment.h"
#include "support/xvfb.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Secrets of the tests never touch the user's key file.
    QTemporaryDir keyDir;
    qputenv("GLOSSIVOX_SECRET_KEY_FILE", (keyDir.path() + "/secret.key").toLocal8Bit());
    glx::launcher::prepareLauncherEnvironment();
    auto& xvfb = glx::test::sharedXvfb();
    if (!xvfb.ok()) {
        fprintf(stderr, "launcher tests: %s\n", qPrintable(xvfb.error()));
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
