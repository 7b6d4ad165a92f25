/*
 * Answers with 1 or 0 whether one screen pixel has an expected colour. One probe parses three
 * range texts before it reads the screen; the other takes twelve numeric bounds on the channels
 * and their differences. The comparisons themselves take a plain colour, so they work without a
 * screen.
 */
#include "capture/probes.h"

#include "capture/screen_source.h"

#include <QString>

namespace glx::capture {
namespace {

std::optional<int> parseBound(QStringView text) {
    bool ok = false;
    const int value = text.trimmed().toString().toInt(&ok);
    if (!ok) return std::nullopt;
    return value;
}

} // namespace

std::optional<ChannelRange> parseChannelRange(QStringView text) {
    const qsizetype dash = text.indexOf(u'-');
    if (dash < 0) {
        const auto value = parseBound(text);
        if (!value) return std::nullopt;
        return ChannelRange{*value, *value};
    }
    // Both sides must be numbers: "10-20" gives 10 to 20, while "-5" and "5-" fail on their empty
    // side. Reversed bounds such as "20-10" parse but contain no value.
    const auto low = parseBound(text.left(dash));
    const auto high = parseBound(text.mid(dash + 1));
    if (!low || !high) return std::nullopt;
    return ChannelRange{*low, *high};
}

bool inRanges(Rgb colour, const ChannelRange& red, const ChannelRange& green, const ChannelRange& blue) {
    return red.contains(colour.r) && green.contains(colour.g) && blue.contains(colour.b);
}

int pixelProbe(ScreenSource& screen, int x, int y, QStringView red, QStringView green, QStringView blue) {
    const auto r = parseChannelRange(red);
    const auto g = parseChannelRange(green);
    const auto b = parseChannelRange(blue);
    if (!r || !g || !b) return 0;
    return inRanges(screen.pixel(x, y), *r, *g, *b) ? 1 : 0;
}

bool satisfiesRelational(Rgb colour, const RelationalBounds& p) {
    const int r = colour.r;
    const int g = colour.g;
    const int b = colour.b;
    // The differences are signed: R 10 and G 30 give R-G = -20, which passes only when p[6] <= -20
    // and p[9] >= -20.
    return r >= p[0] && g >= p[1] && b >= p[2] && r <= p[3] && g <= p[4] && b <= p[5] && r - g >= p[6] &&
           g - b >= p[7] && b - r >= p[8] && r - g <= p[9] && g - b <= p[10] && b - r <= p[11];
}

int relationalProbe(ScreenSource& screen, int x, int y, const RelationalBounds& p) {
    return satisfiesRelational(screen.pixel(x, y), p) ? 1 : 0;
}

} // namespace glx::capture
