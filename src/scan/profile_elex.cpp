// "Elex": the speaker's name in cyan on a strip of its own above the line,
// the line in light letters with dark outlines. One capture gives both; the
// name and the line are recognised one after the other. Without a name the
// speaker is the hero, Jax. Lines are never rung: a line differing enough
// from the last voiced one is voiced.
#include "recognition/band_crop.h"
#include "recognition/colour_filters.h"
#include "recognition/image_scale.h"
#include "recognition/outline_fill.h"
#include "recognition/outlined_letters.h"
#include "recognition/small_text.h"
#include "scan/cycle_runner.h"
#include "scan/cycle_steps.h"
#include "scan/profiles.h"
#include "scan/scan_host.h"
#include "text/cleanup.h"
#include "text/line_join.h"

#include <opencv2/core.hpp>

namespace glx::scan {
namespace {

constexpr int kCaptureWidth = 500;
constexpr int kNameRows = 34;
constexpr int kLineTop = 37; // 3 rows below the name strip
constexpr int kLineRows = 147;
// A letter of the line at the measured sizes is at most about 30 rows high;
// a full stop can shrink to two pixels in a window drawn smaller.
constexpr int kMaxLetterRows = 40;
constexpr int kMinLetterPixels = 2;
// A capture resampled to the measured scale dims its thin strokes and shrinks
// a full stop to a pixel or two: the bar of "ы", the top of "т" and "п" fall
// below the light limit, and the line ends in a letter. Measured on the
// fidelity report's 160 Elex subtitles: the higher light limit reads 3 more
// right, single pixels 2 more. At the measured sizes the higher limit thickens
// the letters of other fonts ("узниц" for "Кузнец" at 2560x1080).
constexpr int kResampledLightBelow = 150;
constexpr int kResampledMinLetterPixels = 1;

const QString kHero = QStringLiteral("джакс");
// The game's interface state the voicing works in. The game's menus and
// gameplay screens could be told apart by a few pixels, but every state
// voices the same way, so the state is fixed.
const QString kInterfaceState = QStringLiteral("audio");

// The rows; every capture is 500 wide. A client 1080..1180 high counts as
// 1080 for the label.
const QVector<LayoutRow> kRows = {
    LayoutRow{nullptr, {695, 100, kCaptureWidth, 184}, WidthRule::Given, 0, {1920, 1920, 1080, 1180}},
    LayoutRow{nullptr, {695, 100, kCaptureWidth, 224}, WidthRule::Given, 0, {1920, 1920, 1200, 1200}},
    LayoutRow{nullptr, {1015, 100, kCaptureWidth, 184}, WidthRule::Given, 0, {2560, 2560, 1080, 1080}},
};

// L is "[aspect class] WxH" as the runner forms it, or the row's own size.
bool rowLabel(ScanContext& ctx, RunState&, CycleInfo& cycle) {
    const capture::GameWindowGeometry& g = ctx.state.geometry;
    for (const LayoutRow& row : kRows) {
        if (row.applies(cycle.sizes.window, g.W, g.H)) {
            cycle.label = QStringLiteral("%1x%2").arg(row.range.minW).arg(row.range.minH);
            break;
        }
    }
    return true;
}

void debugImage(ScanHost& host, int cycle, int part, const cv::Mat& image) {
    if (host.saveDebugImages())
        saveDebugImage(QStringLiteral("\\log\\Elex_%1_%2.bmp").arg(cycle).arg(part), image);
}

// The name strip. A derived size's capture is read as taken: its small cyan
// letters, averaged down to the measured scale, blend with the scene out of
// the name's colour range; enlarged by whole pixels, they get uneven strokes.
cv::Mat nameStrip(const cv::Mat& capture, const cv::Mat& asCaptured) {
    if (!asCaptured.empty() && asCaptured.rows != capture.rows) {
        const int rows =
            std::min(asCaptured.rows, (kNameRows * asCaptured.rows + capture.rows / 2) / capture.rows);
        return asCaptured.rowRange(0, rows).clone();
    }
    return capture.rowRange(0, kNameRows).clone();
}

void recogniseNameThenLine(ScanContext& ctx, RunState& run, CycleInfo& cycle, const cv::Mat& capture,
                           cv::Mat& prepared) {
    ScanHost& host = ctx.host;
    cycle.ocr = {};
    host.showPreview(capture);
    if (capture.rows <= kLineTop) return; // no row has applied yet
    cv::Mat name = nameStrip(capture, cycle.asCaptured);
    // The line part always has 147 rows: taller clients squeeze theirs
    // (area averaging: it keeps thin letters whole, where dropping rows cuts them).
    // A derived size reads the line from its outlined letters alone: the
    // squeezed part is then made for the debug image only.
    cv::Mat line;
    if (!run.layoutSource || host.saveDebugImages())
        line = recognition::stretchTo(capture.rowRange(kLineTop, capture.rows), capture.cols, kLineRows,
                                      recognition::StretchMode::Halftone);
    debugImage(host, run.cycleCounter, 1, capture);
    debugImage(host, run.cycleCounter, 2, name);
    debugImage(host, run.cycleCounter, 3, line);

    recognition::colourRangeFilter(name, recognition::ColourRanges{{0, 70}, {190, 235}, {190, 235}}, 1);
    // A smaller window's name is a few pixels high: enlarged smoothly once
    // it is black on white, it reads whole ("Сигрид", not "сигриц"): 3 more
    // of the fidelity report's Elex subtitles right.
    if (run.layoutSource) recognition::enlargeSmallText(name);
    host.processEvents();
    const recognition::OcrResult speaker = recogniseOnce(ctx, run, name);
    ctx.state.speakerName = text::elexNameCleanup(recognisedText(speaker.lines)).trimmed();
    if (ctx.state.speakerName.isEmpty()) ctx.state.speakerName = kHero;

    // The outline fill's darkness profiles fit the letters of the measured
    // sizes only; a derived size, resampled to them, keeps the letters'
    // shapes but not their pixel profiles, and is read from the outlined
    // letters alone. At a measured size both are read and the surer reading
    // wins: the fill loses letters of fonts other than the game's own, the
    // letters read such fonts whole (87 against 59 of 96 subtitles over the
    // three measured sizes, the game's own style read right either way).
    // The letters are found in the line part as captured: squeezed, they
    // lose the gaps inside them (27 against 20 of 32 subtitles at 1920x1200).
    cv::Mat letters = capture.rowRange(kLineTop, capture.rows).clone();
    const bool resampled = run.layoutSource.has_value();
    recognition::outlinedLetters(letters, kMaxLetterRows,
                                 resampled ? kResampledMinLetterPixels : kMinLetterPixels,
                                 resampled ? kResampledLightBelow : recognition::kLetterLightBelow);
    // The gap that ends the text is as tall as the squeezed part's, in the
    // rows of the part as captured.
    recognition::bandCrop(letters, 6, 16, 4,
                          (recognition::kBandGapRows * letters.rows + kLineRows / 2) / kLineRows);
    host.processEvents();
    if (run.layoutSource) {
        prepared = letters;
        cycle.ocr = recogniseLine(ctx, run, prepared);
    } else {
        recognition::outlineFill(line);
        recognition::bandCrop(line, 6, 16, 4);
        prepared = line;
        cycle.ocr = recogniseLine(ctx, run, prepared);
        // A strip without a letter needs no second reading.
        if (!letters.empty() && cv::countNonZero(letters.reshape(1) < 128) > 0) {
            recognition::OcrResult second = recogniseLine(ctx, run, letters);
            if (second.confidence > cycle.ocr.confidence) {
                cycle.ocr = std::move(second);
                prepared = letters;
            }
        }
    }
    debugImage(host, run.cycleCounter, 4, prepared);
    pace(ctx, cycle.startMs);
    host.processEvents();

    cycle.leadLines = QStringLiteral(">>>") + recognisedText(cycle.ocr.lines) + QStringLiteral("Интерфейс=") +
                      kInterfaceState + QStringLiteral("\r\n");
    // The lines longer than 2 characters, joined by blanks, are the line.
    cycle.ocr.lines = text::lineJoin(cycle.ocr.lines);
    host.setInterfaceLabel(QStringLiteral("Геймплей: ") + kInterfaceState);
}

Profile makeProfile() {
    Profile p;
    p.layout = kRows;
    // Shrinking by whole pixels drops the thin strokes of the outlined
    // letters: 28 of 48 subtitles at 2560x1440, 2560x1600 and 3840x2160
    // read right that way, 36 averaged.
    p.shrink = Shrink::Averaged;
    // Enlarged by whole pixels, the rims of small letters get steps that
    // the rim search cuts into wrong shapes ("тебх", "аорога"): at 1280x720,
    // 1280x800, 1366x768 and 1680x1050, 175 of 192 subtitles read right
    // enlarged smoothly (cubic), 166 linearly, 152 by whole pixels.
    p.enlarge = Enlarge::Smooth;
    p.label = LabelKind::AspectAndWindow;
    p.beforeCapture = &rowLabel;
    p.recognition = &recogniseNameThenLine;
    p.gate = 65;
    p.parseMode = ParseMode::Whole;
    p.ringSize = 0;
    p.lineLongerThan = 3;
    p.previousOnlyWhenVoiced = true;
    p.logVariant = LogVariant::ScreenLabel;
    return p;
}

} // namespace

const Profile& elexProfile() {
    static const Profile profile = makeProfile();
    return profile;
}

} // namespace glx::scan
