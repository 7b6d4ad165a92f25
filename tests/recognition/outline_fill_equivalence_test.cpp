// The outline fill and the solid-block search find their seeds with vector
// passes over whole rows; these tests hold them to direct per-pixel forms of
// the rules on random images.

#include "recognition/outline_fill.h"
#include "recognition/pixel_kernel.h"
#include "recognition/solid_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace glx::recognition {
namespace {

using Colour = std::array<std::uint8_t, 3>; // B, G, R

// Needs a three-channel 8-bit matrix and does not check the position; callers keep x and y inside
// the image.
Colour at(const cv::Mat& m, int x, int y) {
    const auto* p = m.ptr<std::uint8_t>(y) + 3 * x;
    return {p[0], p[1], p[2]};
}

void put(cv::Mat& m, int x, int y, Colour c) {
    auto* p = m.ptr<std::uint8_t>(y) + 3 * x;
    p[0] = c[0];
    p[1] = c[1];
    p[2] = c[2];
}

// Plain 4-connected fill of the `from` region at (x, y).
void referenceFill(cv::Mat& m, int x, int y, Colour from, Colour to) {
    // A seed outside the image or on another colour does nothing, so seeding the same region again
    // is harmless.
    if (x < 0 || y < 0 || x >= m.cols || y >= m.rows || at(m, x, y) != from) {
        return;
    }
    std::vector<std::pair<int, int>> todo{{x, y}};
    // Pixels are painted when they enter the list, not when they leave it, so each enters once.
    // This needs `to` to differ from `from`; with equal colours the loop would never end.
    put(m, x, y, to);
    while (!todo.empty()) {
        const auto [px, py] = todo.back();
        todo.pop_back();
        for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            const int nx = px + dx;
            const int ny = py + dy;
            if (nx >= 0 && ny >= 0 && nx < m.cols && ny < m.rows && at(m, nx, ny) == from) {
                put(m, nx, ny, to);
                todo.emplace_back(nx, ny);
            }
        }
    }
}

// The outline fill, pixel by pixel in the order the rule names.
cv::Mat referenceOutlineFill(const cv::Mat& source) {
    const int w = source.cols;
    const int h = source.rows;
    const Colour marker{kMarkerBlue, kMarkerGreen, kMarkerRed};
    const Colour black{0, 0, 0};
    const Colour white{255, 255, 255};
    cv::Mat out(source.size(), CV_8UC3);
    std::vector<int> dark(static_cast<std::size_t>(w) * h);
    std::vector<bool> light(dark.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Colour c = at(source, x, y);
            // Darkness is 255 minus the mean of the channels, rounded. Dividing a whole sum by
            // three never leaves exactly one half, so the rounding has no ties: 10, 10, 11 gives
            // 244.67 and so 245.
            const int d = static_cast<int>(std::nearbyint(255 - (c[0] + c[1] + c[2]) / 3.0));
            dark[static_cast<std::size_t>(y) * w + x] = d;
            light[static_cast<std::size_t>(y) * w + x] = d < 125;
            // Light pixels start as marker and the rest as white. The fills below turn marker
            // regions black; a light region that no profile hits keeps the marker colour.
            put(out, x, y, d < 125 ? marker : white);
        }
    }
    const auto d = [&](int x, int y) { return dark[static_cast<std::size_t>(y) * w + x]; };
    // The lower bound is excluded and the upper one included: between(v, 14, 70) accepts 15 to 70.
    const auto between = [](int v, int above, int atMost) { return v > above && v <= atMost; };
    // The profiles read the darkness of the source, which the fills do not touch, so a fill in
    // `out` cannot make or break a later match.
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            // Dark, light, dark at every second pixel; the two pixels between them are not looked
            // at. The bound on x keeps x + 4 inside the row.
            if (x <= w - 5 && d(x, y) > 219 && between(d(x + 2, y), 14, 70) && d(x + 4, y) > 219) {
                referenceFill(out, x + 2, y, marker, black);
            }
            // Two light pixels between two dark ones, in three variants that trade a darker inner
            // pixel for other bounds on the outer ones. With 210, 90, 40, 195 the first variant
            // fails, as 90 is above 70, and the second one matches.
            if (x <= w - 4) {
                if (d(x, y) > 159 && between(d(x + 1, y), 14, 70) && between(d(x + 2, y), 14, 70) &&
                    d(x + 3, y) > 179) {
                    referenceFill(out, x + 1, y, marker, black);
                }
                if (d(x, y) > 199 && between(d(x + 1, y), 14, 100) && between(d(x + 2, y), 14, 70) &&
                    d(x + 3, y) > 189) {
                    referenceFill(out, x + 1, y, marker, black);
                }
                if (d(x, y) > 179 && between(d(x + 1, y), 14, 70) && between(d(x + 2, y), 69, 120) &&
                    d(x + 3, y) > 159) {
                    referenceFill(out, x + 1, y, marker, black);
                }
            }
            // The same downwards, with one inner pixel allowed to be half dark. The seed is the
            // other inner pixel: the half-dark one may reach 200, and from 125 on it is white in
            // `out`, where a fill would find no marker.
            if (y <= h - 4) {
                if (d(x, y) > 159 && between(d(x, y + 1), 99, 200) && between(d(x, y + 2), 14, 70) &&
                    d(x, y + 3) > 179) {
                    referenceFill(out, x, y + 2, marker, black);
                }
                if (d(x, y) > 159 && between(d(x, y + 1), 14, 100) && between(d(x, y + 2), 99, 200) &&
                    d(x, y + 3) > 179) {
                    referenceFill(out, x, y + 1, marker, black);
                }
            }
        }
    }
    // Runs after all profile fills, since it turns back what they made black. The bounds let a 4x4
    // block reach at most the last but one column and row.
    for (int x = 0; x <= w - 5; ++x) {
        for (int y = 0; y <= h - 5; ++y) {
            bool all = true;
            for (int i = 0; i < 16; ++i) {
                // Counts through the block row by row: i = 6 is row 1, column 2.
                all = all && light[static_cast<std::size_t>(y + i / 4) * w + x + i % 4];
            }
            if (all) {
                // The block is light throughout and connected, so its first pixel speaks for all
                // of it. If no profile filled the region it is still marker and this does nothing;
                // otherwise the whole black region becomes white.
                referenceFill(out, x, y, black, white);
            }
        }
    }
    return out;
}

// Grey levels whose darkness (255 - level) sits on or beside a profile bound.
int edgeGrey(std::mt19937& random) {
    static const int darkness[] = {14,  15,  16,  69,  70,  71,  99,  100, 101, 120, 121, 124, 125, 126,
                                   159, 160, 179, 180, 189, 190, 199, 200, 201, 219, 220, 255, 0};
    // Darkness 70 gives level 185 and 71 gives 184, one on each side of an "at most 70" bound.
    // Evenly spread levels would seldom land there.
    return 255 - darkness[random() % std::size(darkness)];
}

// Light letters with dark outlines, light patches and noise.
cv::Mat outlinedScene(std::mt19937& random, int width, int height) {
    cv::Mat m(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // One pixel in eight gets a random colour. The others are grey with red moved by at
            // most one level, which shifts the mean by a third; rounding takes that back, so the
            // darkness stays on the chosen bound although the channels differ.
            const int kind = static_cast<int>(random() % 8);
            Colour c;
            if (kind == 0) {
                c = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                     static_cast<std::uint8_t>(random())};
            } else {
                const auto v = static_cast<std::uint8_t>(edgeGrey(random));
                c = {v, v,
                     static_cast<std::uint8_t>(std::clamp(v + static_cast<int>(random() % 3) - 1, 0, 255))};
            }
            put(m, x, y, c);
        }
    }
    // One shape for every 60 pixels: 360 at 240x90, none at 5x5.
    for (int i = 0; i < width * height / 60; ++i) {
        const int x = static_cast<int>(random() % static_cast<unsigned>(width));
        const int y = static_cast<int>(random() % static_cast<unsigned>(height));
        const int w = 1 + static_cast<int>(random() % 6);
        const int h = 1 + static_cast<int>(random() % 8);
        // Shapes may hang over the edge, so both rectangles are cut to the image before they are
        // used as a region. The outline goes first and the inside is painted over it, with
        // darkness 230 around 40. Insides two or three pixels wide fit the horizontal profiles,
        // unless a later shape covers them.
        const cv::Rect outline = cv::Rect(x - 1, y - 1, w + 2, h + 2) & cv::Rect(0, 0, width, height);
        m(outline).setTo(cv::Scalar::all(255 - 230));
        m(cv::Rect(x, y, w, h) & cv::Rect(0, 0, width, height)).setTo(cv::Scalar::all(255 - 40));
    }
    return m;
}

TEST(OutlineFillEquivalenceTest, MatchesTheRuleOnRandomScenes) {
    std::mt19937 random(77);
    // Small shapes for the edges, large ones so that rare darkness
    // sequences (a profile that only one bound separates from another) occur.
    for (const auto& [width, height, trials] :
         {std::array{1, 1, 1}, {5, 5, 2}, {17, 9, 2}, {33, 12, 2}, {101, 37, 2}, {240, 90, 6}}) {
        for (int trial = 0; trial < trials; ++trial) {
            const cv::Mat input = outlinedScene(random, width, height);
            const cv::Mat expected = referenceOutlineFill(input);
            // Each vector level up to the detected one has to agree with the same reference, so a
            // fault in one code path is not hidden by another.
            for (int level = 1; level <= detail::simd::detectedSimdLevel(); ++level) {
                detail::simd::capSimdLevel(level);
                // outlineFill() works in place, so each level gets its own copy of the scene.
                cv::Mat actual = input.clone();
                outlineFill(actual);
                ASSERT_EQ(actual.size(), expected.size());
                int differing = 0;
                for (int y = 0; y < height; ++y) {
                    for (int x = 0; x < width; ++x) {
                        differing += at(actual, x, y) != at(expected, x, y) ? 1 : 0;
                    }
                }
                ASSERT_EQ(differing, 0) << width << "x" << height << " trial " << trial << " level " << level;
            }
            // The cap outlasts the loop, so it is set back to 3 for the code that runs afterwards.
            detail::simd::capSimdLevel(3);
        }
    }
}

TEST(SolidBlocksTest, VisitsExactlyTheSolidBlocksBottomRowFirst) {
    std::mt19937 random(5);
    for (const int n : {1, 2, 3, 4, 5, 7, 14, 16}) {
        for (const auto& [width, height] : {std::pair{1, 1}, {9, 6}, {40, 30}, {70, 33}}) {
            // Mostly solid planes with holes, so that blocks of every size occur.
            std::vector<std::uint8_t> solid(static_cast<std::size_t>(width) * height);
            for (auto& cell : solid) {
                // A cell is a hole once in n + 20 draws, so larger blocks meet fewer holes: one in
                // 21 for n = 1, one in 36 for n = 16.
                cell = random() % (n + 20) != 0 ? 1 : 0;
            }
            // The limits are the last position that fits or up to two less. They go negative when
            // the block is larger than the plane, as with n = 16 on 1x1, and then no visit is
            // expected.
            const int maxX = width - n - static_cast<int>(random() % 3);
            const int maxY = height - n - static_cast<int>(random() % 3);
            std::vector<std::pair<int, int>> expected;
            // Rows from the bottom up, left to right within a row. The lists are compared element
            // by element, so the order of the visits counts as well as their set.
            for (int y = std::min(maxY, height - n); y >= 0; --y) {
                for (int x = 0; x <= std::min(maxX, width - n); ++x) {
                    bool all = true;
                    for (int i = 0; i < n * n; ++i) {
                        // Cell i of the block lies in row i / n and column i % n: for n = 5, i = 7
                        // is row 1, column 2.
                        all = all && solid[static_cast<std::size_t>(y + i / n) * width + x + i % n] != 0;
                    }
                    if (all) {
                        expected.emplace_back(x, y);
                    }
                }
            }
            std::vector<std::pair<int, int>> visited;
            detail::forEachSolidBlock(solid, width, height, n, maxX, maxY,
                                      [&](int x, int y) { visited.emplace_back(x, y); });
            EXPECT_EQ(visited, expected) << "n " << n << ", " << width << "x" << height;
        }
    }
}

} // namespace
} // namespace glx::recognition
