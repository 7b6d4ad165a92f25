// A running "game" voiced from end to end: the fake game window titled
// "Red Dead Redemption 2" shows generated subtitle frames on a real X server;
// the main window, started on a prepared program folder with the WAV output,
// gets a Start click, finds the window, captures, prepares, recognises,
// parses, assigns voices, fetches speech from the bundled server and plays it.
#include "frame_generator.h"
#include "support/program_folder.h"
#include "ui/main_window.h"
#include "ui/main_window_ui.h"
#include "voice/audio/audio_engine.h"
#include "voice/voice_pipeline.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <vector>

namespace glx::ui::test {
namespace {

const QString kGame = QStringLiteral("Red Dead Redemption 2");
constexpr int kCues = 2; // "RUS_On.mp3" and "RUS_Off.mp3" go to the WAV output too

// Root mean square of a WAV file's samples, 0 for a file that cannot be read.
double wavRms(const QString& path, double* seconds) {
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

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

struct Frame {
    std::optional<framegen::Dialogue> dialogue;
    std::optional<framegen::Dialogue> second; // a second speaker at the same time
};

// Renders the frames as PNG files in `dir`.
QStringList renderFrames(const QString& dir, const std::vector<Frame>& frames) {
    QStringList files;
    for (size_t i = 0; i < frames.size(); ++i) {
        framegen::FrameRequest request;
        request.game = kGame;
        request.windowSize = QSize(1920, 1080);
        request.frameIndex = static_cast<int>(i);
        request.dialogue = frames[i].dialogue;
        request.second = frames[i].second;
        QString error;
        const QImage image = framegen::renderFrame(request, &error);
        EXPECT_FALSE(image.isNull()) << error.toStdString();
        const QString file = QStringLiteral("%1/frame_%2.png").arg(dir).arg(i, 2, 10, QChar('0'));
        image.save(file);
        files << file;
    }
    return files;
}

int count(const QString& text, const QString& what) {
    return static_cast<int>(text.count(what));
}

// Log lines that start with `prefix`.
int linesStartingWith(const QString& text, const QString& prefix) {
    int n = 0;
    for (const QString& line : text.split('\n'))
        if (line.startsWith(prefix)) ++n;
    return n;
}

// A port nobody listens on right now.
int freePort() {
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

TEST(EndToEnd, SubtitlesInAGameWindowBecomeSpeech) {
    glx::test::ProgramFolder folder;
    QTemporaryDir work;
    const QString wavDir = work.path() + "/wav/";
    QDir().mkpath(wavDir);
    qputenv("GLOSSIVOX_WAV_SINK", wavDir.toLocal8Bit());
    // A speech server of this test's own, so that no other test's bundled
    // server can come and go underneath it.
    const int port = freePort();
    ASSERT_GT(port, 0);
    QProcess server;
    server.start(QStringLiteral(GLX_DIST_DIR "/glossivox-server"), {"--port", QString::number(port)});
    ASSERT_TRUE(server.waitForStarted(5000));
    folder.write("sys/system.ini",
                 QStringLiteral("[System]\r\nSelect_Games=7\r\nTipScanaOkna=1\r\n"
                                "MaxSpeedProcess=100\r\nSpeechServer=http://127.0.0.1:%1/server/\r\n")
                     .arg(port)
                     .toUtf8());

    // A line by one speaker, a different line by another, the first again,
    // then two speakers at once.
    const framegen::Dialogue arthur{QStringLiteral("Артур"), QStringLiteral("Нам нужно уходить отсюда.")};
    const framegen::Dialogue dutch{QStringLiteral("Датч"),
                                   QStringLiteral("У меня есть план, и он сработает.")};
    const framegen::Dialogue sadie{QStringLiteral("Сэди"), QStringLiteral("Лошади готовы.")};
    const framegen::Dialogue javier{QStringLiteral("Хавьер"), QStringLiteral("Тогда едем на север.")};
    const QStringList frames =
        renderFrames(work.path(), {{}, {arthur, {}}, {dutch, {}}, {arthur, {}}, {sadie, javier}, {}});

    // The game: the stand-in window under the game's executable name.
    const QString exe = work.path() + "/RDR2.exe";
    ASSERT_TRUE(QFile::copy(QStringLiteral(GLX_TOOLS_BIN_DIR "/fake-game-window"), exe));
    QFile::setPermissions(exe, QFile::ExeOwner | QFile::ReadOwner | QFile::WriteOwner);
    QProcess game;
    game.start(exe, QStringList{"--title", kGame, "--size", "1920x1080", "--pos", "0,0", "--step"} + frames);
    ASSERT_TRUE(game.waitForStarted(5000));
    ASSERT_TRUE(
        waitUntil([&] { return game.canReadLine() || game.readAllStandardOutput().contains("ready"); },
                  10000) ||
        game.state() == QProcess::Running);

    MainWindowOptions options;
    QStringList boxes;
    options.showMessage = [&](MessageKind, const QString& text) { boxes << text; };
    TForm2 window(options);
    ASSERT_TRUE(window.startupCompleted());
    ASSERT_EQ(window.selectedGame(), kGame);
    window.move(1960, 0); // beside the game, never over its subtitles
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.workersRunning(); }, 5000));

    // Each frame stays on screen for several scan cycles; after the last
    // one, Stop is clicked from inside the running loop.
    int shown = 0;
    QTimer stepper;
    stepper.setInterval(2000);
    QObject::connect(&stepper, &QTimer::timeout, [&] {
        if (++shown < frames.size()) {
            game.write("next\n");
        } else {
            stepper.stop();
            window.clickStartStop();
        }
    });
    stepper.start();
    window.clickStartStop(); // Start: returns when the loop has ended
    EXPECT_EQ(window.scanState(), QStringLiteral("off"));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();

    // Everything queued is fetched and played out.
    voice::VoicePipeline* voice = window.voicePipeline();
    ASSERT_NE(voice, nullptr);
    const QString log = [&] { return window.ui().mmo_log->toPlainText(); }();
    const int voiced = linesStartingWith(log, QStringLiteral("NPC="));
    EXPECT_TRUE(waitUntil(
        [&] {
            const QString now = window.ui().mmo_log->toPlainText();
            return voice->playSlots().downloadList().count() == 0 &&
                   voice->playSlots().playList().count() == 0 && window.audioEngine()->isFinished() &&
                   QDir(wavDir).entryList({"*.wav"}, QDir::Files).size() >=
                       count(now, QStringLiteral("♫ [cкачал за = ")) + kCues;
        },
        120000));

    const QString finalLog = window.ui().mmo_log->toPlainText();
    SCOPED_TRACE(finalLog.toStdString());
    EXPECT_EQ(voiced, 4);
    EXPECT_EQ(linesStartingWith(finalLog, QStringLiteral("NPC=артур")), 1);
    EXPECT_EQ(linesStartingWith(finalLog, QStringLiteral("NPC=датч")), 1);
    // Both pairs of the two-speaker frame, in screen order.
    const qsizetype sadieAt = finalLog.indexOf(QStringLiteral("NPC=сэди"));
    const qsizetype javierAt = finalLog.indexOf(QStringLiteral("NPC=хавьер"));
    EXPECT_GE(sadieAt, 0);
    EXPECT_GT(javierAt, sadieAt);
    EXPECT_EQ(count(finalLog, QStringLiteral("Голос[")), 4);
    EXPECT_EQ(count(finalLog, QStringLiteral("Разрешение=1920x1080 (3200x1200)")), 4);
    // The first line shown again is a repeat. (While the two-speaker frame
    // stays up, each cycle compares each pair with the other one and finds it
    // in the ring: repeats, never voiced again.)
    const QRegularExpression arthurRepeat(
        QStringLiteral("СОВПАДЕНИЕ ДИАЛОГА\\s+Время=[^\\n]*\\s+нам нужно уходить отсюда"));
    EXPECT_EQ(finalLog.count(arthurRepeat), 1);

    // Every downloaded sentence was played into its own, non-silent WAV file,
    // besides the Start and Stop cues.
    const int downloaded = count(finalLog, QStringLiteral("♫ [cкачал за = "));
    EXPECT_GE(downloaded, 4);
    const QStringList wavs = QDir(wavDir).entryList({"*.wav"}, QDir::Files, QDir::Name);
    EXPECT_EQ(wavs.size(), downloaded + kCues);
    for (const QString& w : wavs) {
        double seconds = 0;
        EXPECT_GT(wavRms(wavDir + w, &seconds), 0.01) << w.toStdString();
        EXPECT_GT(seconds, 0.3) << w.toStdString();
    }

    server.terminate();
    server.waitForFinished(3000);
    game.write("quit\n");
    game.waitForFinished(3000);
    window.close();
    qunsetenv("GLOSSIVOX_WAV_SINK");
}

// Closing the window while a cycle is inside the dictionary pass, the OCR
// wait or a pause of the loop: the loop is told to stop, finishes the cycle
// it is in with everything it uses still alive, and the window closes after
// it. (Under AddressSanitizer a freed dictionary, pipeline or engine shows
// up here as a use after free.)
TEST(EndToEnd, ClosingTheWindowMidCycleWaitsForTheLoop) {
    glx::test::ProgramFolder folder;
    QTemporaryDir work;
    const int port = freePort();
    ASSERT_GT(port, 0);
    QProcess server;
    server.start(QStringLiteral(GLX_DIST_DIR "/glossivox-server"), {"--port", QString::number(port)});
    ASSERT_TRUE(server.waitForStarted(5000));
    folder.write("sys/system.ini",
                 QStringLiteral("[System]\r\nSelect_Games=7\r\nTipScanaOkna=1\r\n"
                                "MaxSpeedProcess=100\r\nSpeechServer=http://127.0.0.1:%1/server/\r\n")
                     .arg(port)
                     .toUtf8());
    qputenv("GLOSSIVOX_WAV_SINK", (work.path() + "/speech.wav").toLocal8Bit());
    const framegen::Dialogue arthur{QStringLiteral("Артур"), QStringLiteral("Нам нужно уходить отсюда.")};
    const QStringList frames = renderFrames(work.path(), {{arthur, {}}});
    const QString exe = work.path() + "/RDR2.exe";
    ASSERT_TRUE(QFile::copy(QStringLiteral(GLX_TOOLS_BIN_DIR "/fake-game-window"), exe));
    QFile::setPermissions(exe, QFile::ExeOwner | QFile::ReadOwner | QFile::WriteOwner);
    QProcess game;
    game.start(exe, QStringList{"--title", kGame, "--size", "1920x1080", "--pos", "0,0"} + frames);
    ASSERT_TRUE(game.waitForStarted(5000));
    QTest::qWait(1000);

    // When to close: as soon as the first pair is voiced (inside the cycle,
    // right after the assignment), and at moments spread over a cycle.
    const int delaysMs[] = {-1, 0, 40, 90, 150, 230, 400};
    for (int delay : delaysMs) {
        SCOPED_TRACE(delay);
        MainWindowOptions options;
        QStringList boxes;
        options.showMessage = [&](MessageKind, const QString& text) { boxes << text; };
        auto window = std::make_unique<TForm2>(options);
        ASSERT_TRUE(window->startupCompleted());
        window->move(1960, 0);
        window->show();
        QPointer<TForm2> alive(window.get());
        QMetaObject::Connection onLog;
        if (delay < 0) {
            onLog = QObject::connect(window->ui().mmo_log, &QPlainTextEdit::textChanged, window.get(), [&] {
                if (window->ui().mmo_log->toPlainText().contains(QStringLiteral("NPC="))) {
                    QObject::disconnect(onLog);
                    window->close();
                }
            });
        } else {
            // Counted from the first cycle's start (the Start cue).
            QTimer::singleShot(1000 + delay, window.get(), [&] { window->close(); });
        }
        window->clickStartStop(); // returns when the loop has ended
        EXPECT_EQ(window->scanState(), QStringLiteral("off"));
        // The close that was asked for happens once the loop has returned.
        EXPECT_TRUE(waitUntil([&] { return window->voicePipeline() == nullptr; }, 10000));
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
        window.reset();
    }
    qunsetenv("GLOSSIVOX_WAV_SINK");
    game.kill();
    game.waitForFinished(3000);
    server.terminate();
    server.waitForFinished(3000);
}

} // namespace
} // namespace glx::ui::test
