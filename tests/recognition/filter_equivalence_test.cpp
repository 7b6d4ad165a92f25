// The per-pixel and multi-frame filters run as byte-vector kernels. These
// tests hold them to plain per-pixel versions of the same rules on random
// images rich in boundary colours, at every instruction-set level this CPU
// offers, on widths that leave partial vector blocks and on sub-images whose
// rows are not contiguous.

#include "recognition/box_filters.h"
#include "recognition/colour_filters.h"
#include "recognition/multi_frame_filters.h"
#include "recognition/pixel_kernel.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace glx::recognition {
namespace {

using Rule = std::function<bool(int r, int g, int b)>;

// Channel values that sit on, or one step beside, the bounds the filters use.
const std::vector<int>& edgeValues() {
    // Built once, on first use. Each bound k adds k-1, k and k+1 where they fit a byte, so 0 adds
    // 0 and 1. Bounds close together, such as 5 and 6, add some values twice, which only makes
    // those more likely to be drawn.
    static const std::vector<int> values = [] {
        std::vector<int> v;
        for (const int k : {0,   5,   6,   17,  19,  20,  24,  40,  41,  45,  50,  51,  60,  61,  65,
                            69,  70,  71,  74,  75,  76,  80,  81,  85,  86,  90,  100, 101, 105, 106,
                            109, 110, 114, 115, 119, 120, 121, 125, 140, 150, 153, 159, 160, 162, 165,
                            170, 179, 180, 190, 197, 200, 205, 210, 215, 220, 225, 235, 240, 245, 255}) {
            for (const int d : {-1, 0, 1}) {
                if (k + d >= 0 && k + d <= 255) {
                    v.push_back(k + d);
                }
            }
        }
        return v;
    }();
    return values;
}

// Pixels drawn as uniform noise, edge values, or grey-ish colours whose
// channels differ by a few steps (where the channel-difference bounds bite).
class PixelSource {
public:
    // The seed and the order of calls settle all draws. The output of mt19937 is set by the C++
    // standard, and the code reduces it with % rather than a library distribution, whose results
    // may differ between implementations.
    explicit PixelSource(unsigned seed) : random_(seed) {}

    int channel() {
        // One draw in three is uniform over 0 to 255; remainders 1 and 2 both take an edge value.
        switch (random_() % 3) {
        case 0:
            return static_cast<int>(random_() % 256);
        default:
            return edgeValues()[random_() % edgeValues().size()];
        }
    }

    std::array<int, 3> pixel() {
        // About a third of the pixels are near grey. The remainder of 61 is 0 to 60, so green and
        // blue lie within 30 of red, and the clamp keeps them in a byte: base 250 plus 30 becomes
        // 255.
        if (random_() % 3 == 0) {
            const int base = channel();
            const auto near = [&] {
                return std::clamp(base + static_cast<int>(random_() % 61) - 30, 0, 255);
            };
            return {base, near(), near()};
        }
        // A braced list is evaluated left to right, so red, green and blue take their draws in a
        // set order and the image is repeatable.
        return {channel(), channel(), channel()};
    }

    cv::Mat image(int width, int height) {
        cv::Mat m(height, width, CV_8UC3);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                set(m, x, y, pixel());
            }
        }
        return m;
    }

    // A later frame: most pixels as in `frame`, some replaced.
    cv::Mat laterFrame(const cv::Mat& frame) {
        // Copying a cv::Mat shares its pixels, so without the clone the replacements below would
        // also change the first frame.
        cv::Mat m = frame.clone();
        for (int y = 0; y < m.rows; ++y) {
            for (int x = 0; x < m.cols; ++x) {
                if (random_() % 4 == 0) {
                    set(m, x, y, pixel());
                }
            }
        }
        return m;
    }

    std::mt19937& random() { return random_; }

    // Takes red, green, blue and stores them in OpenCV's blue, green, red order; rgb() below is
    // the inverse. The address comes from the row pointer, so views whose rows are not contiguous
    // work too.
    static void set(cv::Mat& m, int x, int y, std::array<int, 3> rgb) {
        auto* p = m.ptr<std::uint8_t>(y) + 3 * x;
        p[0] = static_cast<std::uint8_t>(rgb[2]);
        p[1] = static_cast<std::uint8_t>(rgb[1]);
        p[2] = static_cast<std::uint8_t>(rgb[0]);
    }

private:
    std::mt19937 random_;
};

std::array<int, 3> rgb(const cv::Mat& m, int x, int y) {
    const auto* p = m.ptr<std::uint8_t>(y) + 3 * x;
    return {p[2], p[1], p[0]};
}

// Gives the expected image for a rule: black where it accepts the colour, white elsewhere. It
// writes to a new matrix, so the source stays available for the failure message.
cv::Mat referenceMask(const cv::Mat& source, const Rule& black) {
    cv::Mat out(source.size(), CV_8UC3);
    for (int y = 0; y < source.rows; ++y) {
        for (int x = 0; x < source.cols; ++x) {
            const auto [r, g, b] = rgb(source, x, y);
            const int v = black(r, g, b) ? 0 : 255;
            PixelSource::set(out, x, y, {v, v, v});
        }
    }
    return out;
}

// Reports the first pixel where the two images differ, with its source colour.
::testing::AssertionResult sameImage(const cv::Mat& expected, const cv::Mat& actual, const cv::Mat& source) {
    // This must come first, because the loop reads three bytes per pixel at the same coordinates
    // in both images.
    if (expected.size() != actual.size() || expected.type() != actual.type()) {
        return ::testing::AssertionFailure() << "size or type differs";
    }
    for (int y = 0; y < expected.rows; ++y) {
        for (int x = 0; x < expected.cols; ++x) {
            if (rgb(expected, x, y) != rgb(actual, x, y)) {
                const auto s = rgb(source, x, y);
                const auto e = rgb(expected, x, y);
                const auto a = rgb(actual, x, y);
                // One number is enough for the expected pixel, whose channels are equal in the
                // reference images. The actual pixel shows all three, so a single wrong channel is
                // visible.
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") of RGB (" << s[0] << ", " << s[1] << ", " << s[2]
                       << "): expected " << e[0] << " got " << a[0] << "," << a[1] << "," << a[2];
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Every instruction-set level the CPU has; the cap is lifted again afterwards.
class EveryLevel {
public:
    // A failed ASSERT inside the body returns from the body alone. The loop then goes on with the
    // next level, and the cap is still lifted at the end.
    template <typename Body> static void run(const Body& body) {
        for (int level = 1; level <= detail::simd::detectedSimdLevel(); ++level) {
            SCOPED_TRACE("instruction-set level " + std::to_string(level));
            detail::simd::capSimdLevel(level);
            body();
        }
        detail::simd::capSimdLevel(3);
    }
};

// Image shapes: whole vector blocks, partial ones, one pixel, and a view
// into a wider image (rows not contiguous, starting mid-row).
std::vector<cv::Mat> shapes(PixelSource& source) {
    std::vector<cv::Mat> out;
    // Widths one below, at and one above 16 and 32 cover a short, an exact and a spilling last
    // block; width 1 is less than a block of either size.
    for (const int width : {1, 15, 16, 17, 31, 32, 33, 95, 200}) {
        out.push_back(source.image(width, 7));
    }
    cv::Mat wide = source.image(150, 9);
    // The view's rows hold 77 * 3 = 231 bytes but start 450 bytes apart, and the first begins 15
    // bytes into its parent row. The view shares ownership of the pixels, so they outlive the
    // local variable.
    out.push_back(wide(cv::Rect(5, 2, 77, 6)));
    return out;
}

// Runs a filter that overwrites its argument on each shape and at each level, and compares the
// result with the per-pixel rule. The inputs are drawn once, before the level loop, so the levels
// are tested on the same pixels.
void expectInPlaceFilterMatches(const std::function<void(cv::Mat&)>& filter, const Rule& black,
                                unsigned seed) {
    PixelSource source(seed);
    const std::vector<cv::Mat> inputs = shapes(source);
    EveryLevel::run([&] {
        for (const cv::Mat& input : inputs) {
            cv::Mat actual = input.clone();
            filter(actual);
            ASSERT_TRUE(sameImage(referenceMask(input, black), actual, input))
                << input.cols << "x" << input.rows;
            // A view is filtered in place without touching the pixels around it.
            if (!input.isContinuous()) {
                // The clone above packs the rows together, so a filter has not yet met a gap
                // between rows. Here the pixels are copied into the middle of a larger image,
                // leaving one row above and below and two columns on each side.
                cv::Mat view = input.clone();
                cv::Mat parent(view.rows + 2, view.cols + 4, CV_8UC3, cv::Scalar(1, 2, 3));
                cv::Mat inner = parent(cv::Rect(2, 1, view.cols, view.rows));
                view.copyTo(inner);
                filter(inner);
                EXPECT_TRUE(sameImage(referenceMask(input, black), inner, input));
                // The border was filled with blue 1, green 2, red 3, which rgb() returns as 3, 2,
                // 1. The two pixels checked lie just left of the view's first row and just right
                // of its last, where a write past a row's end would land.
                EXPECT_EQ(rgb(parent, 1, 1), (std::array<int, 3>{3, 2, 1}));
                EXPECT_EQ(rgb(parent, 2 + view.cols, view.rows), (std::array<int, 3>{3, 2, 1}));
            }
        }
    });
}

int roundHalfEven(double v) {
    // nearbyint follows the current rounding mode, which by default sends ties to the even
    // neighbour, so 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(v));
}

TEST(FilterEquivalenceTest, ColourRangeFilterMatchesRule) {
    std::mt19937 random(11);
    for (int trial = 0; trial < 24; ++trial) {
        std::array<ChannelRange, 3> ranges;
        for (auto& range : ranges) {
            const int a = static_cast<int>(random() % 256);
            const int b = static_cast<int>(random() % 256);
            // Trials cycle through single values, full ranges and two rounds of random ranges,
            // whose ends are sorted so that low never exceeds high.
            switch (trial % 4) {
            case 0:
                range = {a, a};
                break; // a single value
            case 1:
                range = {0, 255};
                break; // everything
            default:
                range = {std::min(a, b), std::max(a, b)};
                break;
            }
        }
        // Even trials use mode 1 and odd ones mode 2. Full ranges therefore meet mode 2, where no
        // pixel is outside and the whole image must turn white, while random ranges meet both
        // modes.
        const int mode = 1 + trial % 2;
        SCOPED_TRACE("trial " + std::to_string(trial));
        const ColourRanges cr{ranges[0], ranges[1], ranges[2]};
        expectInPlaceFilterMatches([&](cv::Mat& m) { colourRangeFilter(m, cr, mode); },
                                   [&](int r, int g, int b) {
                                       const bool inside = r >= cr.red.low && r <= cr.red.high &&
                                                           g >= cr.green.low && g <= cr.green.high &&
                                                           b >= cr.blue.low && b <= cr.blue.high;
                                       return mode == 2 ? !inside : inside;
                                   },
                                   100 + static_cast<unsigned>(trial));
    }
}

TEST(FilterEquivalenceTest, GreyAndLuminanceThresholdsMatchRoundedRules) {
    // Thresholds around both ends and the middle, odd and even (the luminance
    // tie at .5 rounds to the even neighbour).
    for (const int threshold : {-1, 0, 1, 2, 64, 65, 100, 127, 128, 200, 254, 255, 256, 300}) {
        // Mode 3 stands for a mode other than 2, and both filters must treat it like mode 1.
        // Thresholds such as -1 and 300 lie outside the byte range, so they must give an image of
        // one colour.
        for (const int mode : {1, 2, 3}) {
            SCOPED_TRACE("threshold " + std::to_string(threshold) + " mode " + std::to_string(mode));
            expectInPlaceFilterMatches([&](cv::Mat& m) { greyThreshold(m, threshold, mode); },
                                       [&](int r, int g, int b) {
                                           // The sum divided by 3 ends in 0, 1/3 or 2/3, so a grey
                                           // value never ties: 193 / 3 = 64.33 gives 64.
                                           const int grey = roundHalfEven((r + g + b) / 3.0);
                                           return mode == 2 ? grey < threshold : grey >= threshold;
                                       },
                                       static_cast<unsigned>(threshold * 7 + mode));
            expectInPlaceFilterMatches([&](cv::Mat& m) { luminanceThreshold(m, mode, threshold); },
                                       [&](int r, int g, int b) {
                                           // exact thousandths, then half to even
                                           const int n = 299 * r + 587 * g + 114 * b;
                                           // Whole-number arithmetic makes ties exact, where a
                                           // floating-point sum could land beside .5. For (95,
                                           // 247, 229), n is 199500, so y is 199 with rest 500;
                                           // 199 is odd and goes up to 200.
                                           int y = n / 1000;
                                           const int rest = n % 1000;
                                           if (rest > 500 || (rest == 500 && y % 2 == 1)) {
                                               ++y;
                                           }
                                           return mode == 2 ? y >= threshold : y < threshold;
                                       },
                                       static_cast<unsigned>(threshold * 5 + mode));
        }
    }
}

TEST(FilterEquivalenceTest, LuminanceTiesRoundToEven) {
    // Colours whose n = 299 R + 587 G + 114 B ends in 500 (such as (0, 0, 250),
    // 28500, which rounds to 28) sit exactly between two luminances; each is
    // checked against thresholds on both sides of its even neighbour.
    int ties = 0;
    for (int r = 0; r < 256 && ties < 40; r += 3) {
        for (int g = 0; g < 256 && ties < 40; g += 5) {
            for (int b = 0; b < 256; ++b) {
                const int n = 299 * r + 587 * g + 114 * b;
                if (n % 1000 != 500) {
                    continue;
                }
                ++ties;
                // The quotient is the lower neighbour and is kept when even: 28500 gives 28, while
                // 199500 gives 200.
                const int rounded = (n / 1000) % 2 == 0 ? n / 1000 : n / 1000 + 1;
                // The first threshold must give white and the second black. Rounding to the
                // neighbour above would fail the second check, and rounding to the one below would
                // fail the first.
                for (const int threshold : {rounded, rounded + 1}) {
                    cv::Mat m(1, 1, CV_8UC3, cv::Scalar(b, g, r));
                    luminanceThreshold(m, 1, threshold);
                    // mode 1: Y < threshold is black
                    EXPECT_EQ(m.at<cv::Vec3b>(0, 0)[0], rounded < threshold ? 0 : 255)
                        << r << "," << g << "," << b << " t " << threshold;
                }
                // Taking one tie per red and green pair spreads the 40 ties over more colours.
                break;
            }
        }
    }
    // Without this the test would pass even if the search found no ties.
    EXPECT_GE(ties, 20);
}

TEST(FilterEquivalenceTest, BoxFiltersMatchTheirBoxes) {
    struct Case {
        const char* name;
        std::function<void(cv::Mat&)> filter;
        Rule black;
        bool inPlace = true; // false: the filter gives a new image
    };
    // The gamepad and keyboard name filters share these three boxes; the keyboard rule adds a grey
    // one. On whole numbers r >= 121 equals r > 120, so the first box is also the yellow box of
    // the Divinity line rule.
    const auto nameBoxes = [](int r, int g, int b) {
        return (r >= 121 && g >= 101 && b <= 19) ||
               (r >= 106 && r <= 179 && g >= 61 && g <= 119 && b >= 6 && b <= 74) ||
               (r >= 71 && r <= 159 && g >= 81 && g <= 179 && b >= 41 && b <= 119);
    };
    const auto eso = [](int least) {
        return [least](int r, int g, int b) {
            return r <= 24 && g >= least && b >= least && std::abs(g - b) <= 5;
        };
    };
    // The resolution changes the least red and the greatest blue of the orange box, here a and c.
    // The brown box is the same for both.
    const auto dying = [](int a, int c) {
        return [a, c](int r, int g, int b) {
            return (a <= r && r <= 245 && g >= 115 && g <= 125 && b <= c) ||
                   (r >= 110 && r <= 120 && g >= 50 && g <= 65 && b >= 5 && b <= 20);
        };
    };
    const Case cases[] = {
        {"Divinity line", [](cv::Mat& m) { divinityLineFilter(m); },
         [](int r, int g, int b) { return (r > 120 && g > 100 && b < 20) || (r > 100 && g > 85 && b > 75); }},
        {"Divinity name, gamepad", [](cv::Mat& m) { divinityNameFilterGamepad(m); }, nameBoxes},
        {"Divinity name, keyboard (no crop: one tall line)",
         [](cv::Mat& m) { divinityNameFilterKeyboard(m, m.rows, 1, m.cols); },
         [&](int r, int g, int b) { return nameBoxes(r, g, b) || (r >= 101 && g >= 86 && b >= 76); }, false},
        {"Elder Scrolls Online, 1920x1080", [](cv::Mat& m) { elderScrollsFilter(m, 1920, 1080); }, eso(190)},
        {"Elder Scrolls Online, 1600x900", [](cv::Mat& m) { elderScrollsFilter(m, 1600, 900); }, eso(160)},
        {"Dying Light", [](cv::Mat& m) { dyingLightFilter(m, "1920x1080"); }, dying(225, 20)},
        {"Dying Light 1280x720", [](cv::Mat& m) { dyingLightFilter(m, "1280x720"); }, dying(220, 40)},
        {"Fallout 4 name",
         [](cv::Mat& m) {
             // The filter writes to a separate image, which then replaces m so that the case fits
             // the common signature. A split at m.rows gives the whole image to the name; the
             // split at 0 below gives it all to the line.
             cv::Mat out;
             fallout4NameFilter(m, out, m.rows);
             m = out;
         },
         [](int r, int g, int b) { return r <= 40 && g >= 240 && b <= 40; }, false},
        {"Fallout 4 line",
         [](cv::Mat& m) {
             cv::Mat out;
             fallout4LineFilter(m, out, 0);
             m = out;
         },
         [](int r, int g, int b) { return r <= 50 && g >= 200 && b >= 200; }, false},
    };
    unsigned seed = 500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The helper also checks the pixels around a view. That has no meaning for a filter that
        // gives a new image, so those are compared on clones alone.
        if (c.inPlace) {
            expectInPlaceFilterMatches(c.filter, c.black, seed++);
            continue;
        }
        PixelSource source(seed++);
        const std::vector<cv::Mat> inputs = shapes(source);
        EveryLevel::run([&] {
            for (const cv::Mat& input : inputs) {
                cv::Mat actual = input.clone();
                c.filter(actual);
                ASSERT_TRUE(sameImage(referenceMask(input, c.black), actual, input)) << input.cols;
            }
        });
    }
}

// The multi-frame rule written out: classes per game as (first, second) tests
// of one pixel, a pair holds when some class accepts both pixels.
struct ClassRule {
    // The first test sees the pixel of frame 0 and the second the same pixel of a later frame.
    // Both get the column, because one Grand Theft Auto IV class holds only in part of the width.
    std::function<bool(std::array<int, 3>, int x)> first;
    std::function<bool(std::array<int, 3>, int x)> second;
};

bool within(int v, int lo, int hi) {
    return v >= lo && v <= hi;
}

// A pixel is black when frame 0 forms an accepted pair with each later frame; later frames are not
// compared with one another. The accepting class may differ from pair to pair.
cv::Mat referenceMultiFrame(const std::vector<cv::Mat>& frames, const std::vector<ClassRule>& classes) {
    cv::Mat out(frames[0].size(), CV_8UC3);
    for (int y = 0; y < out.rows; ++y) {
        for (int x = 0; x < out.cols; ++x) {
            bool kept = true;
            // A lone frame is paired with itself, so its pixel must pass both tests of one class.
            const std::size_t from = frames.size() > 1 ? 1 : 0;
            for (std::size_t k = from; k < frames.size(); ++k) {
                bool pair = false;
                for (const ClassRule& c : classes) {
                    pair = pair || (c.first(rgb(frames[0], x, y), x) && c.second(rgb(frames[k], x, y), x));
                }
                kept = kept && pair;
            }
            const int v = kept ? 0 : 255;
            PixelSource::set(out, x, y, {v, v, v});
        }
    }
    return out;
}

ClassRule symmetric(std::function<bool(std::array<int, 3>)> test) {
    auto f = [test](std::array<int, 3> p, int) { return test(p); };
    return {f, f};
}

// Accepts colours whose channels all lie in lo to hi and whose red stays close to green and blue.
// With differences of 25 below and 30 above, (130, 100, 155) passes, as red minus green is 30 and
// red minus blue is -25; red 131 would fail. Green and blue are not compared directly.
ClassRule greyish(int lo, int hi, int rgBelow, int rgAbove, int rbBelow, int rbAbove) {
    return symmetric([=](std::array<int, 3> p) {
        return within(p[0], lo, hi) && within(p[1], lo, hi) && within(p[2], lo, hi) &&
               within(p[0] - p[1], -rgBelow, rgAbove) && within(p[0] - p[2], -rbBelow, rbAbove);
    });
}

ClassRule box(int r0, int r1, int g0, int g1, int b0, int b1) {
    return symmetric([=](std::array<int, 3> p) {
        return within(p[0], r0, r1) && within(p[1], g0, g1) && within(p[2], b0, b1);
    });
}

TEST(FilterEquivalenceTest, MultiFrameFiltersMatchTheirClasses) {
    using Filter = void (*)(std::span<const cv::Mat>, cv::Mat&, const QString&);
    struct Case {
        const char* resolution;
        Filter filter;
        std::function<std::vector<ClassRule>(int width)> classes;
    };
    const auto elden = [](int low) {
        return [low](int) { return std::vector<ClassRule>{greyish(low, 240, 25, 30, 25, 30)}; };
    };
    const auto gta4 = [](int width) {
        std::vector<ClassRule> c;
        // Each of these colours must appear exactly, and unchanged, in both frames of a pair.
        for (const auto colour : {std::array<int, 3>{225, 225, 225},
                                  {140, 140, 140},
                                  {51, 105, 114},
                                  {215, 197, 121},
                                  {153, 69, 69},
                                  {81, 109, 162}}) {
            c.push_back(symmetric([colour](std::array<int, 3> p) { return p == colour; }));
        }
        // Integer division sets the column band, inclusive at both ends: width 141 gives 20, so
        // columns 20 to 120 count. For width 1 it gives 0, and column 0 still counts.
        const int seventh = width / 7;
        // This class is not symmetric: frame 0 may be any colour at or above (215, 17, 110) in
        // each channel, but the later frame must be exactly that colour.
        c.push_back({[=](std::array<int, 3> p, int x) {
                         return x >= seventh && x <= seventh * 6 && p[0] >= 215 && p[1] >= 17 && p[2] >= 110;
                     },
                     [=](std::array<int, 3> p, int x) {
                         return x >= seventh && x <= seventh * 6 && p == std::array<int, 3>{215, 17, 110};
                     }});
        return c;
    };
    const auto gta5 = [](int light, int a, int b, int c) {
        // The parameters are the lower end of the light greys and three limits on the channel
        // differences; red may fall below blue by at most 10 at each resolution. The three colour
        // boxes do not depend on the resolution.
        return [=](int) {
            return std::vector<ClassRule>{greyish(light, 255, a, b, 10, c), greyish(120, 150, a, b, 10, c),
                                          box(210, 240, 180, 200, 70, 80), box(200, 240, 45, 60, 45, 60),
                                          box(85, 100, 165, 200, 205, 240)};
        };
    };
    const auto maxPayne = [](int) {
        return std::vector<ClassRule>{greyish(165, 255, 5, 5, 5, 5), greyish(100, 150, 5, 5, 5, 5)};
    };
    const auto maxPayneVideo = [](int) {
        return std::vector<ClassRule>{greyish(165, 255, 16, 15, 20, 25), greyish(120, 160, 10, 10, 10, 10)};
    };
    const Case cases[] = {
        {"1920x1080", eldenRingFilter, elden(100)},
        {"1600x900", eldenRingFilter, elden(90)},
        {"1920x1080", gta4Filter, gta4},
        {"1920x1080", gta5Filter, gta5(170, 10, 25, 25)},
        {"1280x720", gta5Filter, gta5(150, 5, 5, 10)},
        {"2560x1440", gta5Filter, gta5(170, 5, 5, 10)},
        {"1920x1080", maxPayne3Filter, maxPayne},
        {"video 3840x2160", maxPayne3Filter, maxPayneVideo},
    };
    unsigned seed = 900;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resolution);
        PixelSource source(seed++);
        // Tall strips keep a text pixel in the top square, so the Grand Theft
        // Auto V top-half check leaves them whole; the GTA IV red pair is seeded.
        for (const int width : {1, 17, 33, 70, 141}) {
            for (const int frameCount : {1, 2, 3, 4}) {
                std::vector<cv::Mat> frames{source.image(width, 6)};
                for (int y = 0; y < 6; y += 2) {
                    PixelSource::set(frames[0], width / 2, y, {160, 160, 160});
                    // The column lies just inside the band, such as 21 for width 141, and the
                    // minimum keeps it within the image at width 1. This bright red is accepted by
                    // the first half of the asymmetric class.
                    PixelSource::set(frames[0], std::min(width - 1, width / 7 + 1), y + 1, {230, 40, 120});
                }
                for (int k = 1; k < frameCount; ++k) {
                    frames.push_back(source.laterFrame(frames[0]));
                    // These pixels are set after laterFrame has made its random replacements, so
                    // they can't be overwritten. They share rows 1, 3 and 5 and the column with
                    // the red in frame 0, which completes the pair.
                    for (int y = 1; y < 6; y += 2) {
                        PixelSource::set(frames.back(), std::min(width - 1, width / 7 + 1), y,
                                         {215, 17, 110});
                    }
                }
                const cv::Mat expected = referenceMultiFrame(frames, c.classes(width));
                EveryLevel::run([&] {
                    cv::Mat actual;
                    c.filter(frames, actual, c.resolution);
                    // Only the Grand Theft Auto V check may halve the result.
                    if (actual.rows == expected.rows) {
                        ASSERT_TRUE(sameImage(expected, actual, frames[0]))
                            << "width " << width << ", " << frameCount << " frames";
                    } else {
                        ASSERT_TRUE(c.filter == gta5Filter);
                        // The end of rowRange is exclusive, so a halved result must equal rows 3
                        // to 5, the lower half. The source is cut the same way, so that a failure
                        // reports the right colour.
                        ASSERT_TRUE(sameImage(expected.rowRange(3, 6), actual, frames[0].rowRange(3, 6)));
                    }
                });
            }
        }
    }
}

} // namespace
} // namespace glx::recognition
