/*
 * Runs a real server program, found through an environment variable, and checks when it is
 * started, left alone or reported as missing. Each test asks for a running server and then looks
 * at the result, at who started it and at the fixed port. A server already on that port makes the
 * first test skip and the second end early.
 */
#include "voice/bundled_server.h"
#include "voice/download_voice.h"
#include "voice/speech_request.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>

namespace glx::voice {
namespace {

// Clears the variable on every way out of a test, also when an ASSERT returns early, so the path
// does not reach the next test.
struct ServerBinaryEnv {
    explicit ServerBinaryEnv(const QByteArray& path) { qputenv("GLOSSIVOX_SERVER_BIN", path); }
    ~ServerBinaryEnv() { qunsetenv("GLOSSIVOX_SERVER_BIN"); }
};

// Polls because a process needs time to free its port. Gives false once the limit has passed
// without the wanted state.
bool waitAnswering(bool want, int limitMs = 5000) {
    QElapsedTimer t;
    t.start();
    while (BundledSpeechServer::isAnswering(kBundledServerPort) != want) {
        if (t.elapsed() > limitMs) return false;
        QThread::msleep(20);
    }
    return true;
}

TEST(BundledSpeechServer, StartsWhenNothingAnswersAndStopsAtExit) {
    if (BundledSpeechServer::isAnswering(kBundledServerPort))
        GTEST_SKIP() << "port " << kBundledServerPort << " is already served on this machine";
    ServerBinaryEnv env(GLX_DIST_DIR "/glossivox-server");

    {
        // Lives in its own block: leaving it destroys the object, which must end the server it
        // started.
        BundledSpeechServer server;
        QString error;
        ASSERT_TRUE(server.ensureRunning(QString(), &error)) << error.toStdString();
        EXPECT_TRUE(server.startedHere());
        EXPECT_TRUE(BundledSpeechServer::isAnswering(kBundledServerPort));

        const SpeechRequest r{
            QStringLiteral("Проверка связи."), "ru-RU", "Yandex", "alena", "none", "t", "0"};
        const QByteArray body =
            DownLoadVoice::fetch(buildSpeechUrl(bundledSpeechServerUrl(), r), std::chrono::seconds(30));
        EXPECT_GE(body.size(), kMinAudioBytes);
        // The size alone would also accept a long error text; a WAV file begins with these four
        // bytes.
        EXPECT_TRUE(body.startsWith("RIFF"));

        // A second program finds it answering and leaves it alone.
        BundledSpeechServer other;
        EXPECT_TRUE(other.ensureRunning(QString()));
        EXPECT_FALSE(other.startedHere());
        // Stopping an object that started nothing must leave the first one's process running.
        other.stop();
        EXPECT_TRUE(BundledSpeechServer::isAnswering(kBundledServerPort));
    }
    EXPECT_TRUE(waitAnswering(false));
}

TEST(BundledSpeechServer, OtherServersAreNotStartedAndAMissingBinaryIsReported) {
    ServerBinaryEnv env("/nonexistent/glossivox-server");
    BundledSpeechServer server;
    // Succeeds although the binary does not exist, because a server at another address is not ours
    // to start.
    EXPECT_TRUE(server.ensureRunning(QStringLiteral("http://tts.example/server/")));
    EXPECT_FALSE(server.startedHere());
    if (BundledSpeechServer::isAnswering(kBundledServerPort)) return; // the default is served already
    QString error;
    EXPECT_FALSE(server.ensureRunning(QString(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("/nonexistent/glossivox-server"))) << error.toStdString();
}

} // namespace
} // namespace glx::voice
