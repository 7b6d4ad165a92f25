#include "recognition/multi_frame_filters.h"

#include "recognition/pixel_kernel.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace glx::recognition {

namespace {

namespace simd = detail::simd;
using simd::diffIn;
using simd::ge;
using simd::in;
using simd::is;

// Each game's classes give a bit set per pixel of frame 0 (`first`), and
// `pairs` tells, as a 0x00/0xFF mask, whether frame 0 and a later frame share
// a class. Each class test is a 0x00/0xFF byte mask over a vector of pixels,
// reduced to its class bit with &. `wide` is all ones in the columns where
// Grand Theft Auto IV accepts its red class, zero elsewhere.

// Classes that both pixels of a pair test alike: the pair holds when the two
// bit sets share a bit. A pixel equal to its frame-0 counterpart shares all
// of its bits, so only the pixels that changed are tested again, and only for
// the classes some of them had in frame 0 (`wanted` lets bits() leave out the
// others: their bits could not meet a frame-0 bit anyway).
template <class Classes> struct Symmetric {
    Classes classes;
    template <class V> GLX_INLINE V first(const simd::Pixels<V>& p, V wide) const {
        return classes.bits(p.r, p.g, p.b, wide, 0xFF);
    }
    template <class V>
    GLX_INLINE V pairs(V firstBits, const simd::Pixels<V>& p0, const simd::Pixels<V>& p, V wide) const {
        const V kept = reinterpret_cast<V>(firstBits != 0);
        const V changed = ~reinterpret_cast<V>((p0.r == p.r) & (p0.g == p.g) & (p0.b == p.b));
        const std::uint8_t wanted = simd::orOfLanes(firstBits & changed);
        if (wanted == 0) {
            return kept;
        }
        const V shared = reinterpret_cast<V>((firstBits & classes.bits(p.r, p.g, p.b, wide, wanted)) != 0);
        return kept & (~changed | shared);
    }
};

// Classes that hold every channel in one range test the smallest and the
// largest channel once.
template <class V> struct Spread {
    V low;
    V high;
    GLX_INLINE Spread(V r, V g, V b) : low(r < g ? r : g), high(r > g ? r : g) {
        low = low < b ? low : b;
        high = high > b ? high : b;
    }
    // lo <= every channel <= hi
    GLX_INLINE V within(std::uint8_t lo, std::uint8_t hi) const { return ge(low, lo) & simd::le(high, hi); }
};

struct EldenRing {
    std::uint8_t low;
    template <class V> GLX_INLINE V bits(V r, V g, V b, V, std::uint8_t) const {
        return Spread<V>(r, g, b).within(low, 240) & diffIn(r, g, 25, 30) & diffIn(r, b, 25, 30);
    }
};

// A pixel has at most one of the six exact colours, so the pair shares an
// exact class when the two pixels are equal and frame 0's has one of them.
struct Gta4 {
    template <class V> GLX_INLINE static V exact(V r, V g, V b) {
        return is(r, g, b, 225, 225, 225) | is(r, g, b, 140, 140, 140) | is(r, g, b, 51, 105, 114) |
               is(r, g, b, 215, 197, 121) | is(r, g, b, 153, 69, 69) | is(r, g, b, 81, 109, 162);
    }
    template <class V> GLX_INLINE V first(const simd::Pixels<V>& p, V wide) const {
        return (exact(p.r, p.g, p.b) & 1) | (wide & ge(p.r, 215) & ge(p.g, 17) & ge(p.b, 110) & 2);
    }
    template <class V>
    GLX_INLINE V pairs(V firstBits, const simd::Pixels<V>& p0, const simd::Pixels<V>& p, V) const {
        const V same = reinterpret_cast<V>((p0.r == p.r) & (p0.g == p.g) & (p0.b == p.b));
        const V red = is(p.r, p.g, p.b, 215, 17, 110);
        return reinterpret_cast<V>(((firstBits & 1 & same) | (firstBits & 2 & red)) != 0);
    }
};

struct Gta5 {
    std::uint8_t lightLow;
    std::uint8_t a, b, c; // -a <= R - G <= b, -10 <= R - B <= c
    template <class V> GLX_INLINE V bits(V r, V g, V bl, V, std::uint8_t wanted) const {
        V out = simd::splat<V>(0);
        if (wanted & 3) {
            const Spread<V> spread(r, g, bl);
            const V diffs = diffIn(r, g, a, b) & diffIn(r, bl, 10, c);
            const V c1 = ge(spread.low, lightLow);
            const V c2 = spread.within(120, 150);
            out |= diffs & ((c1 & 1) | (c2 & 2));
        }
        if (wanted & 4) {
            out |= in(r, 210, 240) & in(g, 180, 200) & in(bl, 70, 80) & 4;
        }
        if (wanted & 8) {
            out |= in(r, 200, 240) & in(g, 45, 60) & in(bl, 45, 60) & 8;
        }
        if (wanted & 16) {
            out |= in(r, 85, 100) & in(g, 165, 200) & in(bl, 205, 240) & 16;
        }
        return out;
    }
};

struct MaxPayne3 {
    bool video4k;
    template <class V> GLX_INLINE V bits(V r, V g, V b, V, std::uint8_t) const {
        const Spread<V> spread(r, g, b);
        if (video4k) {
            const V c1 = ge(spread.low, 165) & diffIn(r, g, 16, 15) & diffIn(r, b, 20, 25);
            const V c2 = spread.within(120, 160) & diffIn(r, g, 10, 10) & diffIn(r, b, 10, 10);
            return (c1 & 1) | (c2 & 2);
        }
        const V near = diffIn(r, g, 5, 5) & diffIn(r, b, 5, 5);
        return near & ((ge(spread.low, 165) & 1) | (spread.within(100, 150) & 2));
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
// final mask directly: survivors black, the rest white. Columns from
// wideFrom to wideTo get an all-ones `wide` mask, the others zero.
template <class Classes>
void combine(std::span<const cv::Mat> frames, cv::Mat& result, const Classes& classBounds, int wideFrom,
             int wideTo) {
    const cv::Mat& first = frames[0];
    const int width = first.cols;
    const std::size_t count = frames.size();
    const std::size_t later = count > 1 ? 1 : 0;
    const int wideStart = std::clamp(wideFrom, 0, width);
    const int segments[4] = {0, wideStart, std::clamp(wideTo + 1, wideStart, width), width};
    simd::runSimd([&]<class V>() GLX_INLINE_LAMBDA {
        constexpr int n = static_cast<int>(sizeof(V));
        // A local copy: byte stores may alias the bounds, which would reload them for every block.
        const Classes classes = classBounds;
        for (int y = 0; y < first.rows; ++y) {
            const std::uint8_t* f0 = first.ptr<std::uint8_t>(y);
            std::uint8_t* out = result.ptr<std::uint8_t>(y);
            for (int s = 0; s < 3; ++s) {
                const V wide = simd::splat<V>(s == 1 ? 0xFF : 0);
                for (int x = segments[s]; x < segments[s + 1]; x += n) {
                    const int todo = segments[s + 1] - x;
                    const simd::Pixels<V> p0 = simd::loadSome<V>(f0 + 3 * x, todo);
                    const V firstBits = classes.first(p0, wide);
                    // Most of a scene fails in frame 0 already; such blocks
                    // skip the later frames.
                    V live = simd::splat<V>(simd::none(firstBits) ? 0 : 0xFF);
                    for (std::size_t k = later; k < count && !simd::none(live); ++k) {
                        const simd::Pixels<V> pk =
                            simd::loadSome<V>(frames[k].ptr<std::uint8_t>(y) + 3 * x, todo);
                        live &= classes.pairs(firstBits, p0, pk, wide);
                    }
                    simd::storeSome<V>(out + 3 * x, todo, ~live);
                }
            }
        }
    });
}

bool prepare(std::span<const cv::Mat> frames, cv::Mat& result) {
    if (!sameShape(frames) || frames[0].empty()) {
        result = cv::Mat(0, 0, CV_8UC3);
        return false;
    }
    const cv::Size size = frames[0].size();
    // A result that the Grand Theft Auto V check cut to its top rows still
    // views the whole buffer of the previous call: widen the view again
    // instead of allocating a new one.
    if (!result.empty() && result.type() == CV_8UC3 && result.size() != size) {
        cv::Size whole;
        cv::Point offset;
        result.locateROI(whole, offset);
        if (whole == size && offset == cv::Point(0, 0)) {
            result.adjustROI(0, size.height - result.rows, 0, size.width - result.cols);
        }
    }
    result.create(size, CV_8UC3);
    return true;
}

} // namespace

void eldenRingFilter(std::span<const cv::Mat> frames, cv::Mat& result, const QString& resolution) {
    if (prepare(frames, result)) {
        const std::uint8_t low = resolution == QLatin1String("1600x900") ? 90 : 100;
        combine(frames, result, Symmetric<EldenRing>{{low}}, 0, -1);
    }
}

void gta4Filter(std::span<const cv::Mat> frames, cv::Mat& result, const QString&) {
    if (prepare(frames, result)) {
        const int seventh = frames[0].cols / 7;
        combine(frames, result, Gta4{}, seventh, seventh * 6);
    }
}

void maxPayne3Filter(std::span<const cv::Mat> frames, cv::Mat& result, const QString& resolution) {
    if (prepare(frames, result)) {
        combine(frames, result, Symmetric<MaxPayne3>{{resolution == QLatin1String("video 3840x2160")}}, 0,
                -1);
    }
}

void gta5Filter(std::span<const cv::Mat> frames, cv::Mat& result, const QString& resolution) {
    if (!prepare(frames, result)) {
        return;
    }
    Gta5 classes{static_cast<std::uint8_t>(resolution == QLatin1String("1280x720") ? 150 : 170), 5, 5, 10};
    if (resolution == QLatin1String("1920x1080")) {
        classes.a = 10;
        classes.b = 25;
        classes.c = 25;
    }
    combine(frames, result, Symmetric<Gta5>{classes}, 0, -1);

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
    // The lower half moves up within the same buffer (the two halves do not
    // overlap), and the result becomes a view of its top rows.
    const int half = height / 2;
    const auto rowBytes = static_cast<std::size_t>(width) * 3;
    for (int y = 0; y < half; ++y) {
        std::memcpy(result.ptr<std::uint8_t>(y), result.ptr<std::uint8_t>(half + y), rowBytes);
    }
    result = result.rowRange(0, half);
}

} // namespace glx::recognition
