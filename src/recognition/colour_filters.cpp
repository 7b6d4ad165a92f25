#include "recognition/colour_filters.h"

#include "recognition/pixel_kernel.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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
    case 1:
        cv::cvtColor(converted, converted, cv::COLOR_GRAY2BGR);
        break;
    case 4:
        cv::cvtColor(converted, converted, cv::COLOR_BGRA2BGR);
        break;
    case 3:
        break;
    default:
        converted = cv::Mat(image.size(), CV_8UC3, cv::Scalar::all(255));
        break;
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
            const V inside = simd::in(p.r, byte(r.lo), byte(r.hi)) & simd::in(p.g, byte(g.lo), byte(g.hi)) &
                             simd::in(p.b, byte(b.lo), byte(b.hi));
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
            return simd::wideMask(p, [=](auto r, auto g, auto b)
                                         GLX_INLINE_LAMBDA { return r + g + b + 1 < limit; }) ^
                   flip;
        });
    });
}

#if defined(__x86_64__)
// The AVX2 form of the luminance test on 32 pixels: the same split, with
// 8-bit multiply-adds of (R, G) byte pairs into 16-bit sums.
[[gnu::always_inline]] inline __attribute__((target("arch=x86-64-v3"))) __m256i
luminanceBelowV3(const Pixels<simd::V32>& p, __m256i limitEighth, __m256i limitRest) {
    const auto r = reinterpret_cast<__m256i>(p.r);
    const auto g = reinterpret_cast<__m256i>(p.g);
    const auto b = reinterpret_cast<__m256i>(p.b);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i bigWeights = _mm256_set1_epi16(static_cast<short>(37 | (73 << 8)));
    const __m256i smallWeights = _mm256_set1_epi16(3 | (3 << 8));
    const auto half = [&](__m256i rg, __m256i b16) __attribute__((always_inline, target("arch=x86-64-v3"))) {
        const __m256i small =
            _mm256_add_epi16(_mm256_maddubs_epi16(rg, smallWeights), _mm256_add_epi16(b16, b16));
        const __m256i eighth =
            _mm256_add_epi16(_mm256_add_epi16(_mm256_maddubs_epi16(rg, bigWeights),
                                              _mm256_mullo_epi16(b16, _mm256_set1_epi16(14))),
                             _mm256_srli_epi16(small, 3));
        const __m256i rest = _mm256_and_si256(small, _mm256_set1_epi16(7));
        return _mm256_or_si256(
            _mm256_cmpgt_epi16(limitEighth, eighth),
            _mm256_and_si256(_mm256_cmpeq_epi16(eighth, limitEighth), _mm256_cmpgt_epi16(limitRest, rest)));
    };
    // Unpacking and packing both work inside 16-byte lanes, so every pixel
    // returns to its place.
    return _mm256_packs_epi16(half(_mm256_unpacklo_epi8(r, g), _mm256_unpacklo_epi8(b, zero)),
                              half(_mm256_unpackhi_epi8(r, g), _mm256_unpackhi_epi8(b, zero)));
}

__attribute__((target("arch=x86-64-v3"))) void luminanceV3(cv::Mat& image, std::int16_t limitEighth,
                                                           std::int16_t limitRest, std::uint8_t flip) {
    using simd::V32;
    const __m256i eighthV = _mm256_set1_epi16(limitEighth);
    const __m256i restV = _mm256_set1_epi16(limitRest);
    const V32 flipV = simd::splat<V32>(flip);
    const int width = image.cols;
    for (int y = 0; y < image.rows; ++y) {
        std::uint8_t* row = image.ptr<std::uint8_t>(y);
        int x = 0;
        for (; x + 32 <= width; x += 32) {
            const auto below =
                reinterpret_cast<V32>(luminanceBelowV3(simd::loadPixels<V32>(row + 3 * x), eighthV, restV));
            simd::storeGrey<V32>(row + 3 * x, ~(below ^ flipV));
        }
        if (x < width) {
            const int count = width - x;
            const auto below = reinterpret_cast<V32>(
                luminanceBelowV3(simd::loadSome<V32>(row + 3 * x, count), eighthV, restV));
            simd::storeSome<V32>(row + 3 * x, count, ~(below ^ flipV));
        }
    }
}
#endif

void luminanceKernel(cv::Mat& image, int limitThousandths, bool lowBlack) {
    // n = 299 R + 587 G + 114 B reaches 255000, beyond 16 bits. Split each
    // weight as 8 q + r: n = 8 (37 R + 73 G + 14 B) + (3 R + 3 G + 2 B), and
    // carry the second sum's multiples of 8 over, so n = 8 eighth + rest with
    // eighth <= 31875 (a signed 16-bit value) and rest in 0 .. 7. Then n < L
    // exactly when eighth < L / 8, or eighth == L / 8 and rest < L % 8.
    const int limit = std::clamp(limitThousandths, 0, 255001);
    const auto limitEighth = static_cast<std::int16_t>(limit / 8);
    const auto limitRest = static_cast<std::int16_t>(limit % 8);
    const std::uint8_t flip = lowBlack ? 0 : 0xFF;
#if defined(__x86_64__)
    if (simd::activeSimdLevel() == 3) {
        luminanceV3(image, limitEighth, limitRest, flip);
        return;
    }
#endif
    runSimd([&]<class V>() GLX_INLINE_LAMBDA {
        maskImage<V>(image, image, [=](const Pixels<V>& p) GLX_INLINE_LAMBDA {
            return simd::wideMask(
                       p,
                       [=](auto r, auto g, auto b) GLX_INLINE_LAMBDA {
                           const auto small = 3 * (r + g) + 2 * b;
                           const auto eighth = simd::asSigned(37 * r + 73 * g + 14 * b + (small >> 3));
                           const auto rest = simd::asSigned(small & 7);
                           return (eighth < limitEighth) | ((eighth == limitEighth) & (rest < limitRest));
                       }) ^
                   flip;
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
