#include "recognition/outline_fill.h"

#include "recognition/colour_filters.h"
#include "recognition/flood_fill.h"
#include "recognition/solid_blocks.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace glx::recognition {

namespace {

constexpr int kLightBelow = 125;

bool between(int value, int above, int atMost) {
    return value > above && value <= atMost;
}

constexpr std::array<std::uint8_t, 3> kMarker{kMarkerBlue, kMarkerGreen, kMarkerRed};
constexpr std::array<std::uint8_t, 3> kBlackPixel{0, 0, 0};
constexpr std::array<std::uint8_t, 3> kWhitePixel{255, 255, 255};

} // namespace

void outlineFill(cv::Mat& image) {
    ensureBgr(image);
    if (image.empty()) {
        return;
    }
    const int width = image.cols;
    const int height = image.rows;
    // darkness = 255 - (R + G + B) / 3 rounded; the third is never a tie, so
    // rounding it is (sum + 1) / 3.
    std::vector<std::uint8_t> darkness(static_cast<std::size_t>(width) * height);
    std::vector<std::uint8_t> light(darkness.size());
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = image.ptr<std::uint8_t>(y);
        std::uint8_t* d = darkness.data() + static_cast<std::size_t>(y) * width;
        std::uint8_t* l = light.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            const int sum = p[3 * x] + p[3 * x + 1] + p[3 * x + 2];
            const int dark = 255 - (sum + 1) / 3;
            const bool isLight = dark < kLightBelow;
            d[x] = static_cast<std::uint8_t>(dark);
            l[x] = isLight ? 1 : 0;
            p[3 * x] = isLight ? kMarkerBlue : 255;
            p[3 * x + 1] = isLight ? kMarkerGreen : 255;
            p[3 * x + 2] = isLight ? kMarkerRed : 255;
        }
    }
    auto at = [&](int x, int y) -> int { return darkness[static_cast<std::size_t>(y) * width + x]; };
    std::vector<std::pair<int, int>> stack;
    // Fills the marker-coloured region at (x, y) with black; nothing when the
    // seed is not marker-coloured (already filled, or a dark pixel).
    auto fillMarker = [&](cv::Mat& target, int x, int y) { detail::floodFill4(target, x, y, kMarker, kBlackPixel, stack); };

    // Every profile only turns whole marker regions black and a filled region
    // ignores later seeds, so the result does not depend on the visiting order.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int d0 = at(x, y);
            if (d0 <= 159) {
                continue; // every profile needs a dark first pixel
            }
            if (x <= width - 5 && d0 > 219 && between(at(x + 2, y), 14, 70) && at(x + 4, y) > 219) {
                fillMarker(image, x + 2, y);
            }
            if (x <= width - 4) {
                const int d1 = at(x + 1, y);
                const int d2 = at(x + 2, y);
                const int d3 = at(x + 3, y);
                if (between(d1, 14, 70) && between(d2, 14, 70) && d3 > 179) {
                    fillMarker(image, x + 1, y);
                }
                if (d0 > 199 && between(d1, 14, 100) && between(d2, 14, 70) && d3 > 189) {
                    fillMarker(image, x + 1, y);
                }
                if (d0 > 179 && between(d1, 14, 70) && between(d2, 69, 120) && d3 > 159) {
                    fillMarker(image, x + 1, y);
                }
            }
            if (y <= height - 4) {
                const int d1 = at(x, y + 1);
                const int d2 = at(x, y + 2);
                const int d3 = at(x, y + 3);
                if (between(d1, 99, 200) && between(d2, 14, 70) && d3 > 179) {
                    fillMarker(image, x, y + 2);
                }
                if (between(d1, 14, 100) && between(d2, 99, 200) && d3 > 179) {
                    fillMarker(image, x, y + 1);
                }
            }
        }
    }

    detail::forEachSolidBlock(light, width, height, 4, width - 5, height - 5, [&](int x, int y) {
        detail::floodFill4(image, x, y, kBlackPixel, kWhitePixel, stack);
    });
}

} // namespace glx::recognition
