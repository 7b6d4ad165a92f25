#include "recognition/multi_frame_filters.h"

#include "recognition/pixel_kernel.h"

#include <algorithm>
#include <cstdint>

namespace glx::recognition {

namespace {

// A colour class test gives a bit set per pixel in two roles: `first` for the
// pixel of frame 0, `second` for the pixel of the later frame. A pair holds
// when the two sets share a bit. Symmetric classes set the same bit in both roles.
struct Roles {
    std::uint32_t first;
    std::uint32_t second;
};

struct EldenRing {
    int low;
    Roles operator()(int r, int g, int b, int) const {
        const bool in = r >= low && r <= 240 && g >= low && g <= 240 && b >= low && b <= 240 && r - g >= -25
                        && r - g <= 30 && r - b >= -25 && r - b <= 30;
        const std::uint32_t bit = in ? 1u : 0u;
        return {bit, bit};
    }
};

struct Gta4 {
    int wideFrom; // columns W/7 .. (W/7)*6 also accept the red class
    int wideTo;
    Roles operator()(int r, int g, int b, int x) const {
        auto is = [&](int rr, int gg, int bb) { return r == rr && g == gg && b == bb; };
        std::uint32_t exact = (is(225, 225, 225) ? 1u : 0u) | (is(140, 140, 140) ? 2u : 0u)
                              | (is(51, 105, 114) ? 4u : 0u) | (is(215, 197, 121) ? 8u : 0u)
                              | (is(153, 69, 69) ? 16u : 0u) | (is(81, 109, 162) ? 32u : 0u);
        const bool wide = x >= wideFrom && x <= wideTo;
        const std::uint32_t first = (wide && r >= 215 && g >= 17 && b >= 110) ? 64u : 0u;
        const std::uint32_t second = (wide && is(215, 17, 110)) ? 64u : 0u;
        return {exact | first, exact | second};
    }
};

struct Gta5 {
    int lightLow;
    int a, b, c; // -a <= R - G <= b, -10 <= R - B <= c
    Roles operator()(int r, int g, int bl, int) const {
        const bool diffs = r - g >= -a && r - g <= b && r - bl >= -10 && r - bl <= c;
        const bool c1 = diffs && r >= lightLow && g >= lightLow && bl >= lightLow;
        const bool c2 = diffs && r >= 120 && r <= 150 && g >= 120 && g <= 150 && bl >= 120 && bl <= 150;
        const bool c3 = r >= 210 && r <= 240 && g >= 180 && g <= 200 && bl >= 70 && bl <= 80;
        const bool c4 = r >= 200 && r <= 240 && g >= 45 && g <= 60 && bl >= 45 && bl <= 60;
        const bool c5 = r >= 85 && r <= 100 && g >= 165 && g <= 200 && bl >= 205 && bl <= 240;
        const std::uint32_t bits = (c1 ? 1u : 0u) | (c2 ? 2u : 0u) | (c3 ? 4u : 0u) | (c4 ? 8u : 0u) | (c5 ? 16u : 0u);
        return {bits, bits};
    }
};

struct MaxPayne3 {
    bool video4k;
    Roles operator()(int r, int g, int b, int) const {
        bool c1 = false;
        bool c2 = false;
        if (video4k) {
            c1 = r >= 165 && g >= 165 && b >= 165 && r - g >= -16 && r - g <= 15 && r - b >= -20 && r - b <= 25;
            c2 = r >= 120 && r <= 160 && g >= 120 && g <= 160 && b >= 120 && b <= 160 && r - g >= -10
                 && r - g <= 10 && r - b >= -10 && r - b <= 10;
        } else {
            const bool near = r - g >= -5 && r - g <= 5 && r - b >= -5 && r - b <= 5;
            c1 = near && r >= 165 && g >= 165 && b >= 165;
            c2 = near && r >= 100 && r <= 150 && g >= 100 && g <= 150 && b >= 100 && b <= 150;
        }
        const std::uint32_t bits = (c1 ? 1u : 0u) | (c2 ? 2u : 0u);
        return {bits, bits};
    }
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
    for (int y = 0; y < first.rows; ++y) {
        const std::uint8_t* f0 = first.ptr<std::uint8_t>(y);
        std::uint8_t* out = result.ptr<std::uint8_t>(y);
        // Start with frame 0's own class set, then narrow per frame.
        for (int x = 0; x < width; ++x) {
            const Roles r0 = classes(f0[3 * x + 2], f0[3 * x + 1], f0[3 * x], x);
            out[3 * x] = (r0.first != 0) ? 0 : 255;
        }
        for (std::size_t k = (count > 1 ? 1 : 0); k < count; ++k) {
            const std::uint8_t* fk = frames[k].ptr<std::uint8_t>(y);
            for (int x = 0; x < width; ++x) {
                const Roles r0 = classes(f0[3 * x + 2], f0[3 * x + 1], f0[3 * x], x);
                const Roles rk = classes(fk[3 * x + 2], fk[3 * x + 1], fk[3 * x], x);
                const bool pair = (r0.first & rk.second) != 0;
                out[3 * x] = pair ? out[3 * x] : 255;
            }
        }
        for (int x = 0; x < width; ++x) {
            out[3 * x + 1] = out[3 * x];
            out[3 * x + 2] = out[3 * x];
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
    combine(frames, result, MaxPayne3{video4k});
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
