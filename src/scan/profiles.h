#pragma once

#include "scan/scan_state.h"

#include <QString>
#include <QVector>

namespace glx::scan {

// A game profile's loop: runs scan cycles while the scan state is "on".
using ProfileLoop = void (*)(ScanContext& ctx);

struct ProfileEntry {
    QString title;    // the selected-game text that starts it
    ProfileLoop loop; // nullptr: the game has no profile yet, Start runs no loop
};

// The fifteen supported games in dispatch order.
const QVector<ProfileEntry>& dispatchTable();

// Profile loops.
void runRedDeadRedemption2(ScanContext& ctx);

} // namespace glx::scan
