// A running "game" voiced from end to end: the fake game window titled
// "Red Dead Redemption 2" shows generated subtitle frames on a real X server;
// the main window, started on a prepared program folder with the WAV output,
// gets a Start click, finds the window, captures, prepares, recognises,
// parses, assigns voices, fetches speech from the bundled server and plays it.
#include "e2e_support.h"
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

#include <cmath>
#include <vector>

namespace glx::ui::test {
namespace {

const QString kGame = QStringLiteral("Red Dead Redemption 2");
constexpr int kCues = 2; // "RUS_On.mp3" and "RUS_Off.mp3" go to the WAV output too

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

TEST(EndToEnd, SubtitlesInAGameWindowBecomeSpeech) {
    glx::test::ProgramFolder folder;
    QTemporaryDir work;
    const QString wavDir = work.path() + "/wav/";
    QDir().mkpath(wavDir);
    qputenv("GLOSSIVOX_WAV_SINK", wavDir.toLocal8Bit());
    TestSpeechServer server;
    ASSERT_TRUE(server.start());
    server.writeSettings(folder, 7);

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
    QProcess game;
    ASSERT_TRUE(startGameWindow(
        game, work.path(), "RDR2.exe",
        QStringList{"--title", kGame, "--size", "1920x1080", "--pos", "0,0", "--step"} + frames));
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
    TestSpeechServer server;
    ASSERT_TRUE(server.start());
    server.writeSettings(folder, 7);
    qputenv("GLOSSIVOX_WAV_SINK", (work.path() + "/speech.wav").toLocal8Bit());
    const framegen::Dialogue arthur{QStringLiteral("Артур"), QStringLiteral("Нам нужно уходить отсюда.")};
    const QStringList frames = renderFrames(work.path(), {{arthur, {}}});
    QProcess game;
    ASSERT_TRUE(
        startGameWindow(game, work.path(), "RDR2.exe",
                        QStringList{"--title", kGame, "--size", "1920x1080", "--pos", "0,0"} + frames));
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
}

} // namespace
} // namespace glx::ui::test
