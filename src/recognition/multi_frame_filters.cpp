#include "recognition/multi_frame_filters.h"

#include "recognition/pixel_kernel.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace glx::recognition {

namespace {

// Each game's classes give a bit set per pixel in two roles: `first` for the
// pixel of frame 0, `second` for the pixel of the later frame. A pair holds
// when the two sets share a bit; symmetric classes set the same bits in both
// roles. Tests use & and | on 0/1 values so that the loops stay branch-free
// and vectorise.
using Bits = std::uint8_t;

inline Bits in(int v, int low, int high) {
    return static_cast<Bits>((v >= low) & (v <= high));
}

struct EldenRing {
    int low;
    Bits first(int r, int g, int b, int) const {
        return in(r, low, 240) & in(g, low, 240) & in(b, low, 240) & in(r - g, -25, 30) & in(r - b, -25, 30);
    }
    Bits second(int r, int g, int b, int x) const { return first(r, g, b, x); }
};

struct Gta4 {
    int wideFrom; // columns W/7 .. (W/7)*6 also accept the red class
    int wideTo;
    static Bits is(int r, int g, int b, int rr, int gg, int bb) {
        return static_cast<Bits>((r == rr) & (g == gg) & (b == bb));
    }
    static Bits exact(int r, int g, int b) {
        return static_cast<Bits>(is(r, g, b, 225, 225, 225) | (is(r, g, b, 140, 140, 140) << 1)
                                 | (is(r, g, b, 51, 105, 114) << 2) | (is(r, g, b, 215, 197, 121) << 3)
                                 | (is(r, g, b, 153, 69, 69) << 4) | (is(r, g, b, 81, 109, 162) << 5));
    }
    Bits first(int r, int g, int b, int x) const {
        const Bits wide = in(x, wideFrom, wideTo) & static_cast<Bits>((r >= 215) & (g >= 17) & (b >= 110));
        return static_cast<Bits>(exact(r, g, b) | (wide << 6));
    }
    Bits second(int r, int g, int b, int x) const {
        const Bits wide = in(x, wideFrom, wideTo) & is(r, g, b, 215, 17, 110);
        return static_cast<Bits>(exact(r, g, b) | (wide << 6));
    }
};

struct Gta5 {
    int lightLow;
    int a, b, c; // -a <= R - G <= b, -10 <= R - B <= c
    Bits first(int r, int g, int bl, int) const {
        const Bits diffs = in(r - g, -a, b) & in(r - bl, -10, c);
        const Bits c1 = diffs & in(r, lightLow, 255) & in(g, lightLow, 255) & in(bl, lightLow, 255);
        const Bits c2 = diffs & in(r, 120, 150) & in(g, 120, 150) & in(bl, 120, 150);
        const Bits c3 = in(r, 210, 240) & in(g, 180, 200) & in(bl, 70, 80);
        const Bits c4 = in(r, 200, 240) & in(g, 45, 60) & in(bl, 45, 60);
        const Bits c5 = in(r, 85, 100) & in(g, 165, 200) & in(bl, 205, 240);
        return static_cast<Bits>(c1 | (c2 << 1) | (c3 << 2) | (c4 << 3) | (c5 << 4));
    }
    Bits second(int r, int g, int bl, int x) const { return first(r, g, bl, x); }
};

struct MaxPayne3Video4k {
    Bits first(int r, int g, int b, int) const {
        const Bits c1 = in(r, 165, 255) & in(g, 165, 255) & in(b, 165, 255) & in(r - g, -16, 15) & in(r - b, -20, 25);
        const Bits c2 = in(r, 120, 160) & in(g, 120, 160) & in(b, 120, 160) & in(r - g, -10, 10) & in(r - b, -10, 10);
        return static_cast<Bits>(c1 | (c2 << 1));
    }
    Bits second(int r, int g, int b, int x) const { return first(r, g, b, x); }
};

struct MaxPayne3 {
    Bits first(int r, int g, int b, int) const {
        const Bits near = in(r - g, -5, 5) & in(r - b, -5, 5);
        const Bits c1 = near & in(r, 165, 255) & in(g, 165, 255) & in(b, 165, 255);
        const Bits c2 = near & in(r, 100, 150) & in(g, 100, 150) & in(b, 100, 150);
        return static_cast<Bits>(c1 | (c2 << 1));
    }
    Bits second(int r, int g, int b, int x) const { return first(r, g, b, x); }
};

bool sameShape(std::span<const cv::Mat> frames) {
    if (frames.empty() || frames[0].type() != CV_8UC3) {
        return false;
    }
    return std::all_of(frames.begin(), frames.end(),
                       [&](const cv::Mat& f) { return f.size() == frames[0].size() && f.type() == CV_8UC3; });
}

// Pixel survives when frame 0 pairs with every later frame (with itself when
// there is only one). The black-then-invert steps collapse into writing the
// final mask directly: survivors black, the rest white.
template <typename Classes>
[[gnu::always_inline]] inline void combine(std::span<const cv::Mat> frames, cv::Mat& result, Classes classes) {
    const cv::Mat& first = frames[0];
    const int width = first.cols;
    const std::size_t count = frames.size();
    std::vector<Bits> firstBits(static_cast<std::size_t>(width));
    std::vector<Bits> alive(static_cast<std::size_t>(width));
    Bits* __restrict fb = firstBits.data();
    Bits* __restrict live = alive.data();
    for (int y = 0; y < first.rows; ++y) {
        const std::uint8_t* f0 = first.ptr<std::uint8_t>(y);
        for (int x = 0; x < width; ++x) {
            fb[x] = classes.first(f0[3 * x + 2], f0[3 * x + 1], f0[3 * x], x);
            live[x] = 1;
        }
        for (std::size_t k = (count > 1 ? 1 : 0); k < count; ++k) {
            const std::uint8_t* fk = frames[k].ptr<std::uint8_t>(y);
            for (int x = 0; x < width; ++x) {
                const Bits second = classes.second(fk[3 * x + 2], fk[3 * x + 1], fk[3 * x], x);
                live[x] = static_cast<Bits>(live[x] & ((fb[x] & second) != 0));
            }
        }
        std::uint8_t* out = result.ptr<std::uint8_t>(y);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t v = live[x] ? 0 : 255;
            out[3 * x] = v;
            out[3 * x + 1] = v;
            out[3 * x + 2] = v;
        }
    }
}

bool prepare(std::span<const cv::Mat> frames, cv::Mat& result) {
    if (!sameShape(frames) || frames[0].empty()) {
        result = cv::Mat(0, 0, CV_8UC3);
        return false;
    }
    result.create(frames[0].size(), CV_8UC3);
    return true;
}

GLX_PIXEL_CLONES
void eldenRingKernel(std::span<const cv::Mat> frames, cv::Mat& result, int low) {
    combine(frames, result, EldenRing{low});
}

GLX_PIXEL_CLONES
void gta4Kernel(std::span<const cv::Mat> frames, cv::Mat& result, int from, int to) {
    combine(frames, result, Gta4{from, to});
}

GLX_PIXEL_CLONES
void gta5Kernel(std::span<const cv::Mat> frames, cv::Mat& result, Gta5 classes) {
    combine(frames, result, classes);
}

GLX_PIXEL_CLONES
void maxPayne3Kernel(std::span<const cv::Mat> frames, cv::Mat& result, bool video4k) {
    if (video4k) {
        combine(frames, result, MaxPayne3Video4k{});
    } else {
        combine(frames, result, MaxPayne3{});
    }
}

} // namespace

void eldenRingFilter(std::span<const cv::Mat> frames, cv::Mat& result, const QString& resolution) {
    if (prepare(frames, result)) {
        eldenRingKernel(frames, result, resolution == QLatin1String("1600x900") ? 90 : 100);
    }
}

void gta4Filter(std::span<const cv::Mat> frames, cv::Mat& result, const QString&) {
    if (prepare(frames, result)) {
        const int seventh = frames[0].cols / 7;
        gta4Kernel(frames, result, seventh, seventh * 6);
    }
}

void maxPayne3Filter(std::span<const cv::Mat> frames, cv::Mat& result, const QString& resolution) {
    if (prepare(frames, result)) {
        maxPayne3Kernel(frames, result, resolution == QLatin1String("video 3840x2160"));
    }
}

void gta5Filter(std::span<const cv::Mat> frames, cv::Mat& result, const QString& resolution) {
    if (!prepare(frames, result)) {
        return;
    }
    Gta5 classes{resolution == QLatin1String("1280x720") ? 150 : 170, 5, 5, 10};
    if (resolution == QLatin1String("1920x1080")) {
        classes.a = 10;
        classes.b = 25;
        classes.c = 25;
    }
    gta5Kernel(frames, result, classes);

    const int width = result.cols;
    const int height = result.rows;
    const int left = std::max(width / 2 - height / 2, 0);
    const int right = std::min(width / 2 - height / 2 + height, width - 1);
    const int bottom = std::min(height / 2, height - 1);
    for (int y = 0; y <= bottom; ++y) {
        const std::uint8_t* p = result.ptr<std::uint8_t>(y);
        for (int x = left; x <= right; ++x) {
            if (p[3 * x] == 0) {
                return;
            }
        }
    }
    result = result.rowRange(height / 2, height / 2 + height / 2).clone();
}

} // namespace glx::recognition
