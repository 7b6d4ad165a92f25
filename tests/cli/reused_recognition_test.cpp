// An unchanged subtitle is recognised once: the scan loop reuses the answer
// for a byte-identical prepared image. Over a recording with repeats, changes
// and blank frames the reusing run must log, voice and repeat exactly as a
// run that asks the engine every cycle.
#include "capture/still/still_backend.h"
#include "cli/cli_fixture.h"
#include "cli/game_windows.h"
#include "cli/headless_host.h"
#include "frame_generator.h"
#include "support/program_folder.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace glx::cli::test {
namespace {

// The same host, but every cycle asks the engine.
class AlwaysAskingHost : public HeadlessHost {
public:
    using HeadlessHost::HeadlessHost;
    bool recognitionIsRepeatable() const override { return false; }
};

struct ReplayRun {
    QStringList log;
    std::vector<std::pair<QString, QString>> voiced;
    int reused = 0;
    int cycles = 0;
};

template <typename Host> ReplayRun replay(const std::vector<cv::Mat>& frames) {
    capture::StillScreen screen(frames);
    capture::StillWindowLister windows({stillGameWindow(kRdr2, WindowRect{0, 0, 1920, 1080})});
    HostOptions options;
    options.game = kRdr2;
    Host host(screen, windows, options);
    QString error;
    EXPECT_TRUE(host.open(&error)) << error.toStdString();
    host.settings().chk_SkorostSrabativaniya = 0; // elapsed times differ from run to run
    host.setCycleEndHook([&](int) {
        if (screen.currentFrame() + 1 >= screen.frameCount())
            host.endRun();
        else
            screen.advance();
    });
    host.clickStartStop();
    ReplayRun run;
    // Recognition times are measured, not recognised: they differ between runs.
    static const QRegularExpression kTimes(QStringLiteral("(Распознал=|Время=)[0-9.,]+"));
    for (QString entry : host.logEntries())
        run.log << entry.replace(kTimes, QStringLiteral("\\1…"));
    for (const VoicedLine& line : host.voicedLines())
        run.voiced.emplace_back(line.speaker, line.text);
    run.reused = host.state().recognitionsReused;
    run.cycles = host.cyclesRun();
    return run;
}

TEST(ReusedRecognition, SameLogVoicedLinesAndRepeatsAsAskingEveryCycle) {
    glx::test::ProgramFolder folder;
    auto frame = [](int index, const QString& speaker, const QString& line) {
        framegen::FrameRequest request{kRdr2, QSize(1920, 1080), index, std::nullopt, 1};
        if (!line.isEmpty()) request.dialogue = framegen::Dialogue{speaker, line};
        return framegen::toBgr(framegen::renderFrame(request));
    };
    // A stays three cycles (one still frame), then B, a blank screen, A again
    // (a repeat within the ring), B on a moving scene (new images, same text).
    const cv::Mat a = frame(1, QStringLiteral("Артур"), QStringLiteral("Нам нужно уехать до рассвета."));
    const cv::Mat b =
        frame(2, QStringLiteral("Датч"), QStringLiteral("У меня есть план, и на этот раз он сработает."));
    const std::vector<cv::Mat> frames = {
        a,
        a,
        a,
        b,
        frame(3, {}, {}),
        a,
        frame(4, QStringLiteral("Датч"), QStringLiteral("У меня есть план, и на этот раз он сработает.")),
        b};
    const ReplayRun asking = replay<AlwaysAskingHost>(frames);
    const ReplayRun reusing = replay<HeadlessHost>(frames);

    EXPECT_EQ(asking.cycles, static_cast<int>(frames.size()));
    EXPECT_EQ(reusing.cycles, asking.cycles);
    EXPECT_EQ(asking.reused, 0);
    // Frames 2, 3 (a again), 6 (a after the blank) and 8 (b) are identical inputs.
    EXPECT_GE(reusing.reused, 4);
    EXPECT_EQ(reusing.log, asking.log);
    EXPECT_EQ(reusing.voiced, asking.voiced);
    ASSERT_EQ(asking.voiced.size(), 2u);
    // A after the blank and B on the moving scene are repeats of the ring.
    EXPECT_EQ(asking.log.filter(QStringLiteral("СОВПАДЕНИЕ ДИАЛОГА")).size(), 2);
}

} // namespace
} // namespace glx::cli::test
