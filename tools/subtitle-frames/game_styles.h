#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include <span>

namespace glx::framegen {

enum class StyleKind {
    // One or two centred grey lines, "Name: " in mid grey before the first.
    GreyCentredLines,
    // A green name strip on top, cyan lines under it.
    NameStripAbove,
};

// How one game draws its dialogue at one window size. Pixel values are for
// that window; rows are relative to the capture rectangle's top.
struct SizeStyle {
    int width;
    int height;
    QRect capture;        // the profile's subtitle rectangle in client coordinates
    int fontPx;           // text pixel size
    int nameFontPx;       // speaker name pixel size (NameStripAbove)
    int firstBaseline;    // baseline row of the upper of two lines
    int linePitch;        // rows between baselines
    int nameRows;         // NameStripAbove: height of the name part at the strip's top
};

struct Rgb8 {
    int r, g, b;
};

struct GameStyle {
    const char* game;
    StyleKind kind;
    Rgb8 textColour;
    Rgb8 nameColour;
    std::span<const SizeStyle> sizes;
};

std::span<const GameStyle> gameStyles();
const GameStyle* findStyle(const QString& game);
const SizeStyle* findSize(const GameStyle& style, QSize windowSize);

} // namespace glx::framegen
