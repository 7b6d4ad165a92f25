/*
 * Runs a copy of a helper window program as a child process and drives it with lines of text:
 * commands go to its standard input, replies come back on its standard output. The constructor
 * copies, starts and waits for "ready" plus the window id. A failure on the way leaves the id at 0
 * and a text in m_error. showFrame() and the constructor share readLine(), so a reply must be read
 * before the next command is sent.
 */
#include "fake_game.h"

#include <QElapsedTimer>
#include <QFile>

namespace glx::test {

namespace {
const QString kBinary = QStringLiteral(GLX_BINARY_DIR "/tools-bin/fake-game-window");
}

FakeGame::FakeGame(const Options& options) {
    const QString exe = m_dir.filePath(options.exeName);
    if (!QFile::copy(kBinary, exe)) {
        m_error = QStringLiteral("cannot copy %1").arg(kBinary);
        return;
    }
    QStringList args{"--title", options.title,
                     "--size",  QStringLiteral("%1x%2").arg(options.width).arg(options.height),
                     "--pos",   QStringLiteral("%1,%2").arg(options.x).arg(options.y),
                     "--step"};
    if (!options.colour.isEmpty()) args << "--colour" << options.colour;
    if (options.iconic) args << "--iconic";
    args << options.frames;
    // Standard error goes straight through to the test's own, so that diagnostics never mix with
    // the replies readLine() parses.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (options.ownPidNamespace) {
        // A new PID namespace takes in only children of unshare, not unshare itself, hence --fork.
        m_process.start(QStringLiteral("unshare"), QStringList{"--pid", "--fork", exe} + args);
    } else if (options.argv0.isEmpty()) {
        m_process.start(exe, args);
    } else {
        // The shell replaces itself by the program under the chosen argv[0].
        m_process.start(QStringLiteral("/bin/bash"),
                        QStringList{"-c", "exec -a \"$0\" \"$@\"", options.argv0, exe} + args);
    }
    if (!m_process.waitForStarted(5000)) {
        m_error = QStringLiteral("cannot start %1").arg(exe);
        return;
    }
    const QString line = readLine(10000);
    if (!line.startsWith("ready ")) {
        m_error = QStringLiteral("no ready line, got '%1'").arg(line);
        return;
    }
    m_windowId = line.mid(6).toULongLong();
}

FakeGame::~FakeGame() {
    kill();
}

void FakeGame::kill() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.write("quit\n");
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(2000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

bool FakeGame::showFrame(int k) {
    m_process.write(QStringLiteral("frame %1\n").arg(k).toUtf8());
    return readLine(5000) == QStringLiteral("frame %1").arg(k);
}

QString FakeGame::readLine(int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!m_process.canReadLine()) {
        // The time left shrinks each round, so partial output cannot stretch the total wait beyond
        // timeoutMs.
        const int left = timeoutMs - static_cast<int>(timer.elapsed());
        if (left <= 0 || !m_process.waitForReadyRead(left)) {
            if (m_process.canReadLine()) break;
            return {};
        }
    }
    return QString::fromUtf8(m_process.readLine()).trimmed();
}

} // namespace glx::test
