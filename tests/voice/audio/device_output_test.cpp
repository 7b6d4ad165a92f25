#include "voice/audio/audio_engine.h"
#include "voice/audio/default_output.h"
#include "voice/audio/signal_util.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/prctl.h>

#include <csignal>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace glx::test::audio {
namespace {

const QString kSinkDescription = QStringLiteral("GlxTestSink");

// A private PulseAudio server with one null sink, started for this suite.
// Its socket lives in a temporary runtime folder, and this process talks to
// it through PULSE_SERVER, so nothing of the machine's own sound setup is
// used or changed.
class PulseServer {
public:
    bool start(QString* why) {
        if (QStandardPaths::findExecutable("pulseaudio").isEmpty() ||
            QStandardPaths::findExecutable("parec").isEmpty()) {
            *why = "pulseaudio or parec is not installed";
            return false;
        }
        if (!m_runtime.isValid()) {
            *why = "no temporary folder";
            return false;
        }
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_socket = m_runtime.path() + "/native";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_runtime.path());
        env.insert("XDG_RUNTIME_DIR", m_runtime.path());
        env.insert("XDG_CONFIG_HOME", m_runtime.path() + "/config");
        env.remove("PULSE_SERVER");
        m_server.setProcessEnvironment(env);
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        // A test process killed on a timeout takes its server with it.
        m_server.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_server.start("pulseaudio", {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                                      "--disable-shm=yes", "-L",
                                      "module-native-protocol-unix auth-anonymous=1 socket=" + m_socket, "-L",
                                      "module-null-sink sink_name=test_sink rate=44100 norewinds=1 "
                                      "sink_properties=device.description=" +
                                          kSinkDescription});
        if (!m_server.waitForStarted(5000)) {
            *why = "pulseaudio did not start";
            return false;
        }
        qputenv("PULSE_SERVER", ("unix:" + m_socket).toLocal8Bit());
        for (int i = 0; i < 50; ++i) {
            if (m_server.state() != QProcess::Running) break;
            QProcess probe;
            probe.start("pactl", {"info"});
            if (probe.waitForFinished(2000) && probe.exitCode() == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        *why = "pulseaudio is not answering: " + QString::fromLocal8Bit(m_server.readAll()).left(400);
        return false;
    }
    ~PulseServer() {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(3000)) m_server.kill();
            m_server.waitForFinished(1000);
        }
    }

private:
    QTemporaryDir m_runtime;
    QString m_socket;
    QProcess m_server;
};

// Qt's PulseAudio backend connects once per process, so the server is
// started on first use and kept until all tests of the process have run
// (also under --gtest_repeat).
class PulseEnvironment : public ::testing::Environment {
public:
    static PulseServer* server(QString* why) {
        if (!s_tried) {
            s_tried = true;
            s_server = std::make_unique<PulseServer>();
            if (!s_server->start(&s_why)) s_server.reset();
        }
        *why = s_why;
        return s_server.get();
    }
    void TearDown() override {
        s_server.reset();
        qunsetenv("PULSE_SERVER");
    }

private:
    static inline bool s_tried = false;
    static inline QString s_why;
    static inline std::unique_ptr<PulseServer> s_server;
};

[[maybe_unused]] const auto* const kPulseEnvironment =
    ::testing::AddGlobalTestEnvironment(new PulseEnvironment);

class DeviceOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString why;
        if (!PulseEnvironment::server(&why))
            GTEST_SKIP() << "no PulseAudio test server: " << why.toStdString();
        engine.setWavSink(QString()); // this test wants the device path even under GLOSSIVOX_WAV_SINK
    }

    // Plays `audio` on list entry `index` and returns what the monitor of
    // `sink` heard; index -2 plays on the device chosen before.
    std::vector<float> playAndRecord(int index, const QByteArray& audio, const QString& sink = "test_sink") {
        if (index != -2) engine.initialiseDevice(index);
        QProcess rec;
        rec.start("parec", {"-d", sink + ".monitor", "--raw", "--format=s16le", "--rate=44100",
                            "--channels=1", "--latency-msec=20"});
        EXPECT_TRUE(rec.waitForStarted(3000));
        QByteArray pcm;
        const auto pumpFor = [&](std::chrono::milliseconds span, const std::function<bool()>& until) {
            const auto end = std::chrono::steady_clock::now() + span;
            while (std::chrono::steady_clock::now() < end && !(until && until())) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                rec.waitForReadyRead(5);
                pcm += rec.readAllStandardOutput();
            }
        };
        pumpFor(std::chrono::milliseconds(400), {}); // let the recorder attach
        pcm.clear();
        EXPECT_TRUE(engine.playMemory(audio));
        pumpFor(std::chrono::seconds(10), [&] { return engine.isFinished(); });
        EXPECT_TRUE(engine.isFinished());
        pumpFor(std::chrono::milliseconds(300), {});
        rec.terminate();
        rec.waitForFinished(2000);
        pcm += rec.readAllStandardOutput();
        std::vector<float> x(static_cast<std::size_t>(pcm.size() / 2));
        const auto* s = reinterpret_cast<const qint16*>(pcm.constData());
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = s[i] / 32768.0f;
        return x;
    }

    voice::audio::AudioEngine engine;
};

TEST_F(DeviceOutputTest, ListsTheSinkByDescriptionAndPlaysASentenceWhole) {
    const QStringList names = voice::audio::AudioEngine::outputDevices();
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.first(), "По умолчанию");
    const int index = static_cast<int>(names.indexOf(kSinkDescription));
    ASSERT_GE(index, 1) << names.join(", ").toStdString();

    // The chosen entry and entry 0 (the server's default, the same sink here).
    for (int entry : {index, 0}) {
        SCOPED_TRACE(entry);
        const std::vector<float> heard = playAndRecord(entry, encodeTone({1000.0, 1.0, 0.25, 22050, 1}));
        EXPECT_EQ(engine.outputName(), kSinkDescription);
        ASSERT_GT(heard.size(), 44100u);
        EXPECT_NEAR(activeSeconds(heard, 44100), 1.0, 0.02); // nothing cut at either end
        const std::size_t start = firstActive(heard);
        EXPECT_NEAR(zeroCrossingHz(heard, start + 4410, start + 39690, 44100), 1000.0, 5.0);
        EXPECT_NEAR(rmsDb(heard, start + 4410, start + 39690), 20 * std::log10(0.25 / std::sqrt(2.0)), 0.5);
    }
}

static bool pactl(const QStringList& args, QString* out = nullptr) {
    QProcess p;
    p.start("pactl", args);
    const bool ok = p.waitForFinished(5000) && p.exitCode() == 0;
    if (out) *out = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    return ok;
}

// "По умолчанию" follows the desktop: a headset plugged in and made the
// default after the choice gets the next sentence, and the name in use says so.
TEST_F(DeviceOutputTest, DefaultEntryFollowsTheSystemDefaultChangedAfterTheChoice) {
    QString module;
    ASSERT_TRUE(pactl({"load-module", "module-null-sink", "sink_name=headset_sink", "rate=44100",
                       "norewinds=1", "sink_properties=device.description=GlxHeadset"},
                      &module));
    struct Restore {
        QString module;
        ~Restore() {
            pactl({"set-default-sink", "test_sink"});
            pactl({"unload-module", module});
        }
    } restore{module};

    engine.initialiseDevice(0);
    EXPECT_EQ(engine.outputName(), kSinkDescription);
    ASSERT_TRUE(pactl({"set-default-sink", "headset_sink"}));
    // The server tells of the change on its own thread, at once.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (voice::audio::DefaultOutput::sinkName() != "headset_sink" &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    const std::vector<float> heard =
        playAndRecord(-2, encodeTone({1000.0, 0.5, 0.25, 22050, 1}), "headset_sink");
    EXPECT_EQ(engine.outputName(), "GlxHeadset");
    EXPECT_NEAR(activeSeconds(heard, 44100), 0.5, 0.02);

    // A device chosen by its entry stays chosen when the default moves.
    const int chosen = static_cast<int>(voice::audio::AudioEngine::outputDevices().indexOf(kSinkDescription));
    ASSERT_GE(chosen, 1);
    engine.initialiseDevice(chosen);
    const std::vector<float> kept = playAndRecord(-2, encodeTone({1000.0, 0.5, 0.25, 22050, 1}), "test_sink");
    EXPECT_EQ(engine.outputName(), kSinkDescription);
    EXPECT_NEAR(activeSeconds(kept, 44100), 0.5, 0.02);
}

TEST_F(DeviceOutputTest, MissingDeviceEntryPlaysNowhereWithoutFailing) {
    const int beyond = static_cast<int>(voice::audio::AudioEngine::outputDevices().size()) + 3;
    engine.initialiseDevice(beyond);
    EXPECT_TRUE(engine.playMemory(encodeTone({1000.0, 0.1})));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!engine.isFinished() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(engine.isFinished());
}

} // namespace
} // namespace glx::test::audio
