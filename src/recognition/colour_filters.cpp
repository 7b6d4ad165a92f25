#include "recognition/colour_filters.h"

#include "recognition/pixel_kernel.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace glx::recognition {

using detail::maskPixels;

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

GLX_PIXEL_CLONES
void rangeKernel(cv::Mat& image, ByteRange r, ByteRange g, ByteRange b, bool insideBlack) {
    maskPixels(image, image, [=](int rv, int gv, int bv) {
        const bool inside = rv >= r.lo && rv <= r.hi && gv >= g.lo && gv <= g.hi && bv >= b.lo && bv <= b.hi;
        return inside == insideBlack;
    });
}

GLX_PIXEL_CLONES
void greyKernel(cv::Mat& image, int threshold, bool lowWhite) {
    // (R + G + B) / 3 is never halfway between integers, so rounding it is (sum + 1) / 3;
    // grey < t  <=>  sum + 1 < 3 t.
    const int limit = 3 * threshold;
    maskPixels(image, image, [=](int r, int g, int b) {
        const bool low = r + g + b + 1 < limit;
        return low != lowWhite;
    });
}

GLX_PIXEL_CLONES
void luminanceKernel(cv::Mat& image, int limitThousandths, bool lowBlack) {
    maskPixels(image, image, [=](int r, int g, int b) {
        const bool low = 299 * r + 587 * g + 114 * b < limitThousandths;
        return low == lowBlack;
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
