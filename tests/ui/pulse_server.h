#pragma once

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/prctl.h>

#include <csignal>

#include <chrono>
#include <thread>

namespace glx::ui::test {

inline const QString kTestSinkDescription = QStringLiteral("GlxUiTestSink");

// A private PulseAudio server with one null sink for the whole test run, so
// the output device list has a device to match by name. Qt's audio backend
// connects once per process: start this before the first audio engine.
class PulseServer {
public:
    bool start(QString* why) {
        if (QStandardPaths::findExecutable("pulseaudio").isEmpty() ||
            QStandardPaths::findExecutable("pactl").isEmpty()) {
            *why = "pulseaudio is not installed";
            return false;
        }
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString socket = m_runtime.path() + "/native";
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
                                      "module-native-protocol-unix auth-anonymous=1 socket=" + socket, "-L",
                                      "module-null-sink sink_name=ui_test_sink rate=44100 norewinds=1 "
                                      "sink_properties=device.description=" +
                                          kTestSinkDescription});
        if (!m_server.waitForStarted(5000)) {
            *why = "pulseaudio did not start";
            return false;
        }
        qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
        for (int i = 0; i < 50 && m_server.state() == QProcess::Running; ++i) {
            QProcess probe;
            probe.start("pactl", {"info"});
            if (probe.waitForFinished(2000) && probe.exitCode() == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        *why = "pulseaudio is not answering";
        return false;
    }
    ~PulseServer() {
        if (m_server.state() == QProcess::NotRunning) return;
        m_server.terminate();
        if (!m_server.waitForFinished(3000)) m_server.kill();
        m_server.waitForFinished(1000);
    }

private:
    QTemporaryDir m_runtime;
    QProcess m_server;
};

// Set by main(): empty when the test sound server runs, else why not.
QString& pulseUnavailableReason();

} // namespace glx::ui::test
