#pragma once

#include "capture/geometry.h"

#include <QStringView>

#include <array>
#include <optional>

namespace glx::capture {

class ScreenSource;

// Inclusive bounds of one colour channel, written "a-b" or "a".
struct ChannelRange {
    int low = 0;
    int high = 0;
    bool contains(int value) const { return value >= low && value <= high; }
    friend bool operator==(const ChannelRange&, const ChannelRange&) = default;
};

// Parses "a-b" (split at the first "-") or "a". Text that is not of that form
// gives nothing.
std::optional<ChannelRange> parseChannelRange(QStringView text);

// True when the colour lies in all three ranges.
bool inRanges(Rgb colour, const ChannelRange& red, const ChannelRange& green, const ChannelRange& blue);

// Pixel probe: 1 when the screen pixel at (x, y) lies in the three ranges
// (red, green, blue), else 0. A malformed range text never matches.
int pixelProbe(ScreenSource& screen, int x, int y, QStringView red, QStringView green, QStringView blue);

// The twelve bounds of the relational probe, in argument order:
// R >= p1, G >= p2, B >= p3, R <= p4, G <= p5, B <= p6,
// R-G >= p7, G-B >= p8, B-R >= p9, R-G <= p10, G-B <= p11, B-R <= p12.
using RelationalBounds = std::array<int, 12>;

bool satisfiesRelational(Rgb colour, const RelationalBounds& p);

// Relational probe: 1 when the screen pixel at (x, y) satisfies all twelve bounds.
int relationalProbe(ScreenSource& screen, int x, int y, const RelationalBounds& p);

} // namespace glx::capture
