#pragma once

#include "frame_generator.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace glx::framegen {

// A game of the generator's own, as a player meets a game Murmurix does not
// know: its subtitle colour, font and place are drawn at random, and the
// profile is made from them the way the player makes it by pointing.
struct PlayerGameStyle {
    QSize window;
    QRect area;           // where the subtitles are drawn, in client pixels
    QColor textColour;    // the line
    QColor speakerColour; // "Name: " before the line
    QString fontFamily;
    int fontPx = 32;
    bool bold = true;
    bool speakerAbove = false; // the name on a line of its own above the words
    int tolerance = 40;        // what the scene keeps clear of the two colours
};

// A style drawn from `seed` for a client of `window`: saturated colours
// (hue at random, away from the greys, greens and cyans of the built-in
// games), a font of the system's sans and serif families, the area at the
// bottom or the top of the client.
PlayerGameStyle randomPlayerGameStyle(unsigned seed, QSize window);

// One client frame of that game: a moving scene (`frameIndex`) with the
// dialogue drawn in the area, or only the scene. Null with `error` when the
// line does not fit two rows of the area.
QImage renderPlayerGameFrame(const PlayerGameStyle& style, const std::optional<Dialogue>& dialogue,
                             int frameIndex, unsigned seed, QString* error = nullptr);

} // namespace glx::framegen
