#include "recognition/outline_fill.h"

#include "recognition/colour_filters.h"
#include "recognition/flood_fill.h"
#include "recognition/pixel_kernel.h"
#include "recognition/solid_blocks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace glx::recognition {

namespace {

constexpr std::array<std::uint8_t, 3> kMarker{kMarkerBlue, kMarkerGreen, kMarkerRed};
constexpr std::array<std::uint8_t, 3> kBlackPixel{0, 0, 0};
constexpr std::array<std::uint8_t, 3> kWhitePixel{255, 255, 255};

// Step 1 for one image: darkness and light planes, and the image repainted
// as marker (light) or white (dark).
void markLight(cv::Mat& image, std::uint8_t* darkness, std::uint8_t* light) {
    namespace simd = detail::simd;
    const int width = image.cols;
    simd::runSimd([&]<class V>() GLX_INLINE_LAMBDA {
        constexpr int n = static_cast<int>(sizeof(V));
        for (int y = 0; y < image.rows; ++y) {
            std::uint8_t* row = image.ptr<std::uint8_t>(y);
            std::uint8_t* d = darkness + static_cast<std::size_t>(y) * width;
            std::uint8_t* l = light + static_cast<std::size_t>(y) * width;
            for (int x = 0; x < width; x += n) {
                const int todo = std::min(n, width - x);
                const simd::Pixels<V> p = simd::loadSome<V>(row + 3 * x, todo);
                // darkness = 255 - (R + G + B) / 3 rounded; the third is never
                // a tie, so rounding it is (sum + 1) / 3.
                const auto third = [](auto r, auto g, auto b)
                                       GLX_INLINE_LAMBDA { return (r + g + b + 1) / 3; };
                const V rounded = simd::narrowValues<V>(
                    third(simd::widenLow(p.r), simd::widenLow(p.g), simd::widenLow(p.b)),
                    third(simd::widenHigh(p.r), simd::widenHigh(p.g), simd::widenHigh(p.b)));
                const V dark = 255 - rounded;
                const V isLight = reinterpret_cast<V>(dark < kLetterLightBelow);
                const V blueGreen = 255 - (isLight & 1); // marker 254, white 255
                const V one = isLight & 1;
                if (todo == n) {
                    std::memcpy(d + x, &dark, sizeof(V));
                    std::memcpy(l + x, &one, sizeof(V));
                    simd::storeTwoTone<V>(row + 3 * x, blueGreen, simd::splat<V>(255));
                } else {
                    std::memcpy(d + x, &dark, static_cast<std::size_t>(todo));
                    std::memcpy(l + x, &one, static_cast<std::size_t>(todo));
                    std::uint8_t tail[3 * n];
                    simd::storeTwoTone<V>(tail, blueGreen, simd::splat<V>(255));
                    std::memcpy(row + 3 * x, tail, static_cast<std::size_t>(3 * todo));
                }
            }
        }
    });
}

// Bits of hits[x] for row y, from the six darkness profiles:
// 1 seeds (x + 2, y); 2 seeds (x + 1, y); 4 seeds (x, y + 2); 8 seeds (x, y + 1).
enum : std::uint8_t { kSeedRight2 = 1, kSeedRight1 = 2, kSeedDown2 = 4, kSeedDown1 = 8 };

GLX_PIXEL_CLONES
void profileHits(const std::uint8_t* darkness, int width, int height, int y, std::uint8_t* __restrict hits) {
    const std::uint8_t* d = darkness + static_cast<std::size_t>(y) * width;
    const auto between = [](std::uint8_t v, std::uint8_t above, std::uint8_t atMost) GLX_INLINE_LAMBDA {
        return static_cast<std::uint8_t>(static_cast<std::uint8_t>(v - above - 1) <
                                         static_cast<std::uint8_t>(atMost - above));
    };
    for (int x = 0; x < width; ++x) {
        hits[x] = 0;
    }
    for (int x = 0; x <= width - 5; ++x) {
        hits[x] = static_cast<std::uint8_t>((d[x] > 219) & between(d[x + 2], 14, 70) & (d[x + 4] > 219));
    }
    for (int x = 0; x <= width - 4; ++x) {
        const std::uint8_t d0 = d[x];
        const std::uint8_t d1 = d[x + 1];
        const std::uint8_t d2 = d[x + 2];
        const std::uint8_t d3 = d[x + 3];
        const auto h2 = (d0 > 159) & between(d1, 14, 70) & between(d2, 14, 70) & (d3 > 179);
        const auto h3 = (d0 > 199) & between(d1, 14, 100) & between(d2, 14, 70) & (d3 > 189);
        const auto h4 = (d0 > 179) & between(d1, 14, 70) & between(d2, 69, 120) & (d3 > 159);
        hits[x] = static_cast<std::uint8_t>(hits[x] | ((h2 | h3 | h4) << 1));
    }
    if (y <= height - 4) {
        const std::uint8_t* e1 = d + width;
        const std::uint8_t* e2 = e1 + width;
        const std::uint8_t* e3 = e2 + width;
        for (int x = 0; x < width; ++x) {
            const auto dark0 = d[x] > 159;
            const auto dark3 = e3[x] > 179;
            const auto v1 = dark0 & between(e1[x], 99, 200) & between(e2[x], 14, 70) & dark3;
            const auto v2 = dark0 & between(e1[x], 14, 100) & between(e2[x], 99, 200) & dark3;
            hits[x] = static_cast<std::uint8_t>(hits[x] | (v1 << 2) | (v2 << 3));
        }
    }
}

} // namespace

void outlineFill(cv::Mat& image) {
    ensureBgr(image);
    if (image.empty()) {
        return;
    }
    const int width = image.cols;
    const int height = image.rows;
    // Scratch planes kept per thread: the scan loop calls this several times a second.
    thread_local std::vector<std::uint8_t> darkness;
    thread_local std::vector<std::uint8_t> light;
    thread_local std::vector<std::uint8_t> hits;
    thread_local std::vector<std::pair<int, int>> stack;
    darkness.resize(static_cast<std::size_t>(width) * height);
    light.resize(darkness.size());
    hits.resize(static_cast<std::size_t>(width));
    markLight(image, darkness.data(), light.data());

    // Fills the marker-coloured region at (x, y) with black; nothing when the
    // seed is not marker-coloured (already filled, or a dark pixel).
    const auto fillMarker = [&](int x, int y) {
        detail::floodFill4(image, x, y, kMarker, kBlackPixel, stack);
    };

    // Every profile only turns whole marker regions black and a filled region
    // ignores later seeds, so the result does not depend on the visiting order;
    // darkness never changes, so the hits of a row can be found before its fills.
    for (int y = 0; y < height; ++y) {
        profileHits(darkness.data(), width, height, y, hits.data());
        const std::uint8_t* h = hits.data();
        int x = 0;
        while (x < width) {
            // Skip eight empty cells at a time; hits are rare.
            if (x + 8 <= width) {
                std::uint64_t word;
                std::memcpy(&word, h + x, 8);
                if (word == 0) {
                    x += 8;
                    continue;
                }
            }
            const std::uint8_t bits = h[x];
            if (bits & kSeedRight2) {
                fillMarker(x + 2, y);
            }
            if (bits & kSeedRight1) {
                fillMarker(x + 1, y);
            }
            if (bits & kSeedDown2) {
                fillMarker(x, y + 2);
            }
            if (bits & kSeedDown1) {
                fillMarker(x, y + 1);
            }
            ++x;
        }
    }

    detail::forEachSolidBlock(light, width, height, 4, width - 5, height - 5, [&](int x, int y) {
        detail::floodFill4(image, x, y, kBlackPixel, kWhitePixel, stack);
    });
}

} // namespace glx::recognition
