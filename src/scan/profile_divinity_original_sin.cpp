// "Divinity - Original Sin": the dialogue box is tested by three pixels
// before anything is captured; the speaker's name and the line are two
// strips of the box, recognised one after the other. The layout follows the
// aspect class of the client and the input device; with a gamepad and two
// players the box alternates between the left and the right half of the
// screen from cycle to cycle.
#include "capture/window_search.h"
#include "recognition/box_filters.h"
#include "scan/cycle_runner.h"
#include "scan/divinity_layout.h"
#include "scan/profiles.h"
#include "scan/scan_host.h"
#include "text/cleanup.h"
#include "text/line_join.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <array>

namespace glx::scan {
namespace {

using divinity::RowKey;

struct Row {
    RowKey key;
    SubtitleRect line;
    SubtitleRect name;
    std::array<ProbePoint, 3> probes;
    // Keyboard rows: the name filter's line height, line count (never
    // scaled) and strip width.
    int lineHeight = 0;
    int lineCount = 0;
    int stripWidth = 0;
};

const std::array kRows{
    Row{{"16:9", nullptr, true},
        {682, 152, 654, 483},
        {682, 92, 654, 36},
        {{{682, 90}, {682, 630}, {682, 100}}}},
    Row{{"16:9", nullptr, false},
        {590, 724, 790, 216},
        {451, 723, 142, 108},
        {{{890, 700}, {1380, 700}, {369, 715}}},
        27,
        4,
        10},
    Row{{"16:10", nullptr, true},
        {654, 170, 717, 535},
        {654, 100, 717, 40},
        {{{654, 100}, {654, 690}, {654, 1005}}}},
    Row{{"16:10", nullptr, false},
        {550, 803, 880, 245},
        {395, 803, 157, 124},
        {{{920, 780}, {1420, 780}, {304, 794}}},
        31,
        4,
        10},
    Row{{"21:9", "2560x1080", true},
        {1005, 155, 650, 480},
        {1005, 90, 650, 39},
        {{{1005, 90}, {1005, 630}, {1005, 1000}}}},
    // The "16:9" keyboard row moved 320 pixels to the right.
    Row{{"21:9", "2560x1080", false},
        {910, 724, 790, 216},
        {771, 723, 142, 108},
        {{{1210, 700}, {1700, 700}, {689, 715}}},
        27,
        4,
        10},
    Row{{"21:9", "3440x1440", true},
        {1352, 204, 863, 644},
        {1352, 124, 863, 46},
        {{{1352, 124}, {1352, 840}, {1352, 1330}}}},
    Row{{"21:9", "3440x1440", false},
        {1235, 964, 1025, 336},
        {1040, 964, 188, 140},
        {{{2260, 930}, {1680, 930}, {932, 953}}},
        35,
        4,
        12},
};

// Two players share the screen with a gamepad: the box of the "16:9"
// gamepad row sits at one of these x (for a client 1920 wide), left first.
constexpr int kLeftPlayerX = 202;
constexpr int kRightPlayerX = 1161;

constexpr ProbeColour kBoxDark{{0, 51}, {0, 51}, {0, 51}};
constexpr std::array kGamepadColours{kBoxDark};
constexpr ProbeColour kKeyboardDark{{0, 25}, {0, 25}, {0, 25}};
constexpr ProbeColour kKeyboardFrame{{184, 224}, {152, 188}, {83, 113}};
constexpr std::array kKeyboardColours{kKeyboardDark, kKeyboardDark, kKeyboardFrame};

enum class Player { None, Left, Right };

} // namespace

namespace divinity {

std::optional<OriginalSinLayout> originalSinLayout(int W, int H, bool gamepad) {
    const QString aspect = capture::aspectClass(W, H);
    const Row* row = findRow<Row>(kRows, aspect, QStringLiteral("%1x%2").arg(W).arg(H), gamepad);
    if (!row) {
        const auto derived = derivedRow<Row>(kRows, W, H, gamepad, &Row::line);
        if (!derived) return std::nullopt;
        const auto& [from, t] = *derived;
        OriginalSinLayout out;
        out.line = t.apply(from->line);
        out.name = t.apply(from->name);
        for (size_t i = 0; i < out.probes.size(); ++i)
            out.probes[i] = t.apply(from->probes[i]);
        out.lineHeight = t.length(from->lineHeight);
        out.lineCount = from->lineCount;
        out.stripWidth = t.length(from->stripWidth);
        out.derivedFrom = QStringLiteral("%1x%2").arg(t.from.width()).arg(t.from.height());
        return out;
    }
    const bool scale = row->key.exactSize == nullptr;
    OriginalSinLayout out;
    out.line = scaled(row->line, scale, W);
    out.name = scaled(row->name, scale, W);
    for (size_t i = 0; i < out.probes.size(); ++i)
        out.probes[i] = scaled(row->probes[i], scale, W);
    out.lineHeight = scale ? scaleFrom1920(row->lineHeight, W) : row->lineHeight;
    out.lineCount = row->lineCount;
    out.stripWidth = scale ? scaleFrom1920(row->stripWidth, W) : row->stripWidth;
    return out;
}

int originalSinPlayerX(int player, int W) {
    return scaleFrom1920(player == 0 ? kLeftPlayerX : kRightPlayerX, W);
}

} // namespace divinity

namespace {

// Layout values of the run: they keep their values while no row applies.
struct RunLayout {
    SubtitleRect name;
    std::array<ProbePoint, 3> probes{};
    int lineHeight = 0;
    int lineCount = 0;
    int stripWidth = 0;
    bool gamepad = false;
    Player player = Player::None;
};

RunLayout& runLayout(RunState& run) {
    if (!run.profileState.has_value()) run.profileState = RunLayout{};
    return *std::any_cast<RunLayout>(&run.profileState);
}

bool layoutAndPresence(ScanContext& ctx, RunState& run, CycleInfo& cycle) {
    ScanHost& host = ctx.host;
    RunLayout& s = runLayout(run);
    const capture::GameWindowGeometry& g = ctx.state.geometry;
    const QString aspect = capture::aspectClass(g.W, g.H);
    ctx.state.aspectClass = aspect;
    const bool gamepad = host.gamepadMode();
    const bool twoPlayers = gamepad && host.twoPlayersMode();
    s.gamepad = gamepad;

    QString suffix;
    bool found = false;
    if (const auto row = divinity::originalSinLayout(g.W, g.H, gamepad)) {
        found = true;
        ctx.state.rect = row->line;
        s.name = row->name;
        s.probes = row->probes;
        s.lineHeight = row->lineHeight;
        s.lineCount = row->lineCount;
        s.stripWidth = row->stripWidth;
        if (gamepad && twoPlayers && aspect == QLatin1String("16:9")) {
            s.player = s.player == Player::Left ? Player::Right : Player::Left;
            const int x = divinity::originalSinPlayerX(s.player == Player::Left ? 0 : 1, g.W);
            ctx.state.rect.x = x;
            s.name.x = x;
            for (ProbePoint& p : s.probes)
                p.x = x;
            suffix = QStringLiteral(" геймпад 1");
        } else if (gamepad) {
            suffix = QStringLiteral(" геймпад");
        }
        if (!row->derivedFrom.isEmpty()) reportDerivedSize(ctx, run, cycle.sizes, row->derivedFrom);
    } else {
        reportUnreadableSize(ctx, run, cycle.sizes, divinity::unreadableSizeLine(g.W, g.H));
    }
    cycle.label = divinity::label(aspect, cycle.sizes.window, suffix);
    cycle.startMs = host.nowMs();

    // A size without a layout, measured or derived, is not read.
    if (!found) return false;
    if (gamepad) return probesMatch(host.screen(), g.X, g.Y, s.probes, kGamepadColours);
    return probesMatch(host.screen(), g.X, g.Y, s.probes, kKeyboardColours);
}

// The name strip first (its own capture, filter and OCR call; the cycle is
// paced after it), then the line strip the runner captured.
void recogniseNameThenLine(ScanContext& ctx, RunState& run, CycleInfo& cycle, const cv::Mat& lineStrip,
                           cv::Mat& prepared) {
    ScanHost& host = ctx.host;
    const RunLayout& s = runLayout(run);
    const capture::GameWindowGeometry& g = ctx.state.geometry;
    ctx.state.speakerName.clear();
    cv::Mat name = host.screen().capture(g.X + s.name.x, g.Y + s.name.y, s.name.w, s.name.h);
    if (s.gamepad) {
        recognition::divinityNameFilterGamepad(name);
    } else {
        recognition::divinityNameFilterKeyboard(name, s.lineHeight, s.lineCount, s.stripWidth);
        // The strip starts at the capitals' top row and ends at a line's
        // height: the engine misreads letters that touch the image's edge
        // ("5рок" for "Брок", "пииба" for "Ника").
        if (!name.empty()) {
            const int margin = std::max(4, s.lineHeight / 3);
            cv::copyMakeBorder(name, name, margin, margin, margin, margin, cv::BORDER_CONSTANT,
                               cv::Scalar::all(255));
        }
    }
    const recognition::OcrResult speaker =
        name.empty() ? recognition::OcrResult{} : recogniseOnce(ctx, run, name);
    pace(ctx, cycle.startMs);
    host.processEvents();
    ctx.state.speakerName = text::nameFromStrip(text::joinUntilShort(speaker.lines));

    prepared = lineStrip.clone();
    recognition::divinityLineFilter(prepared);
    host.showPreview(prepared);
    host.processEvents();
    cycle.ocr = recogniseLine(ctx, run, prepared);
}

Profile makeProfile() {
    Profile p;
    p.beforeCapture = &layoutAndPresence;
    p.recognition = &recogniseNameThenLine;
    p.gate = 75;
    p.parseMode = ParseMode::Divinity;
    p.ringSize = 10;
    p.logVariant = LogVariant::ShortScreenLabel;
    p.debugFiles = {{"\\log\\SIN_%1.bmp", DebugWhen::EveryCycle, DebugImage::Capture}};
    return p;
}

} // namespace

const Profile& divinityOriginalSinProfile() {
    static const Profile profile = makeProfile();
    return profile;
}

} // namespace glx::scan
