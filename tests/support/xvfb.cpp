#include "support/xvfb.h"

#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>
#include <poll.h>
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
    // The server picks a free display number itself and writes it to a
    // pipe (-displayfd): two test processes that start at the same moment
    // can never both take one number, which a lock-file check beforehand
    // cannot promise (the loser's server dies only after the winner's socket
    // is there, so the loser saw the socket and used the winner's display).
    int fds[2];
    if (pipe(fds) != 0) {
        m_error = QStringLiteral("could not start Xvfb: no pipe");
        return;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    m_xvfbPid = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten",
                       "tcp", "-ac", "+extension", "MIT-SHM"});
    close(fds[1]);
    std::string number;
    if (m_xvfbPid > 0) {
        // Up to 20 s: a loaded machine starts the server slowly.
        pollfd in{fds[0], POLLIN, 0};
        for (int waited = 0; waited < 20000 && number.find('\n') == std::string::npos;) {
            const int ready = poll(&in, 1, 100);
            if (ready < 0 && errno != EINTR) break;
            if (ready <= 0) {
                waited += 100;
                int status = 0;
                if (waitpid(m_xvfbPid, &status, WNOHANG) == m_xvfbPid) {
                    m_xvfbPid = -1;
                    break;
                }
                continue;
            }
            char buffer[16];
            const ssize_t got = read(fds[0], buffer, sizeof buffer);
            if (got <= 0) break;
            number.append(buffer, static_cast<size_t>(got));
        }
    }
    close(fds[0]);
    // The number comes once the server accepts connections.
    const size_t newline = number.find('\n');
    if (m_xvfbPid <= 0 || newline == std::string::npos || newline == 0) {
        stop(m_xvfbPid);
        m_xvfbPid = -1;
        m_error = QStringLiteral("could not start Xvfb");
        return;
    }
    const std::string disp = ":" + number.substr(0, newline);
    m_display = QString::fromStdString(disp);
    qputenv("DISPLAY", disp.c_str());
    m_ok = true;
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
