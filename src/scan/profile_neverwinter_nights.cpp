// "Neverwinter Nights Enhanced Edition": the dialogue area has no fixed
// place. Its size follows the game's interface scale c = 1..4, found from
// two light pixels of the area's top edge whose distance grows with c; every
// size of the area is then a multiple of c.
#include "recognition/image_scale.h"
#include "recognition/nwn_filters.h"
#include "recognition/ocr.h"
#include "recognition/small_text.h"
#include "scan/cycle_runner.h"
#include "scan/cycle_steps.h"
#include "scan/presence_probes.h"
#include "scan/profiles.h"
#include "scan/scan_host.h"
#include "text/spelling.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <vector>

namespace glx::scan {
namespace {

constexpr int kMaxScale = 4;
constexpr int kPasses = 3;
constexpr int kProbeRow = 50;
// The pair of scale c sits at x = c * 5 and c * 354 from the origin.
constexpr int kLeftStep = 5;
constexpr int kRightStep = 354;
constexpr std::array kLight{ProbeColour{{150, 255}, {150, 255}, {150, 255}}};

// Per unit of scale: the area's offset and size, the portrait corner that
// is painted over, and the block size of the blob erasure.
constexpr int kAreaX = 11;
constexpr int kAreaY = 14;
constexpr int kAreaW = 338;
constexpr int kAreaH = 238;
constexpr int kCornerW = 98;
constexpr int kCornerH = 63;
constexpr int kBlock = 14;

// The scale found in the cycle; 0: no dialogue area.
struct RunScale {
    int c = 0;
};

RunScale& runScale(RunState& run) {
    if (!run.profileState.has_value()) run.profileState = RunScale{};
    return *std::any_cast<RunScale>(&run.profileState);
}

// Where the game's client area really starts on this screen size: the window
// search's origin is off by the frame the game draws itself.
void correctForScreen(int& Y, const capture::ScreenSize& screen, int startDpi) {
    if (screen.width == 1280 && screen.height == 720) {
        Y -= 34;
    } else if (screen.width == 1280 && screen.height == 800) {
        Y -= 11;
    } else if (screen.width > 1280 && screen.height > 800) {
        if (startDpi == 96)
            Y -= 11;
        else if (startDpi == 120)
            Y -= 5;
    }
}

// Whether the area's top edge of scale k is light at seven points evenly
// between its two probes.
bool edgeLightAlong(capture::ScreenSource& screen, int X, int Y, int k) {
    constexpr int kPoints = 8;
    for (int j = 1; j < kPoints; ++j) {
        const int x = k * kLeftStep + j * k * (kRightStep - kLeftStep) / kPoints;
        const std::array<ProbePoint, 1> point{ProbePoint{x, kProbeRow}};
        if (!probesMatch(screen, X, Y, point, kLight)) return false;
    }
    return true;
}

// Whether most of the dialogue area of scale k is dark, as the game's panel
// behind the text is: one capture of the area, sampled on a grid of 16 by 8
// points (a pixel at a time would ask the X server 128 times).
bool areaMostlyDark(capture::ScreenSource& screen, int X, int Y, int k) {
    constexpr int kColumns = 16;
    constexpr int kRows = 8;
    constexpr int kDarkest = 70; // every channel at most
    const cv::Mat area = screen.capture(X + k * kAreaX, Y + k * kAreaY, k * kAreaW, k * kAreaH);
    if (area.empty() || area.type() != CV_8UC3) return false;
    int dark = 0;
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const auto& p = area.at<cv::Vec3b>((2 * row + 1) * area.rows / (2 * kRows),
                                               (2 * column + 1) * area.cols / (2 * kColumns));
            if (p[0] <= kDarkest && p[1] <= kDarkest && p[2] <= kDarkest) ++dark;
        }
    }
    return 2 * dark > kColumns * kRows;
}

bool detectScale(ScanContext& ctx, RunState& run, CycleInfo& cycle) {
    ScanHost& host = ctx.host;
    const capture::GameWindowGeometry& g = ctx.state.geometry;
    const capture::ScreenSize screen = host.screen().screenSize();
    int X = g.X;
    int Y = g.Y;
    correctForScreen(Y, screen, ctx.sys.DPI_in_start);

    // Three passes over the origins a windowed or full-screen game may use;
    // a later match overrides an earlier one.
    std::vector<int> passMatches; // the scales matched in the last pass that matched any
    int matchX = X;
    int matchY = Y;
    for (int pass = 1; pass <= kPasses; ++pass) {
        if (pass == 2 && g.W >= screen.width) Y += 34;
        if (pass == 3 && g.W < screen.width) {
            X += 11;
            Y += 45;
        }
        std::vector<int> matches;
        for (int k = 1; k <= kMaxScale; ++k) {
            const std::array<ProbePoint, 2> pair{ProbePoint{k * kLeftStep, kProbeRow},
                                                 ProbePoint{k * kRightStep, kProbeRow}};
            if (probesMatch(host.screen(), X, Y, pair, kLight)) matches.push_back(k);
        }
        if (!matches.empty()) {
            passMatches = std::move(matches);
            matchX = X;
            matchY = Y;
        }
        host.processEvents();
    }
    int c = passMatches.empty() ? 0 : passMatches.back();
    // Two scales can match when the scene behind the game's area is light
    // where a larger scale's right probe lies (its left one falls on the
    // smaller scale's edge): the scale whose edge is light all along is the
    // area's, else the largest of those whose area is dark; when that does
    // not settle it, the last match stands.
    if (passMatches.size() > 1) {
        std::vector<int> whole;
        for (const int k : passMatches)
            if (edgeLightAlong(host.screen(), matchX, matchY, k)) whole.push_back(k);
        if (whole.size() == 1) {
            c = whole.front();
        } else if (whole.size() > 1) {
            // A light scene along the larger edge too: the largest scale
            // whose area is the game's dark panel (a larger false one takes
            // in the scene beside it).
            for (auto k = whole.rbegin(); k != whole.rend(); ++k) {
                if (areaMostlyDark(host.screen(), matchX, matchY, *k)) {
                    c = *k;
                    break;
                }
            }
        }
    }
    runScale(run).c = c;
    if (c == 0) return false;

    cycle.startMs = host.nowMs();
    ctx.state.rect = {X - g.X + kAreaX * c, Y - g.Y + kAreaY * c, kAreaW * c, kAreaH * c};
    cycle.label = cycle.sizes.window + QStringLiteral(" x") + QString::number(c);
    host.processEvents();
    return true;
}

// The area made ready for the engine: the portrait painted over, the
// panel's frame and blobs erased, the letters brought to the size the
// engine reads (scale 1 enlarged by `smallScale`) and their strokes mended.
cv::Mat prepareArea(const cv::Mat& capture, int c, double smallScale) {
    cv::Mat prepared = capture.clone();
    if (prepared.empty()) return prepared;
    // The speaker's portrait in the top-left corner.
    const cv::Rect corner =
        cv::Rect(0, 0, kCornerW * c, kCornerH * c) & cv::Rect(0, 0, prepared.cols, prepared.rows);
    prepared(corner).setTo(cv::Scalar(0, 0, 0));
    recognition::boxAndBlobFilter(prepared, kBlock * c);
    if (c == 1)
        recognition::scaleImage(prepared, recognition::StretchMode::Halftone, smallScale);
    else if (c == 3)
        recognition::scaleImage(prepared, recognition::StretchMode::Halftone, 0.67);
    else if (c == 4)
        recognition::scaleImage(prepared, recognition::StretchMode::Halftone, 0.5);
    recognition::strokeRepair(prepared);
    return prepared;
}

// Scale 1 letters are 5 to 7 pixels high. Doubled, most lines are read; a
// line the engine reads below the gate there is read again tripled, and the
// second reading stands when it passes (on the fidelity report's scale 1 rows, 9
// more of 144 subtitles, none lost; tripled alone reads fewer).
constexpr double kSmallScale = 2.0;
constexpr double kSmallScaleAgain = 3.0;

constexpr int kGate = 75;

bool passes(const recognition::OcrResult& ocr) {
    return passesGate(recognisedText(ocr.lines), ocr.confidenceText, kGate);
}

bool isLatin(QChar c) {
    return c.isLetter() && c.script() == QChar::Script_Latin;
}

// The rows of the area's first text line (the speaker's name) with a margin
// of white above and below; empty when the area has no text line.
cv::Mat firstTextLine(const cv::Mat& prepared) {
    const cv::Mat grey = recognition::toGreyMask(prepared);
    const std::vector<cv::Range> lines = recognition::textLineRanges(grey);
    if (lines.empty()) return {};
    const int margin = lines.front().size();
    cv::Mat line;
    cv::copyMakeBorder(grey.rowRange(lines.front()), line, margin, margin, 0, 0, cv::BORDER_CONSTANT,
                       cv::Scalar(255));
    return line;
}

// The area's first line read in Russian alone, when that gives one line of
// Cyrillic letters; else empty.
QString nameReadInRussian(ScanContext& ctx, RunState& run, const cv::Mat& prepared) {
    const cv::Mat name = firstTextLine(prepared);
    if (name.empty()) return {};
    const recognition::OcrResult again =
        recogniseOnce(ctx, run, name, recognition::TextLayout::Line, QStringLiteral("RUS"));
    if (again.status != recognition::OcrStatus::Recognised) return {};
    const QString read = recognisedText(again.lines).trimmed();
    if (read.contains(QLatin1Char('\n')) || std::any_of(read.begin(), read.end(), isLatin) ||
        !std::any_of(read.begin(), read.end(), text::isCyrillicLetter))
        return {};
    return read;
}

// The game is read in Russian and English. Alone on its line, a short
// Russian name of letters that English draws alike ("Карл") is taken for an
// English word ("kapa"): above a Russian line, a speaker read in Latin
// letters only is read again in Russian alone, and that reading stands
// when it is Cyrillic.
void rereadLatinSpeaker(ScanContext& ctx, RunState& run, const cv::Mat& prepared,
                        recognition::OcrResult& ocr) {
    const QString& language = ctx.sys.GameLangText;
    if (!language.contains(QStringLiteral("RUS")) || !language.contains(QStringLiteral("ENG"))) return;
    if (ocr.lines.size() < 2) return;
    const QString& speaker = ocr.lines.front();
    if (std::any_of(speaker.begin(), speaker.end(), text::isCyrillicLetter) ||
        !std::any_of(speaker.begin(), speaker.end(), isLatin))
        return;
    const bool russianLine = std::any_of(ocr.lines.begin() + 1, ocr.lines.end(), [](const QString& line) {
        return std::any_of(line.begin(), line.end(), text::isCyrillicLetter);
    });
    if (!russianLine) return;
    const QString name = nameReadInRussian(ctx, run, prepared);
    if (!name.isEmpty()) ocr.lines.front() = name;
    // The window shows the area's reading (with the name mended), not the
    // name's alone.
    ctx.host.recognitionReused(ocr);
}

void recogniseArea(ScanContext& ctx, RunState& run, CycleInfo& cycle, const cv::Mat& capture,
                   cv::Mat& prepared) {
    ScanHost& host = ctx.host;
    const int c = runScale(run).c;
    prepared = prepareArea(capture, c, kSmallScale);
    host.showPreview(prepared);
    // Scale 1 letters come out of the enlargement in whole-pixel steps,
    // which the engine reads worse than soft edges (149 against 112 of 288
    // subtitles at scale 1).
    if (c == 1 && !prepared.empty()) recognition::softenEnlargedSteps(prepared);
    host.processEvents();
    cycle.ocr = recogniseLine(ctx, run, prepared);
    // An area with no text to speak of is not read again.
    if (c == 1 && recognisedText(cycle.ocr.lines).size() > 3 && !passes(cycle.ocr)) {
        cv::Mat again = prepareArea(capture, c, kSmallScaleAgain);
        recognition::softenEnlargedSteps(again);
        recognition::OcrResult second = recogniseLine(ctx, run, again);
        if (passes(second)) {
            cycle.ocr = std::move(second);
            prepared = std::move(again);
        }
        host.processEvents();
    }
    rereadLatinSpeaker(ctx, run, prepared, cycle.ocr);
    pace(ctx, cycle.startMs);
    host.processEvents();
}

Profile makeProfile() {
    Profile p;
    p.beforeCapture = &detectScale;
    p.recognition = &recogniseArea;
    p.gate = kGate;
    p.parseMode = ParseMode::Neverwinter;
    p.ringSize = 10;
    p.logVariant = LogVariant::ScreenLabel;
    return p;
}

} // namespace

const Profile& neverwinterNightsProfile() {
    static const Profile profile = makeProfile();
    return profile;
}

} // namespace glx::scan
