#include "recognition/colour_filters.h"

#include "recognition/pixel_kernel.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace glx::recognition {

namespace simd = detail::simd;
using detail::kBlack;
using detail::kWhite;
using detail::simd::maskImage;
using detail::simd::Pixels;
using detail::simd::runSimd;

void ensureBgr(cv::Mat& image) {
    if (image.empty() || image.type() == CV_8UC3) {
        return;
    }
    cv::Mat converted;
    if (image.depth() != CV_8U) {
        image.convertTo(converted, CV_8U);
    } else {
        converted = image;
    }
    switch (converted.channels()) {
    case 1: cv::cvtColor(converted, converted, cv::COLOR_GRAY2BGR); break;
    case 4: cv::cvtColor(converted, converted, cv::COLOR_BGRA2BGR); break;
    case 3: break;
    default: converted = cv::Mat(image.size(), CV_8UC3, cv::Scalar::all(255)); break;
    }
    image = converted;
}

namespace {

// Bounds clamped to bytes: a range reaching past 0..255 selects the same
// pixels as its clamped form, an empty range selects none (lo > hi).
struct ByteRange {
    int lo;
    int hi;
};

ByteRange toBytes(const ChannelRange& range) {
    return {std::clamp(range.low, 0, 256), std::clamp(range.high, -1, 255)};
}

void rangeKernel(cv::Mat& image, ByteRange r, ByteRange g, ByteRange b, bool insideBlack) {
    if (r.lo > r.hi || g.lo > g.hi || b.lo > b.hi) {
        // No pixel is inside an empty range.
        image.setTo(cv::Scalar::all(insideBlack ? kWhite : kBlack));
        return;
    }
    const auto byte = [](int v) { return static_cast<std::uint8_t>(v); };
    const std::uint8_t flip = insideBlack ? 0 : 0xFF;
    runSimd([&]<class V>() GLX_INLINE_LAMBDA {
        maskImage<V>(image, image, [=](const Pixels<V>& p) GLX_INLINE_LAMBDA {
            const V inside = simd::in(p.r, byte(r.lo), byte(r.hi)) & simd::in(p.g, byte(g.lo), byte(g.hi))
                             & simd::in(p.b, byte(b.lo), byte(b.hi));
            return inside ^ flip;
        });
    });
}

void greyKernel(cv::Mat& image, int threshold, bool lowWhite) {
    // (R + G + B) / 3 is never halfway between integers, so rounding it is (sum + 1) / 3;
    // grey < t  <=>  sum + 1 < 3 t. Sums need 16-bit lanes; the limit is
    // clamped to where the answer no longer changes (sum + 1 lies in 1 .. 766).
    const auto limit = static_cast<std::uint16_t>(std::clamp(3 * threshold, 0, 767));
    const std::uint8_t flip = lowWhite ? 0xFF : 0;
    runSimd([&]<class V>() GLX_INLINE_LAMBDA {
        maskImage<V>(image, image, [=](const Pixels<V>& p) GLX_INLINE_LAMBDA {
            return simd::wideMask(p, [=](auto r, auto g, auto b) GLX_INLINE_LAMBDA { return r + g + b + 1 < limit; })
                   ^ flip;
        });
    });
}

void luminanceKernel(cv::Mat& image, int limitThousandths, bool lowBlack) {
    // n = 299 R + 587 G + 114 B reaches 255000, beyond 16 bits. Split each
    // weight as 4 q + r: n = 4 (74 R + 146 G + 28 B) + (3 R + 3 G + 2 B), and
    // carry the second sum's multiples of 4 over, so n = 4 quarter + rest with
    // quarter <= 63750 and rest in 0 .. 3. Then n < L exactly when
    // quarter < L / 4, or quarter == L / 4 and rest < L % 4.
    const int limit = std::clamp(limitThousandths, 0, 255001);
    const auto limitQuarter = static_cast<std::uint16_t>(limit / 4);
    const auto limitRest = static_cast<std::uint16_t>(limit % 4);
    const std::uint8_t flip = lowBlack ? 0 : 0xFF;
    runSimd([&]<class V>() GLX_INLINE_LAMBDA {
        maskImage<V>(image, image, [=](const Pixels<V>& p) GLX_INLINE_LAMBDA {
            return simd::wideMask(p, [=](auto r, auto g, auto b) GLX_INLINE_LAMBDA {
                       const auto small = 3 * (r + g) + 2 * b;
                       const auto quarter = 74 * r + 146 * g + 28 * b + (small >> 2);
                       const auto rest = small & 3;
                       return (quarter < limitQuarter) | ((quarter == limitQuarter) & (rest < limitRest));
                   })
                   ^ flip;
        });
    });
}

} // namespace

void colourRangeFilter(cv::Mat& image, const ColourRanges& ranges, int mode) {
    ensureBgr(image);
    if (image.empty()) {
        return;
    }
    rangeKernel(image, toBytes(ranges.red), toBytes(ranges.green), toBytes(ranges.blue), mode != 2);
}

std::optional<RangeError> colourRangeFilter(cv::Mat& image, const QString& red, const QString& green,
                                            const QString& blue, int mode) {
    const ColourRangesResult parsed = parseColourRanges(red, green, blue);
    if (!parsed.ranges) {
        return parsed.error;
    }
    colourRangeFilter(image, *parsed.ranges, mode);
    return std::nullopt;
}

void greyThreshold(cv::Mat& image, int threshold, int mode) {
    ensureBgr(image);
    if (image.empty()) {
        return;
    }
    greyKernel(image, std::clamp(threshold, -1, 1000), mode != 2);
}

void luminanceThreshold(cv::Mat& image, int mode, int threshold) {
    ensureBgr(image);
    if (image.empty()) {
        return;
    }
    // Y = round(n / 1000) with n = 299 R + 587 G + 114 B; Y < t exactly when
    // n < 1000 t - 500 (a tie at 1000 t - 500 rounds up to t only when t is even).
    const int t = std::clamp(threshold, -1, 1000);
    const int limit = 1000 * t - 500 + ((t % 2 == 0) ? 0 : 1);
    luminanceKernel(image, limit, mode != 2);
}

} // namespace glx::recognition
