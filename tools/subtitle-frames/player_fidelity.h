#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

namespace glx::framegen {

// The fidelity row of player-made profiles: a game of the generator's own
// (colour, font and place drawn from `seed`), its profile made from the
// known area and colours as a player makes it by pointing, and the real scan
// loop over `count` subtitles shown one per cycle.
struct PlayerFidelityRow {
    QString style; // what was drawn, to reproduce a miss
    int shown = 0;
    int right = 0;
    QStringList misses;
};

PlayerFidelityRow measurePlayerGame(QSize size, int count, unsigned seed);

} // namespace glx::framegen
