#include "recognition/player_colour_filter.h"

#include "recognition/colour_filters.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace glx::recognition {
namespace {

// Inclusive channel bounds of one picked colour, in B, G, R order.
struct Bounds {
    std::array<std::uint8_t, 3> low;
    std::array<std::uint8_t, 3> high;
};

Bounds boundsOf(const PickedColour& c, int tolerance) {
    const auto lo = [tolerance](int v) {
        return static_cast<std::uint8_t>(std::clamp(v - tolerance, 0, 255));
    };
    const auto hi = [tolerance](int v) {
        return static_cast<std::uint8_t>(std::clamp(v + tolerance, 0, 255));
    };
    return {{lo(c.b), lo(c.g), lo(c.r)}, {hi(c.b), hi(c.g), hi(c.r)}};
}

// One bit per colour whose bounds hold the pixel.
inline unsigned matches(const std::uint8_t* px, const std::vector<Bounds>& bounds) {
    unsigned bits = 0;
    for (size_t i = 0; i < bounds.size(); ++i) {
        const Bounds& b = bounds[i];
        if (px[0] >= b.low[0] && px[0] <= b.high[0] && px[1] >= b.low[1] && px[1] <= b.high[1] &&
            px[2] >= b.low[2] && px[2] <= b.high[2])
            bits |= 1u << i;
    }
    return bits;
}

} // namespace

void playerColourFilter(std::span<const cv::Mat> frames, cv::Mat& result,
                        std::span<const PickedColour> colours, int tolerance) {
    if (frames.empty() || frames[0].empty()) {
        result.release();
        return;
    }
    // Frames in another pixel format are brought to 24 bits first; copies
    // only then, since captures are already CV_8UC3.
    std::vector<cv::Mat> converted;
    std::vector<const cv::Mat*> inputs;
    for (const cv::Mat& frame : frames) {
        if (frame.size() != frames[0].size()) {
            result.release();
            return;
        }
        if (frame.type() == CV_8UC3) {
            inputs.push_back(&frame);
        } else {
            converted.push_back(frame.clone());
            ensureBgr(converted.back());
        }
    }
    for (const cv::Mat& c : converted)
        inputs.push_back(&c);

    std::vector<Bounds> bounds;
    for (const PickedColour& c : colours.first(std::min<size_t>(colours.size(), 8)))
        bounds.push_back(boundsOf(c, std::clamp(tolerance, 0, 255)));

    const cv::Size size = frames[0].size();
    if (result.size() != size || result.type() != CV_8UC3) result.create(size, CV_8UC3);
    for (int y = 0; y < size.height; ++y) {
        std::uint8_t* out = result.ptr<std::uint8_t>(y);
        for (int x = 0; x < size.width; ++x) {
            unsigned kept = bounds.empty() ? 0u : ~0u;
            // Every frame is read before the pixel is written: `result` may be frame 0.
            for (const cv::Mat* frame : inputs) {
                kept &= matches(frame->ptr<std::uint8_t>(y) + 3 * x, bounds);
                if (!kept) break;
            }
            const std::uint8_t v = kept ? 0 : 255;
            out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = v;
        }
    }
}

} // namespace glx::recognition
