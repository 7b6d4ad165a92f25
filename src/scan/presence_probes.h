#pragma once

#include "capture/probes.h"
#include "capture/screen_source.h"

#include <span>

namespace glx::scan {

// A point of a presence test, relative to the game window's client origin.
struct ProbePoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const ProbePoint&, const ProbePoint&) = default;
};

// The colour a presence probe expects, one inclusive range per channel.
struct ProbeColour {
    capture::ChannelRange red;
    capture::ChannelRange green;
    capture::ChannelRange blue;
};

// The presence test of the probe-gated games: point i must show colour i,
// tested in order and stopping at the first pixel that does not (a cycle
// without a dialogue box usually reads one pixel). `colours` holds one
// colour per point, or a single colour for all of them.
inline bool probesMatch(capture::ScreenSource& screen, int originX, int originY,
                        std::span<const ProbePoint> points, std::span<const ProbeColour> colours) {
    for (size_t i = 0; i < points.size(); ++i) {
        const ProbeColour& c = colours[colours.size() == 1 ? 0 : i];
        if (!capture::inRanges(screen.pixel(originX + points[i].x, originY + points[i].y), c.red, c.green,
                               c.blue))
            return false;
    }
    return true;
}

} // namespace glx::scan
