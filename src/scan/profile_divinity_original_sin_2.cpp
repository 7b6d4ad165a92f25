// "Divinity - Original Sin 2": three pixels of the dialogue box's frame are
// tested before the capture. With the keyboard interface the box shows
// "Speaker - line"; with a gamepad the speaker has a strip of its own above
// the line, read only once the line passed the gate. The layout follows the
// aspect class of the client and the input device.
#include "capture/window_search.h"
#include "recognition/colour_filters.h"
#include "scan/cycle_runner.h"
#include "scan/divinity_layout.h"
#include "scan/profiles.h"
#include "scan/scan_host.h"
#include "text/cleanup.h"
#include "text/line_join.h"

#include <array>

namespace glx::scan {
namespace {

using divinity::RowKey;

struct Row {
    RowKey key;
    SubtitleRect capture;
    std::array<ProbePoint, 3> probes;
    SubtitleRect name; // gamepad rows only
};

const std::array kRows{
    Row{{"16:9", nullptr, false}, {475, 710, 1041, 106}, {{{367, 700}, {958, 700}, {1555, 700}}}, {}},
    Row{{"16:9", nullptr, true},
        {422, 584, 1123, 160},
        {{{298, 526}, {298, 1010}, {1610, 526}}},
        {422, 550, 560, 34}},
    Row{{"16:10", nullptr, false}, {421, 785, 1150, 131}, {{{300, 776}, {958, 776}, {1620, 776}}}, {}},
    Row{{"16:10", nullptr, true},
        {422, 642, 1128, 173},
        {{{298, 586}, {298, 1070}, {1610, 586}}},
        {422, 610, 564, 32}},
    Row{{"21:9", "2560x1080", false}, {795, 710, 1041, 106}, {{{687, 700}, {1278, 700}, {1875, 700}}}, {}},
    Row{{"21:9", "2560x1080", true},
        {744, 587, 1121, 158},
        {{{618, 526}, {618, 1010}, {1930, 526}}},
        {744, 550, 566, 37}},
    Row{{"21:9", "3440x1440", false}, {1074, 942, 1412, 152}, {{{930, 930}, {1720, 930}, {2480, 930}}}, {}},
    Row{{"21:9", "3440x1440", true},
        {1004, 790, 1500, 200},
        {{{838, 701}, {838, 1345}, {2593, 701}}},
        {1004, 736, 750, 40}},
};

// The box frame's colours at the three points, in table order.
constexpr std::array kGamepadColours{
    ProbeColour{{135, 155}, {80, 140}, {78, 125}},
    ProbeColour{{109, 129}, {81, 101}, {68, 88}},
    ProbeColour{{105, 136}, {75, 107}, {64, 100}},
};
constexpr std::array kKeyboardColours{
    ProbeColour{{14, 24}, {10, 20}, {9, 19}},
    ProbeColour{{25, 35}, {20, 30}, {18, 28}},
    ProbeColour{{18, 28}, {13, 23}, {12, 22}},
};

} // namespace

namespace divinity {

std::optional<OriginalSin2Layout> originalSin2Layout(int W, int H, bool gamepad) {
    const QString aspect = capture::aspectClass(W, H);
    const Row* row = findRow<Row>(kRows, aspect, QStringLiteral("%1x%2").arg(W).arg(H), gamepad);
    if (!row) {
        const auto derived = derivedRow<Row>(kRows, W, H, gamepad, &Row::capture);
        if (!derived) return std::nullopt;
        const auto& [from, t] = *derived;
        OriginalSin2Layout out;
        out.capture = t.apply(from->capture);
        for (size_t i = 0; i < out.probes.size(); ++i)
            out.probes[i] = t.apply(from->probes[i]);
        out.name = t.apply(from->name);
        out.derivedFrom = QStringLiteral("%1x%2").arg(t.from.width()).arg(t.from.height());
        return out;
    }
    const bool scale = row->key.exactSize == nullptr;
    OriginalSin2Layout out;
    out.capture = scaled(row->capture, scale, W);
    for (size_t i = 0; i < out.probes.size(); ++i)
        out.probes[i] = scaled(row->probes[i], scale, W);
    out.name = scaled(row->name, scale, W);
    return out;
}

} // namespace divinity

namespace {

constexpr int kGamepadThreshold = 65;
constexpr int kKeyboardThreshold = 50;
constexpr int kGate = 75;

// Layout values of the run: they keep their values while no row applies.
struct RunLayout {
    std::array<ProbePoint, 3> probes{};
    SubtitleRect name;
    bool gamepad = false;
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
    s.gamepad = host.gamepadMode();

    QString suffix;
    bool found = false;
    if (const auto row = divinity::originalSin2Layout(g.W, g.H, s.gamepad)) {
        found = true;
        ctx.state.rect = row->capture;
        s.probes = row->probes;
        s.name = row->name;
        if (s.gamepad) suffix = QStringLiteral(" геймпад");
        if (!row->derivedFrom.isEmpty()) reportDerivedSize(ctx, run, cycle.sizes, row->derivedFrom);
    } else {
        reportUnreadableSize(ctx, run, cycle.sizes, divinity::unreadableSizeLine(g.W, g.H));
    }
    cycle.label = divinity::label(aspect, cycle.sizes.window, suffix);
    cycle.startMs = host.nowMs();

    // A size without a layout, measured or derived, is not read.
    if (!found) return false;
    if (s.gamepad) return probesMatch(host.screen(), g.X, g.Y, s.probes, kGamepadColours);
    return probesMatch(host.screen(), g.X, g.Y, s.probes, kKeyboardColours);
}

void recogniseLineThenName(ScanContext& ctx, RunState& run, CycleInfo& cycle, const cv::Mat& capture,
                           cv::Mat& prepared) {
    ScanHost& host = ctx.host;
    const RunLayout& s = runLayout(run);
    ctx.state.speakerName.clear();
    prepared = capture.clone();
    recognition::greyThreshold(prepared, s.gamepad ? kGamepadThreshold : kKeyboardThreshold, 1);
    cycle.ocr = recogniseLine(ctx, run, prepared);
    pace(ctx, cycle.startMs);
    host.processEvents();
    host.showPreview(prepared);
    if (!s.gamepad) {
        cycle.parseMode = ParseMode::DivinityII; // "Speaker - line"
        return;
    }
    // The whole text is the line; the name strip is read only for a line
    // that passes the gate.
    cycle.parseMode = ParseMode::Whole;
    if (!passesGate(recognisedText(cycle.ocr.lines), cycle.ocr.confidenceText, kGate)) return;
    const capture::GameWindowGeometry& g = ctx.state.geometry;
    cv::Mat name = host.screen().capture(g.X + s.name.x, g.Y + s.name.y, s.name.w, s.name.h);
    recognition::greyThreshold(name, kGamepadThreshold, 1);
    // The strip holds the name alone, read as one line ("Ника" at 1366x768
    // was read as no text at all in a block): what is read around its
    // letters (a full stop from a speck at the edge) is not part of it.
    const recognition::OcrResult speaker = name.empty()
                                               ? recognition::OcrResult{}
                                               : recogniseOnce(ctx, run, name, recognition::TextLayout::Line);
    ctx.state.speakerName = text::nameFromStrip(text::joinUntilShort(speaker.lines));
}

Profile makeProfile() {
    Profile p;
    p.beforeCapture = &layoutAndPresence;
    p.recognition = &recogniseLineThenName;
    p.gate = kGate;
    p.parseMode = ParseMode::DivinityII;
    p.ringSize = 10;
    p.logVariant = LogVariant::ShortScreenLabel;
    return p;
}

} // namespace

const Profile& divinityOriginalSin2Profile() {
    static const Profile profile = makeProfile();
    return profile;
}

} // namespace glx::scan
