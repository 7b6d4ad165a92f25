#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include <span>
#include <vector>

namespace glx::framegen {

enum class StyleKind {
    // One or two centred grey lines, "Name: " in mid grey before the first.
    GreyCentredLines,
    // A green name strip on top, cyan lines under it.
    NameStripAbove,
    // "Name: line" centred in up to `maxRows` rows; the name in its own colour.
    CentredColon,
    // The line alone, centred (games that show no speaker names).
    CentredPlain,
    // "<Name>: line" from the area's top left, in the chat font (add-on output).
    ChatAngleColon,
    // Light "Name: line" rows, each in its own dark box, stacked up from the
    // area's bottom edge (Hogwarts Legacy).
    DarkBoxes,
};

// Scene colours a style keeps out of its text classes.
enum class ScenePolicyKind { Grey, CyanGreen, Cyan, Bright, Orange, NotBoxDark };

// How one game draws its dialogue at one window size. Pixel values are for
// that window; rows are relative to the capture rectangle's top.
struct SizeStyle {
    int width;
    int height;
    QRect capture;     // the profile's subtitle rectangle in client coordinates
    int fontPx;        // text pixel size
    int nameFontPx;    // speaker name pixel size (NameStripAbove)
    int firstBaseline; // baseline row of the upper of two lines
    int linePitch;     // rows between baselines
    int nameRows;      // NameStripAbove: height of the name part at the strip's top
};

struct Rgb8 {
    int r, g, b;
};

struct GameStyle {
    const char* game;
    StyleKind kind;
    Rgb8 textColour;
    Rgb8 nameColour;
    // Hand-tuned sizes; empty: every window size the game's scan profile
    // covers (its exact rows and one size per range), with the text sized
    // from the capture area by the numbers below.
    std::span<const SizeStyle> sizes;
    ScenePolicyKind scene = ScenePolicyKind::Grey;
    int maxRows = 2;
    double fontShare = 0.0;  // text pixel size / area height
    double pitchShare = 0.0; // rows between baselines / text pixel size
    bool multiFrame = false; // the profile reads three frames 50 ms apart
};

std::span<const GameStyle> gameStyles();
const GameStyle* findStyle(const QString& game);
const SizeStyle* findSize(const GameStyle& style, QSize windowSize);
// The window sizes of a style without hand-tuned sizes, from its profile.
std::vector<QSize> profileSizes(const QString& game);

} // namespace glx::framegen
