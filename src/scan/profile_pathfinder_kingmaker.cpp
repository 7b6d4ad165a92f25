// "Pathfinder - Kingmaker": the dialogue panel's two upper corners are
// tested before the capture; the layout follows the client's aspect ratio.
// The game's recognition is weak on its ornate font, so the gate is low (7).
#include "capture/scale.h"
#include "recognition/colour_filters.h"
#include "recognition/image_scale.h"
#include "recognition/small_text.h"
#include "scan/cycle_runner.h"
#include "scan/cycle_steps.h"
#include "scan/presence_probes.h"
#include "scan/profiles.h"
#include "scan/scan_host.h"

#include <array>

namespace glx::scan {
namespace {

using capture::clientHeightScale;
using capture::clientWidthScale;

// Rows by the aspect ratio r = W / H (open intervals), in this order. The
// 1942x1136 client (a window with its frame) keeps the 1920x1080 numbers
// and moves its origin by (12, 46), folded into the area here.
std::optional<LayoutValues> layoutByAspectRatio(const LayoutInput& in) {
    const int W = in.W;
    const int H = in.H;
    if (H <= 0) return std::nullopt;
    const double r = static_cast<double>(W) / H;
    SubtitleRect rect;
    if (r > 1.73 && r < 1.83) {
        rect = {clientWidthScale(464, 1920, W), clientHeightScale(762, 1080, H),
                clientWidthScale(985, 1920, W), clientHeightScale(168, 1080, H)};
    } else if (W == 1942 && H == 1136) {
        rect = {464 + 12, 762 + 46, 985, 168};
    } else if (r > 1.55 && r < 1.65) {
        rect = {clientWidthScale(464, 1920, W), clientHeightScale(882, 1200, H),
                clientWidthScale(985, 1920, W), clientHeightScale(168, 1200, H)};
    } else if (r > 2.34 && r < 2.44) {
        rect = {clientWidthScale(1057, 3440, W), clientHeightScale(1017, 1440, H),
                clientWidthScale(1316, 3440, W), clientHeightScale(226, 1440, H)};
    } else {
        return std::nullopt;
    }
    return LayoutValues{rect, 0};
}

// The panel's frame colour at its top-left and top-right corners.
constexpr std::array kFrameColour{ProbeColour{{164, 184}, {145, 165}, {110, 130}}};

bool panelPresent(ScanContext& ctx, RunState& run, CycleInfo& cycle) {
    ScanHost& host = ctx.host;
    const capture::GameWindowGeometry& g = ctx.state.geometry;
    cycle.label = QStringLiteral("game ") + cycle.sizes.window;
    if (host.saveDebugImages())
        saveDebugImage(QStringLiteral("\\log\\PKM_%1.bmp").arg(run.cycleCounter),
                       host.screen().capture(g.X, g.Y, g.W, g.H));
    const SubtitleRect& r = ctx.state.rect;
    const std::array<ProbePoint, 2> corners{ProbePoint{r.x, r.y}, ProbePoint{r.x + r.w, r.y}};
    return probesMatch(host.screen(), g.X, g.Y, corners, kFrameColour);
}

void prepare(std::span<const cv::Mat>, cv::Mat& image, const PrepareInput& input) {
    // Below 1080 rows the threshold breaks the small letters; their grey,
    // doubled bilinearly, reads right more often (128 against 110 of 144
    // subtitles of the fidelity report at 1280x720, 1280x800 and 1366x768;
    // cubic 117, 1.5x 110, 2.5x 108; 47 against 45 of 48 at 1680x1050), and
    // the engine reads it faster (about 55 ms against 80). Inverted to light
    // on dark, it took 140 ms: the engine reads such a strip twice.
    if (input.H < 1080) {
        recognition::greyEnlarged(image);
        return;
    }
    recognition::greyThreshold(image, 121, 2);
    if (input.W < 1981 || input.H <= 1140)
        recognition::scaleImage(image, recognition::StretchMode::Halftone, 2.0);
}

Profile makeProfile() {
    Profile p;
    p.computedLayout = &layoutByAspectRatio;
    p.beforeCapture = &panelPresent;
    p.prepare = &prepare;
    p.gate = 7;
    p.parseMode = ParseMode::Pathfinder;
    p.removeSquareBrackets = true;
    p.ringSize = 10;
    p.logVariant = LogVariant::ScreenLabelLanguageText;
    return p;
}

} // namespace

const Profile& pathfinderKingmakerProfile() {
    static const Profile profile = makeProfile();
    return profile;
}

} // namespace glx::scan
