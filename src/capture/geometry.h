#pragma once

#include <cstdint>

namespace glx::capture {

// Where the game draws: the screen position of the game window's client area
// and its size, in physical screen pixels. Written only by the window searches
// and by the scan loop's whole-screen mode; 0, 0, 0, 0 until the first search.
struct GameWindowGeometry {
    int X = 0;
    int Y = 0;
    int W = 0;
    int H = 0;
    friend bool operator==(const GameWindowGeometry&, const GameWindowGeometry&) = default;
};

// One screen pixel as the screen shows it.
struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The screen as the profiles see it: the primary monitor's size, and where
// that monitor sits on the X screen (0, 0 with one monitor). The whole-screen
// mode scans exactly this rectangle.
struct ScreenSize {
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    friend bool operator==(const ScreenSize&, const ScreenSize&) = default;
};

} // namespace glx::capture
