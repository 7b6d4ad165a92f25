// "Red Dead Redemption 2": one centred subtitle strip per window size, a
// black-screen probe that only logs, the glyph-repairing preparer, and up to
// two speakers per frame.
#include "capture/probes.h"
#include "recognition/rdr2_preparer.h"
#include "scan/cycle_runner.h"
#include "scan/cycle_steps.h"
#include "scan/profiles.h"
#include "scan/scan_host.h"

namespace glx::scan {
namespace {

constexpr int kBlackScreenPauseMs = 1000;

// Nine points that are all black while the game shows a black screen; the
// first that is not black ends the test. The last five are screen
// coordinates derived from the rectangle's size alone.
bool blackScreen(ScanContext& ctx) {
    const capture::GameWindowGeometry& g = ctx.state.geometry;
    const SubtitleRect& r = ctx.state.rect;
    const int points[9][2] = {
        {g.X + 50, g.Y + 50},         {g.X + r.w - 50, g.Y + 100},
        {g.X + 50, g.Y + r.y - 50},   {g.X + r.w - 50, g.Y + r.y - 50},
        {r.w / 2 - 50, r.h / 2 - 50}, {r.w / 2 + 50, r.h / 2 - 50},
        {r.w / 2 - 50, r.h / 2 + 50}, {r.w / 2 + 50, r.h / 2 + 50},
        {r.w / 2, r.h / 2},
    };
    const QString black = QStringLiteral("0-10");
    for (const auto& p : points)
        if (capture::pixelProbe(ctx.host.screen(), p[0], p[1], black, black, black) != 1) return false;
    return true;
}

// The probe only logs and pauses; the cycle always goes on.
bool blackScreenProbe(ScanContext& ctx, RunState& run, CycleInfo&) {
    if (blackScreen(ctx)) {
        ctx.host.log(QStringLiteral("%1 Полностью чёрный экран").arg(run.cycleCounter));
        ctx.host.processEvents();
        ctx.host.sleepMs(kBlackScreenPauseMs);
    }
    return true;
}

void prepare(std::span<const cv::Mat>, cv::Mat& image, const PrepareInput& input) {
    recognition::prepareRdr2(image, input.windowSizeText, input.rescaled);
}

Profile makeProfile() {
    Profile p;
    // Every area is centred horizontally, to within a pixel.
    p.layout = {
        {"1280x720", {356, 533, 568, 140}},     {"1280x1024", {241, 767, 797, 185}},
        {"1440x900", {358, 660, 725, 170}},     {"1600x900", {449, 643, 702, 200}},
        {"1680x1050", {420, 743, 840, 220}},    {"1920x1080", {530, 800, 860, 154}},
        {"2560x1080", {830, 800, 900, 200}},    {"2560x1440", {660, 1060, 1240, 260}},
        {"3440x1440", {1100, 1040, 1240, 280}}, {"3840x1600", {1260, 1140, 1320, 340}},
        {"3840x2160", {1052, 1560, 1736, 440}}, {"5120x1440", {1940, 1040, 1240, 280}},
    };
    p.beforeCapture = &blackScreenProbe;
    p.prepare = &prepare;
    p.gate = 65;
    p.semicolonToColon = true;
    p.parseMode = ParseMode::Pairs;
    p.ringSize = 20;
    p.logVariant = LogVariant::WindowAndScreen;
    p.debugFiles = {{"\\log\\RDR2_%1_b.bmp", DebugWhen::VoicedLine, DebugImage::Prepared}};
    return p;
}

} // namespace

const Profile& redDeadRedemption2Profile() {
    static const Profile profile = makeProfile();
    return profile;
}

} // namespace glx::scan
