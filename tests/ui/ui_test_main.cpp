// Main of the UI tests: a private Xvfb display (the embedded browser draws
// there) and a QApplication prepared as the program prepares it.
#include "pulse_server.h"
#include "xsettings.h"
#include "support/xvfb.h"
#include "ui/app_environment.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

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
    // The desktop's font resolution, as a desktop's settings daemon publishes
    // it. An X server without clients resets and forgets its resources, so a
    // connection is held from before they are set until the end.
    Display* holder = nullptr;
    const QByteArray xftDpi = qgetenv("GLX_TEST_XFT_DPI");
    if (!xftDpi.isEmpty()) {
        holder = XOpenDisplay(nullptr);
        FILE* xrdb = holder != nullptr ? popen("xrdb -nocpp -merge -", "w") : nullptr;
        if (xrdb == nullptr || std::fprintf(xrdb, "Xft.dpi: %s\n", xftDpi.constData()) < 0 ||
            pclose(xrdb) != 0) {
            std::fprintf(stderr, "ui tests: xrdb could not set Xft.dpi\n");
            return 1;
        }
    }
    // A desktop settings daemon that publishes the screen's scale and can
    // change it while the tests run (GLX_TEST_XSETTINGS_DPI: the start value).
    QTemporaryDir xsettingsDir;
    pid_t xsettingsd = -1;
    const QByteArray startDpi = qgetenv("GLX_TEST_XSETTINGS_DPI");
    if (!startDpi.isEmpty()) {
        const QByteArray conf = (xsettingsDir.path() + "/xsettingsd.conf").toLocal8Bit();
        if (!glx::ui::test::writeXSettingsDpi(conf, startDpi.toInt())) return 1;
        xsettingsd = fork();
        if (xsettingsd == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            execlp("xsettingsd", "xsettingsd", "-c", conf.constData(), static_cast<char*>(nullptr));
            _exit(127);
        }
        qputenv("GLX_TEST_XSETTINGS_CONF", conf);
        qputenv("GLX_TEST_XSETTINGS_PID", QByteArray::number(xsettingsd));
        // Qt looks for the daemon once, as it starts: the daemon owns its
        // selection first.
        if (!glx::ui::test::waitForXSettings()) {
            std::fprintf(stderr, "ui tests: xsettingsd did not start\n");
            return 1;
        }
    }
    glx::ui::test::PulseServer pulse;
    QString why;
    if (!pulse.start(&why)) glx::ui::test::pulseUnavailableReason() = why;
    QApplication app(argc, argv);
    glx::ui::prepareApplication();
    const int result = RUN_ALL_TESTS();
    if (holder != nullptr) XCloseDisplay(holder);
    if (xsettingsd > 0) {
        kill(xsettingsd, SIGTERM);
        waitpid(xsettingsd, nullptr, 0);
    }
    return result;
}
