#pragma once

#include <opencv2/core/mat.hpp>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace glx::recognition::detail {

// 4-connected surface fill of a CV_8UC3 image: the region of pixels equal to
// `from` (B, G, R) that contains (x, y) becomes `to`. Nothing happens when the
// seed is not `from`. `stack` is scratch space the caller may keep between
// fills so that thousands of small fills allocate nothing.
void floodFill4(cv::Mat& image, int x, int y, std::array<std::uint8_t, 3> from,
                std::array<std::uint8_t, 3> to, std::vector<std::pair<int, int>>& stack);

} // namespace glx::recognition::detail
