/*
 * Changes the published DPI while a program runs, by rewriting the settings daemon's configuration
 * and then sending the daemon SIGHUP; its file path and process id come from the environment.
 */
#include "xsettings.h"

#include <QFile>

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace glx::ui::test {

bool writeXSettingsDpi(const QByteArray& confPath, int dpi) {
    QFile f(QString::fromLocal8Bit(confPath));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // The value is in 1024ths of a dot per inch.
    return f.write("Xft/DPI " + QByteArray::number(dpi * 1024) + "\n") > 0;
}

bool waitForXSettings() {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) return false;
    const Atom selection = XInternAtom(d, "_XSETTINGS_S0", False);
    bool owned = false;
    // Looks up to 100 times, 50 ms apart, so a missing daemon gives false after about five
    // seconds.
    for (int i = 0; i < 100 && !owned; ++i) {
        owned = XGetSelectionOwner(d, selection) != 0;
        if (!owned) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    XCloseDisplay(d);
    return owned;
}

bool changeXSettingsDpi(int dpi) {
    const QByteArray conf = qgetenv("GLX_TEST_XSETTINGS_CONF");
    const int pid = qEnvironmentVariableIntValue("GLX_TEST_XSETTINGS_PID");
    // An unset variable reads as pid 0, which kill() would take as the caller's whole process
    // group.
    if (conf.isEmpty() || pid <= 0 || !writeXSettingsDpi(conf, dpi)) return false;
    return kill(pid, SIGHUP) == 0;
}

} // namespace glx::ui::test
