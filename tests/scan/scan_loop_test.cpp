// The scan loop under a scripted host: the Start/Stop paths, the dispatch,
// the gate, the difference and ring tests, pacing and the reentrant clicks.
#include "scripted_host.h"

#include "scan/cycle_steps.h"
#include "scan/profiles.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

namespace glx::scan::test {
namespace {

const QString kRdr2 = QStringLiteral("Red Dead Redemption 2");

class ScanLoopTest : public ::testing::Test {
protected:
    ScanLoopTest()
        : gridGames(core::gridGamesColumns()),
          gridVoice(core::gridVoiceColumns()), ctx{host, sys, gridGames, gridVoice, state, kRdr2} {
        gridGames.setCell(gridGames.addRow(), 1, kRdr2);
        const int v = gridVoice.addRow();
        gridVoice.setCell(v, "GV_Golos", QStringLiteral("Голос 1"));
        gridVoice.setCell(v, "GV_Pro", QStringLiteral("Yandex"));
        host.ctx = &ctx;
        // A game scene that is neither black nor in the subtitle greys.
        host.screenSource =
            capture::StillScreen(std::vector<cv::Mat>{cv::Mat(1080, 1920, CV_8UC3, cv::Scalar(200, 40, 20))});
        host.windowList.setWindows({{kRdr2, "RDR2.exe", 0, 0, 1920, 1080}});
    }

    // Plays the given OCR answers, one per cycle, then clicks Stop.
    void runCycles(const std::vector<recognition::OcrResult>& answers) {
        host.ocrCalls = 0;
        host.ocr = [answers](int call) {
            return call <= static_cast<int>(answers.size()) ? answers[call - 1] : recognition::OcrResult{};
        };
        host.duringOcr = [this, n = static_cast<int>(answers.size())](int call) {
            if (call == n) host.clickStartStop();
        };
        TsBtn_StartClick(ctx);
    }

    glx::test::ProgramFolder folder;
    ScriptedHost host;
    core::TSysRecord sys;
    core::GridModel gridGames;
    core::GridModel gridVoice;
    ScanState state;
    ScanContext ctx;
};

TEST_F(ScanLoopTest, GameWithoutProfileSaysSoAndStaysIdle) {
    // Every supported game has a profile; a title added to the games table
    // by hand has none.
    ctx.selectedGame = QStringLiteral("Mass Effect");
    folder.write("presets/SlovarGame_Mass Effect.txt", "");
    host.caption = kStopCaption; // whatever the button showed before
    host.gridEnabled = false;
    for (int click = 1; click <= 2; ++click) {
        TsBtn_StartClick(ctx);
        EXPECT_EQ(host.caption, kStartCaption);
        EXPECT_TRUE(host.gridEnabled);
        EXPECT_EQ(state.scanState, kScanOff);
        ASSERT_EQ(host.logLines.size(), click);
        EXPECT_EQ(host.logLines.last(), noProfileLogLine(QStringLiteral("Mass Effect")));
    }
    EXPECT_EQ(host.ocrCalls, 0);
    EXPECT_TRUE(host.cues.isEmpty());
}

TEST_F(ScanLoopTest, MissingDictionaryAbandonsStart) {
    QFile::remove(folder.file("presets/SlovarGame_Red Dead Redemption 2.txt"));
    TsBtn_StartClick(ctx);
    EXPECT_EQ(host.fileErrors.size(), 1);
    EXPECT_EQ(host.caption, kStopCaption);
    EXPECT_FALSE(host.gridEnabled);
    EXPECT_EQ(state.scanState, kScanOff);
    EXPECT_TRUE(host.cues.isEmpty());
}

TEST_F(ScanLoopTest, SeveralMatchingWindowsStopAndWarn) {
    host.windowList.setWindows(
        {{kRdr2, "RDR2.exe", 0, 0, 1920, 1080}, {kRdr2 + " - копия", "RDR2.exe", 10, 10, 1280, 720}});
    TsBtn_StartClick(ctx);
    EXPECT_EQ(host.ocrCalls, 0);
    EXPECT_EQ(host.cues, QStringList({"RUS_On.mp3", "RUS_Off.mp3"}));
    EXPECT_EQ(host.caption, kStartCaption);
    EXPECT_TRUE(host.gridEnabled);
    ASSERT_EQ(host.warnings.size(), 1);
    EXPECT_TRUE(host.warnings[0].startsWith(QStringLiteral("Внимание!|")));
    EXPECT_EQ(state.scanState, kScanOff);
}

TEST_F(ScanLoopTest, GateNeedsConfidenceAboveThreshold) {
    runCycles({ocrAnswer({"артур: мы уходим сегодня ночью"}, 65),
               ocrAnswer({"датч: у меня есть план, артур"}, 66)});
    ASSERT_EQ(host.queued.size(), 1u);
    EXPECT_EQ(host.queued[0].first, QStringLiteral("датч"));
    EXPECT_EQ(host.queued[0].second, QStringLiteral("у меня есть план, артур"));
    EXPECT_EQ(host.blocksContaining(QStringLiteral("NPC=датч")), 1);
    EXPECT_EQ(host.blocksContaining(QStringLiteral("Разрешение=1920x1080 (1920x1080)")), 1);
}

TEST_F(ScanLoopTest, DifferenceAndRingDecideWhatIsVoiced) {
    const auto a = ocrAnswer({"артур: мы уходим сегодня ночью"}, 90);
    const auto b = ocrAnswer({"датч: у меня есть план, артур"}, 90);
    const auto shortLine = ocrAnswer({"ok"}, 90);
    runCycles({a, a, b, a, shortLine, b});
    // a voiced; a again (no difference) ignored; b voiced; a repeats within
    // the ring; "ok" is too short but becomes the previous text, so b after
    // it is compared and found in the ring.
    ASSERT_EQ(host.queued.size(), 2u);
    EXPECT_EQ(host.blocksContaining(QStringLiteral("СОВПАДЕНИЕ ДИАЛОГА")), 2);
    EXPECT_EQ(host.blocksContaining(QStringLiteral("░░░░░░░░2░░░░░░░░")), 3);
}

TEST_F(ScanLoopTest, TwoSpeakersInOneFrameGiveTwoLines) {
    runCycles({ocrAnswer({"артур: куда ты собрался?", "джон: на охоту, как всегда"}, 80)});
    ASSERT_EQ(host.queued.size(), 2u);
    EXPECT_EQ(host.queued[0].first, QStringLiteral("артур"));
    EXPECT_EQ(host.queued[1].first, QStringLiteral("джон"));
    EXPECT_EQ(host.queued[1].second, QStringLiteral("на охоту, как всегда"));
}

TEST_F(ScanLoopTest, TwentyFirstVoicedLineOverwritesTheFirstSlot) {
    RunState run(20);
    for (int i = 0; i < 21; ++i)
        run.ringStore(QStringLiteral("строка %1").arg(i));
    EXPECT_EQ(run.ringMatches(QStringLiteral("строка 0")), 0);
    EXPECT_EQ(run.ring().at(0), QStringLiteral("строка 20"));
    EXPECT_EQ(run.ringMatches(QStringLiteral("строка 1")), 1);
    EXPECT_EQ(run.ringIndex(), 1);
}

TEST_F(ScanLoopTest, StopDuringOcrWaitFinishesTheCycle) {
    host.ocr = [](int) { return ocrAnswer({"артур: мы уходим сегодня ночью"}, 90); };
    host.duringOcr = [this](int) {
        host.clickStartStop();
        // The Stop path has run at once.
        EXPECT_EQ(state.scanState, kScanOff);
        EXPECT_EQ(host.cues.last(), QStringLiteral("RUS_Off.mp3"));
    };
    TsBtn_StartClick(ctx);
    EXPECT_EQ(host.ocrCalls, 1);
    EXPECT_EQ(host.queued.size(), 1u); // the interrupted cycle still queues its line
    EXPECT_EQ(host.stopAndClearCount, 2);
    EXPECT_EQ(host.caption, kStartCaption);
}

TEST_F(ScanLoopTest, SpeedLineShowsElapsedAndPacedTimes) {
    sys.chk_SkorostSrabativaniya = 1;
    sys.MaxSpeedProcess = 100;
    host.ocr = [](int) { return ocrAnswer({}, 0); };
    // Stop from the second cycle's preview, so the first cycle's timing is
    // not touched by the Stop path's own sleep.
    host.onPreview = [this](const cv::Mat&) {
        if (host.previews == 2) host.clickStartStop();
    };
    for (const auto& [ocrMs, expected] : {std::pair{250, "Сработал за 250     Замедлено до 250"},
                                          std::pair{30, "Сработал за 30     Замедлено до 100"}}) {
        host.logLines.clear();
        host.previews = 0;
        host.ocrDurationMs = ocrMs;
        TsBtn_StartClick(ctx);
        ASSERT_FALSE(host.logLines.isEmpty());
        EXPECT_EQ(host.logLines.first(), QString::fromUtf8(expected));
    }
}

TEST_F(ScanLoopTest, NoLayoutRowKeepsTheEmptyRectangleAndSkipsRecognition) {
    host.windowList.setWindows({{kRdr2, "RDR2.exe", 0, 0, 1000, 700}});
    host.onPreview = [this](const cv::Mat& image) {
        EXPECT_TRUE(image.empty());
        host.clickStartStop();
    };
    TsBtn_StartClick(ctx);
    EXPECT_EQ(state.rect, SubtitleRect{});
    EXPECT_EQ(host.previews, 1);
    EXPECT_EQ(host.ocrCalls, 0);
    EXPECT_TRUE(host.queued.empty());

    // Once a row has applied, a later size without a row keeps it.
    host.windowList.setWindows({{kRdr2, "RDR2.exe", 0, 0, 1920, 1080}});
    host.onPreview = [this](const cv::Mat&) { host.clickStartStop(); };
    TsBtn_StartClick(ctx);
    EXPECT_EQ(state.rect, (SubtitleRect{530, 800, 860, 154}));
    host.windowList.setWindows({{kRdr2, "RDR2.exe", 0, 0, 1000, 700}});
    TsBtn_StartClick(ctx);
    EXPECT_EQ(state.rect, (SubtitleRect{530, 800, 860, 154}));
}

} // namespace
} // namespace glx::scan::test
