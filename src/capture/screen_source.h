#pragma once

#include "capture/geometry.h"

#include <opencv2/core.hpp>

namespace glx::capture {

// The screen as displayed, in physical pixels: what a capture returns is what
// is visible at those coordinates, including any window that covers the game.
// Implementations are used from one thread (the scan loop's UI thread).
class ScreenSource {
public:
    virtual ~ScreenSource() = default;

    // Size of the primary screen.
    virtual ScreenSize screenSize() const = 0;

    // Copies the screen area whose top-left corner is (x, y) into a CV_8UC3
    // BGR image of exactly width x height pixels. Parts of the area outside
    // the screen come back black. A zero or negative width or height gives an
    // empty image (no pixels).
    virtual cv::Mat capture(int x, int y, int width, int height) = 0;

    // One screen pixel; black outside the screen.
    virtual Rgb pixel(int x, int y) = 0;
};

} // namespace glx::capture
