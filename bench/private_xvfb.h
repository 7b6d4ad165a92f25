#pragma once
// A private Xvfb for the life of a benchmark program, on the first free
// display from `firstDisplay` on, so that the benchmark runs anywhere Xvfb is
// installed and never on the desktop of the person running it.
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

class PrivateXvfb {
public:
    PrivateXvfb(int firstDisplay, const char* screen) {
        for (int n = firstDisplay + getpid() % 100; n < firstDisplay + 200; ++n) {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            struct stat st {};
            if (stat(socket.c_str(), &st) == 0 || stat(lock.c_str(), &st) == 0) continue;
            m_display = ":" + std::to_string(n);
            m_pid = fork();
            if (m_pid == 0) {
                if (!std::freopen("/dev/null", "w", stderr)) _exit(127);
                execlp("Xvfb", "Xvfb", m_display.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                       "+extension", "MIT-SHM", static_cast<char*>(nullptr));
                _exit(127);
            }
            for (int i = 0; i < 250; ++i) {
                if (stat(socket.c_str(), &st) == 0) return;
                if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) break;
                usleep(20000);
            }
            stop();
        }
        m_display.clear();
    }
    ~PrivateXvfb() { stop(); }
    PrivateXvfb(const PrivateXvfb&) = delete;
    PrivateXvfb& operator=(const PrivateXvfb&) = delete;
    // Empty when no server could be started.
    const std::string& display() const { return m_display; }
    pid_t pid() const { return m_pid; }

private:
    void stop() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    pid_t m_pid = -1;
    std::string m_display;
};
