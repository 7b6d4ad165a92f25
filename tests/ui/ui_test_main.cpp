// Main of the UI tests: a private Xvfb display (the embedded browser draws
// there) and a QApplication prepared as the program prepares it.
#include "pulse_server.h"
#include "support/xvfb.h"
#include "ui/app_environment.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

QString& glx::ui::test::pulseUnavailableReason() {
    static QString reason;
    return reason;
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Secrets of the tests never touch the user's key file.
    QTemporaryDir keyDir;
    qputenv("GLOSSIVOX_SECRET_KEY_FILE", (keyDir.path() + "/secret.key").toLocal8Bit());
    glx::ui::prepareProcessEnvironment();
    auto& xvfb = glx::test::sharedXvfb();
    if (!xvfb.ok()) {
        fprintf(stderr, "ui tests: %s\n", qPrintable(xvfb.error()));
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    glx::ui::test::PulseServer pulse;
    QString why;
    if (!pulse.start(&why)) glx::ui::test::pulseUnavailableReason() = why;
    QApplication app(argc, argv);
    glx::ui::prepareApplication();
    return RUN_ALL_TESTS();
}
