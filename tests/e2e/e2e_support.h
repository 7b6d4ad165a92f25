#pragma once

// What the end-to-end tests share: a speech server of a test's own, a
// stand-in game window under the game's executable name, waiting while the
// window's events run, and reading the log and the WAV output.
#include "support/program_folder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <sndfile.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <vector>

namespace glx::ui::test {

inline bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A port nobody listens on right now.
inline int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

// Log lines that start with `prefix`.
inline int linesStartingWith(const QString& text, const QString& prefix) {
    int n = 0;
    for (const QString& line : text.split('\n'))
        if (line.startsWith(prefix)) ++n;
    return n;
}

// Root mean square of a WAV file's samples, 0 for a file that cannot be read.
inline double wavRms(const QString& path, double* seconds) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
    if (!f) return 0.0;
    std::vector<float> samples(static_cast<size_t>(info.frames * info.channels));
    const sf_count_t got = sf_readf_float(f, samples.data(), info.frames);
    sf_close(f);
    double sum = 0;
    for (sf_count_t i = 0; i < got * info.channels; ++i)
        sum += double(samples[size_t(i)]) * samples[size_t(i)];
    if (seconds) *seconds = info.samplerate ? double(got) / info.samplerate : 0.0;
    return got ? std::sqrt(sum / double(got * info.channels)) : 0.0;
}

// A speech server of the test's own on a free port, so that no other test's
// bundled server can come and go underneath it; stopped with the object.
class TestSpeechServer {
public:
    bool start() {
        m_port = freePort();
        if (m_port <= 0) return false;
        m_process.start(QStringLiteral(GLX_DIST_DIR "/glossivox-server"),
                        {"--port", QString::number(m_port)});
        return m_process.waitForStarted(5000);
    }
    ~TestSpeechServer() {
        m_process.terminate();
        m_process.waitForFinished(3000);
    }
    // The settings file of a program folder that selects games-table row
    // `gameRow`, searches by window title and speaks through this server.
    void writeSettings(const glx::test::ProgramFolder& folder, int gameRow) const {
        folder.write("sys/system.ini",
                     QStringLiteral("[System]\r\nSelect_Games=%1\r\nTipScanaOkna=1\r\n"
                                    "MaxSpeedProcess=100\r\nSpeechServer=http://127.0.0.1:%2/server/\r\n")
                         .arg(gameRow)
                         .arg(m_port)
                         .toUtf8());
    }

private:
    int m_port = 0;
    QProcess m_process;
};

// Starts the stand-in game window as `exeName` in `dir` with the given
// arguments (title, size, frames...); false when it does not start.
inline bool startGameWindow(QProcess& game, const QString& dir, const QString& exeName,
                            const QStringList& args) {
    const QString exe = dir + '/' + exeName;
    if (!QFile::copy(QStringLiteral(GLX_TOOLS_BIN_DIR "/fake-game-window"), exe)) return false;
    QFile::setPermissions(exe, QFile::ExeOwner | QFile::ReadOwner | QFile::WriteOwner);
    game.start(exe, args);
    return game.waitForStarted(5000);
}

} // namespace glx::ui::test
