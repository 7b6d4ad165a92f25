#pragma once

#include <opencv2/core/mat.hpp>

#include <span>

namespace glx::recognition {

// A colour the player picked on a screenshot, in 0..255 per channel.
struct PickedColour {
    int r = 0;
    int g = 0;
    int b = 0;
    friend bool operator==(const PickedColour&, const PickedColour&) = default;
};

// The filter of player-made profiles: a pixel is text when, in every frame,
// each of its channels lies within `tolerance` of the same picked colour
// (the text colour or the speaker's). With several frames only what stays
// under the subtitle is kept, as the multi-frame games do; one frame is the
// plain colour filter. Text becomes black (0, 0, 0) in `result`, everything
// else white; `result` takes the frames' size and may be frame 0 itself.
// No frames, or frames of different sizes, give an empty result.
void playerColourFilter(std::span<const cv::Mat> frames, cv::Mat& result,
                        std::span<const PickedColour> colours, int tolerance);

} // namespace glx::recognition
