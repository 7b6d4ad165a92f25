#include "voice/bundled_server.h"

#include "core/paths.h"
#include "voice/speech_request.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <arpa/inet.h>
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
    if (!env.isEmpty()) return env;
    if (QCoreApplication::instance()) {
        const QString next = QCoreApplication::applicationDirPath() + u'/' + kBinaryName;
        if (QFileInfo(next).isExecutable()) return next;
    }
    return core::programFolder() + u'/' + kBinaryName;
}

bool BundledSpeechServer::isAnswering(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

bool BundledSpeechServer::startedHere() const {
    return m_process && m_process->state() != QProcess::NotRunning;
}

bool BundledSpeechServer::ensureRunning(const QString& setting, QString* error, std::chrono::milliseconds startTimeout) {
    if (speechServerBaseUrl(setting) != bundledSpeechServerUrl()) return true;
    if (isAnswering(kBundledServerPort)) return true;
    if (startedHere()) stop();

    const QString binary = serverBinary();
    if (!QFileInfo(binary).isExecutable()) {
        if (error) *error = QStringLiteral("Не найден сервер речи: ") + binary;
        return false;
    }
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(binary);
    m_process->setArguments({QStringLiteral("--port"), QString::number(kBundledServerPort)});
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->start();
    if (!m_process->waitForStarted(static_cast<int>(startTimeout.count()))) {
        if (error) *error = QStringLiteral("Не удалось запустить сервер речи: ") + m_process->errorString();
        m_process.reset();
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + startTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (isAnswering(kBundledServerPort)) return true;
        if (m_process->state() == QProcess::NotRunning) break;
        QThread::msleep(20);
    }
    if (error) *error = QStringLiteral("Сервер речи не отвечает на порту %1").arg(kBundledServerPort);
    stop();
    return false;
}

void BundledSpeechServer::stop() {
    if (!m_process) return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(3000)) {
            m_process->kill();
            m_process->waitForFinished(1000);
        }
    }
    m_process.reset();
}

} // namespace glx::voice
