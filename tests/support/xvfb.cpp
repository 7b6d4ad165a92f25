#include "support/xvfb.h"

#include <QFile>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace glx::test {
namespace {

pid_t spawn(const std::vector<std::string>& args) {
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // A test process killed on a timeout takes its server with it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Keep the server's chatter out of the test output.
        FILE* devnull = freopen("/dev/null", "w", stderr);
        (void)devnull;
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

void stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        QThread::msleep(20);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

} // namespace

XvfbServer::XvfbServer(int width, int height, bool withWindowManager) {
    // Qt insists on a private runtime folder.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString dir = QStringLiteral("/tmp/glx-runtime-%1").arg(getuid());
        mkdir(dir.toLocal8Bit().constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", dir.toLocal8Bit());
    }
    for (int n = 90 + (getpid() % 50); n < 400; ++n) {
        const QString lock = QStringLiteral("/tmp/.X%1-lock").arg(n);
        const QString sock = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
        if (QFile::exists(lock) || QFile::exists(sock)) continue;
        const std::string disp = ":" + std::to_string(n);
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        m_xvfbPid =
            spawn({"Xvfb", disp, "-screen", "0", screen, "-nolisten", "tcp", "-ac", "+extension", "MIT-SHM"});
        if (m_xvfbPid <= 0) break;
        for (int i = 0; i < 250 && !QFile::exists(sock); ++i) {
            int status = 0;
            if (waitpid(m_xvfbPid, &status, WNOHANG) == m_xvfbPid) {
                m_xvfbPid = -1;
                break;
            }
            QThread::msleep(20);
        }
        if (m_xvfbPid <= 0 || !QFile::exists(sock)) {
            stop(m_xvfbPid);
            m_xvfbPid = -1;
            continue; // someone else took the number; try the next one
        }
        m_display = QString::fromStdString(disp);
        qputenv("DISPLAY", disp.c_str());
        m_ok = true;
        break;
    }
    if (!m_ok) {
        m_error = QStringLiteral("could not start Xvfb");
        return;
    }
    if (withWindowManager) {
        m_wmPid = spawn({"openbox", "--sm-disable"});
        QThread::msleep(500);
    }
}

XvfbServer::~XvfbServer() {
    stop(m_wmPid);
    stop(m_xvfbPid);
}

XvfbServer& sharedXvfb() {
    static XvfbServer server;
    return server;
}

} // namespace glx::test
