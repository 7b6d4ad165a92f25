#pragma once

#include <QString>

#include <sys/types.h>

namespace glx::test {

// A private Xvfb server for tests that need a real X display.
// Starts on a display number the server picks itself, waits until it accepts
// connections and points DISPLAY at it; stops it again on destruction.
class XvfbServer {
public:
    explicit XvfbServer(int width = 2560, int height = 1600, bool withWindowManager = false);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool ok() const { return m_ok; }
    QString display() const { return m_display; }
    QString error() const { return m_error; }

private:
    pid_t m_xvfbPid = -1;
    pid_t m_wmPid = -1;
    bool m_ok = false;
    QString m_display;
    QString m_error;
};

// One server shared by all tests of a process; started on first use.
XvfbServer& sharedXvfb();

} // namespace glx::test
