/*
 * Repaints a connected region using an explicit stack instead of recursion, so a large region
 * cannot exhaust the call stack. A popped seed is widened to its full horizontal run, the run is
 * painted, and the rows above and below supply new seeds.
 */
#include "recognition/flood_fill.h"

namespace glx::recognition::detail {

namespace {

bool equals(const std::uint8_t* p, const std::array<std::uint8_t, 3>& c) {
    return p[0] == c[0] && p[1] == c[1] && p[2] == c[2];
}

void paint(std::uint8_t* p, const std::array<std::uint8_t, 3>& c) {
    p[0] = c[0];
    p[1] = c[1];
    p[2] = c[2];
}

} // namespace

void floodFill4(cv::Mat& image, int x, int y, std::array<std::uint8_t, 3> from,
                std::array<std::uint8_t, 3> to, std::vector<std::pair<int, int>>& stack) {
    // With equal colours a painted pixel would still match, and the loop would queue the same runs
    // forever.
    if (from == to || x < 0 || y < 0 || x >= image.cols || y >= image.rows) {
        return;
    }
    const auto at = [&](int px, int py) { return image.ptr<std::uint8_t>(py) + 3 * px; };
    if (!equals(at(x, y), from)) {
        return;
    }
    // Scanline fill: paint a whole horizontal run, then queue the runs above and below it.
    stack.clear();
    stack.emplace_back(x, y);
    while (!stack.empty()) {
        const auto [sx, sy] = stack.back();
        stack.pop_back();
        // Two runs can seed the same neighbouring run; the seed popped later finds it already
        // painted.
        if (!equals(at(sx, sy), from)) {
            continue;
        }
        int left = sx;
        while (left > 0 && equals(at(left - 1, sy), from)) {
            --left;
        }
        int right = sx;
        while (right + 1 < image.cols && equals(at(right + 1, sy), from)) {
            ++right;
        }
        for (int px = left; px <= right; ++px) {
            paint(at(px, sy), to);
        }
        for (const int ny : {sy - 1, sy + 1}) {
            if (ny < 0 || ny >= image.rows) {
                continue;
            }
            // One seed per open stretch is enough, since popping widens it both ways, even past
            // left and right. Open columns 2, 3 and 5 queue seeds at 2 and 5.
            bool inRun = false;
            for (int px = left; px <= right; ++px) {
                const bool open = equals(at(px, ny), from);
                if (open && !inRun) {
                    stack.emplace_back(px, ny);
                }
                inRun = open;
            }
        }
    }
}

} // namespace glx::recognition::detail
