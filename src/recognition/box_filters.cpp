/*
 * Builds text masks for particular games by testing each pixel's red, green and blue against fixed
 * colour boxes. The public filters bring the image to BGR, choose thresholds from the screen size
 * or input mode and hand over to a kernel; the kernels share applyBoxes, which runs the test
 * through the SIMD helpers. Most filters work in place, while the fallout4 pair writes a part of
 * the source into a separate result. The keyboard name filter also crops its finished mask to
 * whole lines, so the crop must follow the kernel.
 */
#include "recognition/box_filters.h"

#include "recognition/colour_filters.h"
#include "recognition/pixel_kernel.h"
#include "recognition/rounding.h"

#include <algorithm>
#include <cstdint>

namespace glx::recognition {

namespace simd = detail::simd;
using detail::simd::Pixels;

namespace {

using simd::ge;
using simd::in;
using simd::le;

// Runs a mask predicate over `source` into `result` (which may be the same image).
template <class Boxes> void applyBoxes(const cv::Mat& source, cv::Mat& result, Boxes boxes) {
    // The predicate is instantiated for the pixel type V that runSimd supplies, so it takes auto
    // arguments and combines its tests with & and |; && and || would ask for a single truth value
    // instead of a lane mask.
    simd::runSimd([&]<class V>() GLX_INLINE_LAMBDA {
        simd::maskImage<V>(source, result,
                           [=](const Pixels<V>& p) GLX_INLINE_LAMBDA { return boxes(p.r, p.g, p.b); });
    });
}

void divinityLineKernel(cv::Mat& image) {
    applyBoxes(image, image, [](auto r, auto g, auto b) GLX_INLINE_LAMBDA {
        // Two boxes, a strong yellow with almost no blue and a lighter tone with blue present.
        // (200, 180, 10) fits the first and (150, 150, 150) the second, while (200, 180, 50) falls
        // between them.
        return (ge(r, 121) & ge(g, 101) & le(b, 19)) | (ge(r, 101) & ge(g, 86) & ge(b, 76));
    });
}

void divinityNameKernel(cv::Mat& image, bool keyboard) {
    // All bits set or none: ANDed with the fourth box, it switches that box on or off without a
    // branch per pixel. (200, 200, 200) matches in keyboard mode alone.
    const std::uint8_t keyboardBox = keyboard ? 0xFF : 0;
    applyBoxes(image, image, [=](auto r, auto g, auto b) GLX_INLINE_LAMBDA {
        return (ge(r, 121) & ge(g, 101) & le(b, 19)) | (in(r, 106, 179) & in(g, 61, 119) & in(b, 6, 74)) |
               (in(r, 71, 159) & in(g, 81, 179) & in(b, 41, 119)) |
               (ge(r, 101) & ge(g, 86) & ge(b, 76) & keyboardBox);
    });
}

void elderScrollsKernel(cv::Mat& image, std::uint8_t least) {
    applyBoxes(image, image, [=](auto r, auto g, auto b) GLX_INLINE_LAMBDA {
        // Accepts cyan tones: hardly any red, with green and blue both at least `least`; diffIn
        // adds a condition on green against blue.
        return le(r, 24) & ge(g, least) & ge(b, least) & simd::diffIn(g, b, 5, 5);
    });
}

void dyingLightKernel(cv::Mat& image, std::uint8_t redLow, std::uint8_t blueHigh) {
    applyBoxes(image, image, [=](auto r, auto g, auto b) GLX_INLINE_LAMBDA {
        // The two parameters shape the first box; the second, darker one is the same at every
        // resolution.
        return (in(r, redLow, 245) & in(g, 115, 125) & le(b, blueHigh)) |
               (in(r, 110, 120) & in(g, 50, 65) & in(b, 5, 20));
    });
}

void fallout4NameKernel(const cv::Mat& source, cv::Mat& result) {
    applyBoxes(source, result,
               [](auto r, auto g, auto b) GLX_INLINE_LAMBDA { return le(r, 40) & ge(g, 240) & le(b, 40); });
}

void fallout4LineKernel(const cv::Mat& source, cv::Mat& result) {
    applyBoxes(source, result,
               [](auto r, auto g, auto b) GLX_INLINE_LAMBDA { return le(r, 50) & ge(g, 200) & ge(b, 200); });
}

// Pixels outside the image count as white, so the line walk can run past the last row and end
// there as if the text had stopped.
bool isWhiteAt(const cv::Mat& image, int x, int y) {
    if (x < 0 || y < 0 || x >= image.cols || y >= image.rows) {
        return true;
    }
    const auto* p = image.ptr<std::uint8_t>(y) + 3 * x;
    return p[0] == 255 && p[1] == 255 && p[2] == 255;
}

// Crops the name mask to whole lines: the walk stops at the first run of
// lineHeight white rows and keeps the lines above it.
void cropToLineHeight(cv::Mat& image, int lineHeight, int lineCount, int stripWidth) {
    if (lineHeight <= 0) {
        image = cv::Mat(0, 0, CV_8UC3);
        return;
    }
    const int x = roundHalfEven(stripWidth / 2.0);
    // Computed in 64 bits, since lineHeight * lineCount may exceed an int. A count of zero or less
    // gives -1, and the walk is skipped.
    const long long lastRow = static_cast<long long>(lineHeight) * std::max(lineCount, 0) - 1;
    // One line is kept when the walk finds no white run of full line height.
    int lines = 1;
    int whiteRun = 0;
    for (long long r = 0; r <= lastRow; ++r) {
        // The row is capped before narrowing to int; a row that large lies outside the image and
        // reads as white either way.
        if (isWhiteAt(image, x, static_cast<int>(std::min<long long>(r, 1LL << 30)))) {
            if (++whiteRun >= lineHeight) {
                // Rounds the start of the white run up to a whole line. With lineHeight 20 and
                // white from row 45, the run is complete at r = 64, giving 3 lines or 60 rows. A
                // strip that is white from the top gives 0.
                lines = static_cast<int>(r / lineHeight);
                break;
            }
        } else {
            whiteRun = 0;
        }
    }
    const int height = lines * lineHeight;
    // When the kept lines reach below the source, the extra rows stay white.
    cv::Mat result(height, image.cols, CV_8UC3, cv::Scalar::all(255));
    const int copied = std::min(height, image.rows);
    if (copied > 0 && image.cols > 0) {
        image.rowRange(0, copied).copyTo(result.rowRange(0, copied));
    }
    image = result;
}

void filterInto(const cv::Mat& source, cv::Mat& result, int firstRow, int rowCount,
                void (*kernel)(const cv::Mat&, cv::Mat&)) {
    if (source.empty() || rowCount <= 0) {
        result = cv::Mat(0, source.cols, CV_8UC3);
        return;
    }
    // ensureBgr may modify the Mat it is given, so it gets a local header and the caller's const
    // source is left alone.
    cv::Mat bgr = source;
    ensureBgr(bgr);
    // A view without copying; the range must lie inside the source, which both callers ensure by
    // clamping.
    const cv::Mat part = bgr.rowRange(firstRow, firstRow + rowCount);
    result.create(part.size(), CV_8UC3);
    kernel(part, result);
}

} // namespace

void divinityLineFilter(cv::Mat& image) {
    ensureBgr(image);
    if (!image.empty()) {
        divinityLineKernel(image);
    }
}

void divinityNameFilterGamepad(cv::Mat& image) {
    ensureBgr(image);
    if (!image.empty()) {
        divinityNameKernel(image, false);
    }
}

void divinityNameFilterKeyboard(cv::Mat& image, int lineHeight, int lineCount, int stripWidth) {
    ensureBgr(image);
    if (!image.empty()) {
        divinityNameKernel(image, true);
    }
    // Runs for an empty image as well, because the crop treats absent pixels as white.
    cropToLineHeight(image, lineHeight, lineCount, stripWidth);
}

void elderScrollsFilter(cv::Mat& image, int clientWidth, int clientHeight) {
    ensureBgr(image);
    if (!image.empty()) {
        // One side below 1920x1080 is enough for the lower threshold: 1600x900 uses 160, 1920x1080
        // uses 190. Green and blue of 170 pass just in the first case.
        elderScrollsKernel(image, (clientWidth < 1920 || clientHeight < 1080) ? 160 : 190);
    }
}

void dyingLightFilter(cv::Mat& image, const QString& resolution) {
    ensureBgr(image);
    if (image.empty()) {
        return;
    }
    // An exact text comparison; any other spelling or size takes the second set of thresholds.
    // (222, 120, 30) passes at 1280x720 only.
    const bool small = resolution == QLatin1String("1280x720");
    dyingLightKernel(image, small ? 220 : 225, small ? 40 : 20);
}

void fallout4NameFilter(const cv::Mat& image, cv::Mat& result, int rows) {
    const int count = std::clamp(rows, 0, image.rows);
    filterInto(image, result, 0, count, &fallout4NameKernel);
}

void fallout4LineFilter(const cv::Mat& image, cv::Mat& result, int rows) {
    // Clamping makes a split at or beyond the bottom leave zero rows, for which filterInto returns
    // an empty result.
    const int skipped = std::clamp(rows, 0, image.rows);
    filterInto(image, result, skipped, image.rows - skipped, &fallout4LineKernel);
}

} // namespace glx::recognition
