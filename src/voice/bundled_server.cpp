/*
 * Finds, starts, watches and stops a local speech server process. Both ways in, ensureRunning and
 * launch, compare the configured address with the bundled one and probe the port before they start
 * a child. Both then go through startProcess, which replaces the object in m_process;
 * ensureRunning goes on to wait for the port, launch returns at once. m_stopping is raised while
 * stop() ends the child, which is how the finished handler tells a requested end from an
 * unexpected one.
 */
#include "voice/bundled_server.h"

#include "core/paths.h"
#include "voice/speech_request.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <arpa/inet.h>
#include <csignal>
#include <sys/prctl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace glx::voice {

namespace {
const QString kBinaryName = QStringLiteral("glossivox-server");
}

BundledSpeechServer::BundledSpeechServer() = default;

BundledSpeechServer::~BundledSpeechServer() {
    stop();
}

QString BundledSpeechServer::serverBinary() {
    const QString env = qEnvironmentVariable("GLOSSIVOX_SERVER_BIN");
    // Returned without a look at the file. startProcess tests it for being executable, so a wrong
    // value ends in an error, not in a try at the other places.
    if (!env.isEmpty()) return env;
    if (QCoreApplication::instance()) {
        const QString next = QCoreApplication::applicationDirPath() + u'/' + kBinaryName;
        if (QFileInfo(next).isExecutable()) return next;
    }
    return core::installFolder() + u'/' + kBinaryName;
}

bool BundledSpeechServer::isAnswering(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Only the connection is tested and nothing is sent, so any listener on the port counts as a
    // server that answers.
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

bool BundledSpeechServer::startedHere() const {
    return m_process && m_process->state() != QProcess::NotRunning;
}

bool BundledSpeechServer::ensureRunning(const QString& setting, QString* error,
                                        std::chrono::milliseconds startTimeout) {
    if (speechServerBaseUrl(setting) != bundledSpeechServerUrl()) return true;
    if (isAnswering(bundledServerPort())) return true;
    // A child that is alive but does not accept connections yet is ended here, so that two
    // children never compete for the port.
    if (startedHere()) stop();
    if (!startProcess(error)) return false;
    if (!m_process->waitForStarted(static_cast<int>(startTimeout.count()))) {
        // The error text has to be read before stop(), which destroys the process object.
        if (error) *error = QStringLiteral("Не удалось запустить сервер речи: ") + m_process->errorString();
        stop();
        return false;
    }
    // Counted from after waitForStarted, so both waits together can take about twice startTimeout:
    // 10 s with the default of 5000 ms.
    const auto deadline = std::chrono::steady_clock::now() + startTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (isAnswering(bundledServerPort())) return true;
        if (m_process->state() == QProcess::NotRunning) break;
        QThread::msleep(20);
    }
    if (error) *error = QStringLiteral("Сервер речи не отвечает на порту %1").arg(bundledServerPort());
    stop();
    return false;
}

bool BundledSpeechServer::launch(const QString& setting, QString* error) {
    if (speechServerBaseUrl(setting) != bundledSpeechServerUrl()) return true;
    if (isAnswering(bundledServerPort()) || startedHere()) return true;
    return startProcess(error);
}

void BundledSpeechServer::setOnUnexpectedExit(std::function<void(const QString&)> callback) {
    m_onUnexpectedExit = std::move(callback);
}

bool BundledSpeechServer::startProcess(QString* error) {
    const QString binary = serverBinary();
    if (!QFileInfo(binary).isExecutable()) {
        if (error) *error = QStringLiteral("Не найден сервер речи: ") + binary;
        return false;
    }
    if (m_process) {
        // An ended process may be the sender of the signal that runs this;
        // it goes once control is back in the event loop.
        m_process->disconnect();
        m_process.release()->deleteLater();
    }
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(binary);
    m_process->setArguments({QStringLiteral("--port"), QString::number(bundledServerPort())});
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->setStandardOutputFile(QProcess::nullDevice());
    // In the child, before exec: end with the parent, even when the parent
    // is killed and never runs stop().
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    QProcess* process = m_process.get();
    // With the process as context object, the connection ends when the process is destroyed. The
    // queued call below has the same context, so it is dropped if the process goes first.
    QObject::connect(
        process, &QProcess::finished, process, [this, process](int code, QProcess::ExitStatus status) {
            if (m_stopping || !m_onUnexpectedExit) return;
            const QString why = status == QProcess::CrashExit ? QStringLiteral("аварийно")
                                                              : QStringLiteral("с кодом %1").arg(code);
            // Deferred: the callback may start a new process, which replaces
            // (and destroys) the one whose signal this is.
            QMetaObject::invokeMethod(
                process, [cb = m_onUnexpectedExit, why] { cb(why); }, Qt::QueuedConnection);
        });
    m_process->start();
    // True means only that the start was requested. ensureRunning learns from waitForStarted
    // whether the program really ran.
    return true;
}

void BundledSpeechServer::stop() {
    if (!m_process) return;
    // waitForFinished emits finished from inside this call, so the flag must be up before it. The
    // caller is blocked for up to 3 s after SIGTERM and 1 s more after the kill.
    m_stopping = true;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(3000)) {
            m_process->kill();
            m_process->waitForFinished(1000);
        }
    }
    m_process.reset();
    m_stopping = false;
}

} // namespace glx::voice
