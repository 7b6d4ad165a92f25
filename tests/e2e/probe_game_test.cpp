// A probe-gated game voiced from end to end: the stand-in "Divinity -
// Original Sin 2" window on a real X server shows its gamepad dialogue box
// only in some frames; the main window, with "Вкл. режим игры с геймпада"
// checked, voices the box's lines and leaves the frames without a box alone.
#include "e2e_support.h"
#include "frame_generator.h"
#include "support/program_folder.h"
#include "ui/main_window.h"
#include "ui/main_window_ui.h"
#include "voice/audio/audio_engine.h"
#include "voice/voice_pipeline.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace glx::ui::test {
namespace {

// Name of the game in the games table and for the frame generator. The window title and the
// executable name used below are different strings.
const QString kGame = QStringLiteral("Divinity - Original Sin 2");

TEST(EndToEnd, DivinityGamepadBoxIsVoicedOnlyWhileItIsUp) {
    glx::test::ProgramFolder folder;
    QTemporaryDir work;
    const QString wavDir = work.path() + "/wav/";
    QDir().mkpath(wavDir);
    // The variable belongs to the whole process, so it is set before the main window exists and
    // removed at the end of the test to keep it from later ones.
    qputenv("GLOSSIVOX_WAV_SINK", wavDir.toLocal8Bit());
    // Declared before the window, so it is destroyed after it and the server outlives everything
    // that speaks through it.
    TestSpeechServer server;
    ASSERT_TRUE(server.start());
    server.writeSettings(folder, 2); // row 2 of the games table is the game

    // No box, a box, no box, another box.
    const std::vector<std::optional<framegen::Dialogue>> shown = {
        std::nullopt,
        framegen::Dialogue{QStringLiteral("Себилла"), QStringLiteral("Мы почти у цели, не отставай.")},
        std::nullopt,
        framegen::Dialogue{QStringLiteral("Фейн"), QStringLiteral("Ты слишком много говоришь, смертный.")},
    };
    QStringList frames;
    for (size_t i = 0; i < shown.size(); ++i) {
        framegen::FrameRequest request;
        request.game = kGame;
        request.windowSize = QSize(1920, 1080);
        request.frameIndex = static_cast<int>(i);
        request.dialogue = shown[i];
        request.mode = QStringLiteral("gamepad");
        QString error;
        const QImage image = framegen::renderFrame(request, &error);
        ASSERT_FALSE(image.isNull()) << error.toStdString();
        frames << QStringLiteral("%1/frame_%2.png").arg(work.path()).arg(i);
        image.save(frames.last());
    }

    QProcess game;
    ASSERT_TRUE(startGameWindow(game, work.path(), "EoCApp.exe",
                                QStringList{"--title", "Divinity: Original Sin 2 - DOS II", "--size",
                                            "1920x1080", "--pos", "0,0", "--step"} +
                                    frames));
    // Waits up to 10 seconds for output from the game window. A timeout is accepted as long as the
    // process is still running.
    ASSERT_TRUE(
        waitUntil([&] { return game.canReadLine() || game.readAllStandardOutput().contains("ready"); },
                  10000) ||
        game.state() == QProcess::Running);

    MainWindowOptions options;
    QStringList boxes;
    // Collects message texts so that the test can later require that none appeared. The list is
    // captured by reference and must outlive the window, hence its place above it.
    options.showMessage = [&](MessageKind, const QString& text) { boxes << text; };
    TForm2 window(options);
    ASSERT_TRUE(window.startupCompleted());
    ASSERT_EQ(window.selectedGame(), kGame);
    // The game covers x from 0 to 1919, so the main window starts 40 pixels to the right of it and
    // cannot hide the dialogue box from the capture.
    window.move(1960, 0);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.workersRunning(); }, 5000));
    QCheckBox* gamepad = window.ui().cb_gamepad;
    ASSERT_NE(gamepad, nullptr);
    // The click lands 8 pixels from the left edge at half height, where the check mark is drawn. A
    // box that is not visible cannot be clicked, so its state is set directly. Either way it is
    // checked before Start.
    if (gamepad->isVisible())
        QTest::mouseClick(gamepad, Qt::LeftButton, {}, QPoint(8, gamepad->height() / 2));
    else
        gamepad->setChecked(true);
    ASSERT_TRUE(gamepad->isChecked());

    int step = 0;
    QTimer stepper;
    stepper.setInterval(2000);
    // Start blocks until the loop ends, so frames are advanced and Stop is clicked from this timer
    // while the loop runs. With four frames, the ticks at about 2, 4 and 6 seconds show frames 1
    // to 3, and the one at 8 seconds stops.
    QObject::connect(&stepper, &QTimer::timeout, [&] {
        if (++step < frames.size()) {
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

    voice::VoicePipeline* voice = window.voicePipeline();
    ASSERT_NE(voice, nullptr);
    // Speech can still be queued when scanning stops. All of it is done only when nothing is left
    // to download or to play and the engine has finished; the limit is two minutes.
    EXPECT_TRUE(waitUntil(
        [&] {
            return voice->playSlots().downloadList().count() == 0 &&
                   voice->playSlots().playList().count() == 0 && window.audioEngine()->isFinished();
        },
        120000));
    const QString log = window.ui().mmo_log->toPlainText();
    SCOPED_TRACE(log.toStdString());
    // Two in total, with one for each speaker below, means that the frames without a box voiced
    // nothing and that a box staying up for two seconds was not voiced again.
    EXPECT_EQ(linesStartingWith(log, QStringLiteral("NPC=")), 2);
    EXPECT_EQ(linesStartingWith(log, QStringLiteral("NPC=себилла")), 1);
    EXPECT_EQ(linesStartingWith(log, QStringLiteral("NPC=фейн")), 1);
    EXPECT_EQ(linesStartingWith(log, QStringLiteral("Разр. экрана=[16:9] 1920x1080 геймпад")), 2);
    // The line was rendered with a capital letter but is logged in lower case, like the speaker
    // names above.
    EXPECT_TRUE(log.contains(QStringLiteral("мы почти у цели, не отставай.")));

    game.write("quit\n");
    game.waitForFinished(3000);
    window.close();
    qunsetenv("GLOSSIVOX_WAV_SINK");
}

} // namespace
} // namespace glx::ui::test
