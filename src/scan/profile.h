#pragma once

#include "scan/scan_state.h"

#include <QString>
#include <QVector>

#include <opencv2/core.hpp>

#include <functional>
#include <optional>
#include <span>

namespace glx::scan {

struct ProfileIdentity;
class RunState;
struct CycleInfo;

// How the recognised lines are split into speaker and line. The numbered
// modes are those of text::parseDialogue; the others are the games' own parsers.
enum class ParseMode : int {
    Whole = 0, // the recognised text is the line; the speaker comes from elsewhere
    Pathfinder = 4,
    DivinityII = 5,
    ColonBlank = 7, // "speaker: line" anywhere in the joined text
    Neverwinter = 8,
    Divinity = 9,
    Pairs = 10,             // one or two (speaker, line) pairs per frame
    ColonBlankNoCarry = 11, // mode 7 with the speaker cleared first
    ElderScrollsOnline = 100,
    HogwartsPairs = 101,
};

// Where the speaker name of a line comes from.
enum class SpeakerRule {
    AsParsed,    // the parse's speaker as it is
    NameCleanup, // the parse's speaker through text::nameCleanup
    Nobody,      // always "Нет": the game shows no names
};

inline const QString kNoSpeaker = QStringLiteral("Нет");

// Which window sizes a layout row covers.
struct SizeRange {
    int minW = 0;
    int maxW = -1;
    int minH = 0;
    int maxH = -1;
};

// How a row's width and left edge are known.
enum class WidthRule {
    Given,         // x and w as written
    MarginCentred, // w = W - 2x: the area is centred with margin x
    WidthCentred,  // x = Round((W - w) / 2): the area of width w is centred
};

// A layout row: the capture area (relative to the client origin) for one
// window size text, or for every client size inside a range.
struct LayoutRow {
    const char* sizeText = nullptr; // exact "1920x1080"; nullptr for a range row
    SubtitleRect rect;
    WidthRule widthRule = WidthRule::Given;
    int nameRows = 0; // height of the speaker part at the area's top
    SizeRange range;

    bool applies(const QString& windowSizeText, int W, int H) const;
    SubtitleRect rectFor(int W) const;
};

// The measured row a derived layout comes from: the capture of the derived
// area is brought to this row's area size, so that every size-dependent value
// of the preparation (band heights, line searches, name strips, glyph
// templates) applies as it was measured.
struct LayoutSource {
    QString sizeText; // the row's window size, "1920x1080"
    int W = 0;        // that size
    int H = 0;
    SubtitleRect rect;  // the row's area at that size
    int nameRows = 0;   // the row's name part
    double scale = 1.0; // client pixels per row pixel
};

// Layout values of one cycle.
struct LayoutValues {
    SubtitleRect rect;
    int nameRows = 0;
    // Set when no row matched the client and the layout was derived.
    std::optional<LayoutSource> derivedFrom = std::nullopt;
};

// The inputs of a computed layout (proportions of the client, the screen width).
struct LayoutInput {
    int W = 0;
    int H = 0;
    int screenWidth = 0;
    int screenHeight = 0;
};
// A callable, so that a profile read from a file carries its own proportions.
using ComputedLayout = std::function<std::optional<LayoutValues>(const LayoutInput&)>;

// The label L shown by the new-line block's resolution line.
enum class LabelKind {
    ScreenSize,      // screen size text
    GameScreenSize,  // "game " + screen size text
    AspectAndWindow, // "[" + aspect class + "] " + W + "x" + H
};

// The lines of the new-line block between "Точность=" and "Распознал=".
enum class LogVariant {
    WindowAndScreen,  // "РазныеТекты=", "Разрешение=" W x H " (" screen ")"
    ScreenLabel,      // "РазныеТекты=", "Разрешение экрана=" + L
    ScreenLabelOnly,  // "Разрешение экрана=" + L
    ShortScreenLabel, // "РазныеТекты=", "Разр. экрана=" + L
    // "РазныеТекты=", "Разрешение экрана=" + L, "Нейросеть=" + the OCR
    // language, then the parsed text between two "-----" lines
    ScreenLabelLanguageText,
};

// What a preparation step works with.
struct PrepareInput {
    QString windowSizeText;
    int W = 0;
    int H = 0;
    int screenWidth = 0;
    int nameRows = 0;
    // The capture was brought from a derived layout to the measured row's
    // scale: the text may be a row off the measured size.
    bool rescaled = false;
};

// Reduces the captured frame(s) to black text on white in `out`. `frames`
// holds one image, or the multi-frame captures in their order. A callable,
// so that a profile read from a file carries its own colours.
using Preparer =
    std::function<void(std::span<const cv::Mat> frames, cv::Mat& out, const PrepareInput& input)>;

// A profile that recognises in its own way (several strips, several OCR
// calls): leaves the recognised lines and confidence in `ocr`, and returns
// whether it paced the cycle. `prepared` receives the image kept for debug images.
using RecognitionStep = void (*)(ScanContext& ctx, RunState& run, CycleInfo& cycle, const cv::Mat& capture,
                                 cv::Mat& prepared);

// Runs after the layout and before the capture. False ends the cycle there
// (a presence test that found no dialogue on screen): no capture, no pacing,
// only the final pump and sleep. The reference profile uses it for its
// black-screen probe, which only logs. Profiles whose layout needs more than
// the client size (the aspect class, the input mode, a detected scale) set
// `ctx.state.rect`, the label and the cycle start time here.
using BeforeCapture = bool (*)(ScanContext& ctx, RunState& run, CycleInfo& cycle);

// Debug images, written while "Сохранять лог bmp" is checked.
enum class DebugWhen { EveryCycle, VoicedLine };
enum class DebugImage { Capture, Prepared };
struct DebugFile {
    const char* pattern; // below the program folder; "%1" is the cycle or voiced counter
    DebugWhen when;
    DebugImage image;
};

// A game profile: data plus the few steps in which a game really differs.
// Whole pixels keep the colour classes of a preparer exact; averaging keeps
// the thin strokes of letters that a preparer finds by their edges.
enum class Shrink { WholePixels, Averaged };
// Whole pixels keep the colour classes exact; a smooth (cubic) enlargement
// keeps the shapes of letters that a preparer finds by their rims.
enum class Enlarge { WholePixels, Smooth };

struct Profile {
    // Layout: rows by window size, or a computed layout (which always applies).
    QVector<LayoutRow> layout;
    ComputedLayout computedLayout = nullptr;
    LabelKind label = LabelKind::ScreenSize;

    // How a capture of a larger derived area is brought down to the measured
    // row's scale, and how a smaller one is brought up to it.
    Shrink shrink = Shrink::WholePixels;
    Enlarge enlarge = Enlarge::WholePixels;
    // The preparer's rules are colour classes only, with no pixel sizes: a
    // derived area whose text is at least as tall as at 1920x1080 is read as
    // captured, which reads it as well as the row's scale and costs less.
    bool scaleFreePreparer = false;

    BeforeCapture beforeCapture = nullptr;
    int frames = 1;                        // more than one: taken kFrameIntervalMs apart
    Preparer prepare = nullptr;            // nullptr: the capture goes to OCR as it is
    RecognitionStep recognition = nullptr; // replaces preparation, OCR and pacing

    int gate = 75; // the confidence must be greater
    ParseMode parseMode = ParseMode::ColonBlank;
    bool semicolonToColon = false; // every ";" becomes ":" before the parse
    SpeakerRule speaker = SpeakerRule::AsParsed;
    bool removeAngleBrackets = false;  // "<…>" goes after lower-casing
    bool removeSquareBrackets = false; // "[…]" goes after lower-casing
    int ringSize = 10;                 // 0: no ring, every new line is voiced
    int lineLongerThan = 2;            // characters a line text needs beyond this to go on
    // Previous text := line text only for a voiced line; otherwise after
    // every line that passed the gate.
    bool previousOnlyWhenVoiced = false;

    LogVariant logVariant = LogVariant::ScreenLabel;
    bool musicLine = true; // "♫ " + line for voices of other vendors
    QVector<DebugFile> debugFiles;
};

inline constexpr int kFrameIntervalMs = 50;

} // namespace glx::scan
