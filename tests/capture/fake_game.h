#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace glx::test {

// One running fake-game-window, started under a chosen executable name
// (the binary is copied, so /proc/PID/exe names it). Stops it on destruction.
class FakeGame {
public:
    struct Options {
        QString title;
        QString exeName = QStringLiteral("fake-game-window");
        int width = 640;
        int height = 480;
        int x = 0;
        int y = 0;
        QStringList frames;
        QString colour; // "R,G,B" fill when there are no frames
        bool iconic = false;
        // argv[0] of the process when set, as Wine writes the Windows path of
        // the program there while /proc/PID/exe names its loader.
        QString argv0;
        // Runs it in a PID namespace of its own (unshare), as a sandboxed
        // game does: its _NET_WM_PID then means nothing outside.
        bool ownPidNamespace = false;
    };

    explicit FakeGame(const Options& options);
    ~FakeGame();
    FakeGame(const FakeGame&) = delete;
    FakeGame& operator=(const FakeGame&) = delete;

    bool ready() const { return m_windowId != 0; }
    quint64 windowId() const { return m_windowId; }
    QString error() const { return m_error; }
    // Shows frame k and waits until it is on the screen.
    bool showFrame(int k);
    void kill();

private:
    QString readLine(int timeoutMs);

    QTemporaryDir m_dir;
    QProcess m_process;
    quint64 m_windowId = 0;
    QString m_error;
};

} // namespace glx::test
