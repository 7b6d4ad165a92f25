#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QProcess;

namespace glx::voice {

// Starts the bundled speech server as a child process when the
// "SpeechServer" setting is the bundled default and nothing answers on its
// port, and stops that child again (at exit, or when destroyed). A server
// that already answers — started by the other program, or by hand — is
// used and left alone. A server started here never outlives its parent: it
// gets SIGTERM when the program that started it dies. Lives on the UI thread.
class BundledSpeechServer {
public:
    BundledSpeechServer();
    ~BundledSpeechServer();
    BundledSpeechServer(const BundledSpeechServer&) = delete;
    BundledSpeechServer& operator=(const BundledSpeechServer&) = delete;

    // True when a server answers afterwards (or the setting names another
    // server, which is not ours to start). `error` says why not.
    bool ensureRunning(const QString& speechServerSetting, QString* error = nullptr,
                       std::chrono::milliseconds startTimeout = std::chrono::milliseconds(5000));
    bool startedHere() const;
    // Starts the server when it is ours to start and nothing answers, and
    // returns without waiting for it to answer (the window must not wait).
    // False with `error` when it could not be started at all.
    bool launch(const QString& speechServerSetting, QString* error = nullptr);
    // Called on the owner's thread when a server started here ends without
    // stop() having been asked for.
    void setOnUnexpectedExit(std::function<void(const QString& why)> callback);
    // Ends the child started here: SIGTERM, then a kill if it lingers.
    void stop();

    // The server binary: $GLOSSIVOX_SERVER_BIN, else "glossivox-server" next
    // to the running executable, else in the program folder.
    static QString serverBinary();
    // A TCP connection to 127.0.0.1:port is accepted.
    static bool isAnswering(int port);

private:
    bool startProcess(QString* error);

    std::unique_ptr<QProcess> m_process;
    std::function<void(const QString&)> m_onUnexpectedExit;
    bool m_stopping = false;
};

} // namespace glx::voice
