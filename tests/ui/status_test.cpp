// What the main window says instead of staying silent: the scan loop looking
// for a game whose window is not there, and the start-up warning that goes
// once Murmurix was started the intended way or has spoken.
#include "main_window_fixture.h"

#include "core/paths.h"
#include "scan/cycle_steps.h"
#include "voice/voice_pipeline.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace glx::ui::test {
namespace {

class StatusTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("GLOSSIVOX_WAV_SINK", (sinkDir.path() + "/").toLocal8Bit());
        qputenv("GLOSSIVOX_SERVER_BIN", GLX_DIST_DIR "/glossivox-server");
    }
    void TearDown() override {
        qunsetenv("GLOSSIVOX_WAV_SINK");
        qunsetenv("GLOSSIVOX_SERVER_BIN");
        qunsetenv(core::kStartedByLauncherVariable);
    }

    QTemporaryDir sinkDir;
    MainWindowFixture f;
};

TEST_F(StatusTest, MissingGameWindowIsLoggedOnceAndAgainOnlyWhenThatChanges) {
    f.writeSettings("[System]\r\nToken=t\r\nLangVoice=RUS\r\nTipScanaOkna=1\r\n");
    TForm2& w = f.open();
    w.show();
    const int row = gameRow(w, "Elden Ring");
    ASSERT_GE(row, 0);
    w.GridGamesSelect(1, row);
    const QString notFound = scan::gameWindowNotFoundLine("Elden Ring");
    const QString found = scan::gameWindowFoundLine("Elden Ring");
    EXPECT_EQ(notFound, "Окно игры «Elden Ring» не найдено — запустите игру");

    // The loop runs inside the Start handler: what happens meanwhile is
    // played from timers and recorded.
    struct Seen {
        QString log;
        QString label;
    };
    QVector<Seen> seen;
    const auto record = [&] { seen.push_back({w.ui().mmo_log->toPlainText(), w.ui().lbl_windgame->text()}); };
    QWidget game;
    game.setWindowTitle("ELDEN RING");
    game.resize(640, 360);
    QTimer::singleShot(0, &w, [&w] { w.clickStartStop(); });
    QTimer::singleShot(2500, &w, [&] {
        record(); // several cycles without the game
        game.show();
    });
    QTimer::singleShot(5000, &w, [&] {
        record(); // the game has appeared
        game.hide();
    });
    QTimer::singleShot(7500, &w, [&] {
        record(); // gone again
        w.setScanState(kScanOff);
    });
    ASSERT_TRUE(
        MainWindowFixture::waitUntil([&] { return seen.size() == 3 && !w.scanLoopRunning(); }, 30000));

    EXPECT_EQ(seen[0].log.count(notFound), 1) << seen[0].log.toStdString();
    EXPECT_EQ(seen[0].label, notFound);
    EXPECT_FALSE(seen[0].log.contains("не читается")) << seen[0].log.toStdString();
    EXPECT_EQ(seen[1].log.count(notFound), 1);
    EXPECT_EQ(seen[1].log.count(found), 1) << seen[1].log.toStdString();
    EXPECT_TRUE(seen[1].label.startsWith("Окно игры: НАЙДЕНО [")) << seen[1].label.toStdString();
    EXPECT_EQ(seen[2].log.count(notFound), 2);
    EXPECT_EQ(seen[2].log.count(found), 1);
    f.closeAndReadSettings();
}

TEST_F(StatusTest, StartupWarningGoesWhenStartedByTheLauncherOrOnceASentenceWasSpoken) {
    {
        SCOPED_TRACE("started by the launcher");
        qputenv(core::kStartedByLauncherVariable, "1");
        TForm2& w = f.open();
        EXPECT_TRUE(w.ui().Lbl_info->text().isEmpty());
        EXPECT_TRUE(qEnvironmentVariableIsEmpty(core::kStartedByLauncherVariable))
            << "the mark is not handed on to the programs Murmurix starts";
        f.closeAndReadSettings();
    }
    SCOPED_TRACE("started on its own, then a sentence spoken");
    f.writeSettings("[System]\r\nToken=t\r\nLangVoice=RUS\r\nSelect_Games=7\r\n");
    TForm2& w = f.open();
    w.show();
    EXPECT_EQ(w.ui().Lbl_info->text(), kStartupWarning);
    ASSERT_TRUE(MainWindowFixture::waitUntil([&] { return w.workersRunning(); }));
    // "Прослушать" on the first voice: the bundled server speaks it.
    w.GridVoiceSelect(7, 0);
    ASSERT_TRUE(MainWindowFixture::waitUntil([&] { return w.ui().Lbl_info->text().isEmpty(); }, 20000))
        << w.ui().mmo_log->toPlainText().toStdString();
    f.closeAndReadSettings();
}

} // namespace
} // namespace glx::ui::test
