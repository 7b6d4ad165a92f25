#include "recognition/box_filters.h"

#include "recognition/colour_filters.h"
#include "recognition/pixel_kernel.h"
#include "recognition/rounding.h"

#include <algorithm>
#include <cstdint>

namespace glx::recognition {

using detail::maskPixels;

namespace {

GLX_PIXEL_CLONES
void divinityLineKernel(cv::Mat& image) {
    maskPixels(image, image, [](int r, int g, int b) {
        return (r > 120 && g > 100 && b < 20) || (r > 100 && g > 85 && b > 75);
    });
}

// The three name boxes shared by both layouts.
[[gnu::always_inline]] inline bool inNameBoxes(int r, int g, int b) {
    return (r >= 121 && g >= 101 && b <= 19) || (r >= 106 && r <= 179 && g >= 61 && g <= 119 && b >= 6 && b <= 74)
           || (r >= 71 && r <= 159 && g >= 81 && g <= 179 && b >= 41 && b <= 119);
}

GLX_PIXEL_CLONES
void divinityNameKernel(cv::Mat& image, bool keyboard) {
    maskPixels(image, image, [=](int r, int g, int b) {
        return inNameBoxes(r, g, b) || (keyboard && r >= 101 && g >= 86 && b >= 76);
    });
}

GLX_PIXEL_CLONES
void elderScrollsKernel(cv::Mat& image, int least) {
    maskPixels(image, image, [=](int r, int g, int b) {
        return r <= 24 && g >= least && b >= least && g - b >= -5 && g - b <= 5;
    });
}

GLX_PIXEL_CLONES
void dyingLightKernel(cv::Mat& image, int redLow, int blueHigh) {
    maskPixels(image, image, [=](int r, int g, int b) {
        return (r >= redLow && r <= 245 && g >= 115 && g <= 125 && b <= blueHigh)
               || (r >= 110 && r <= 120 && g >= 50 && g <= 65 && b >= 5 && b <= 20);
    });
}

GLX_PIXEL_CLONES
void fallout4NameKernel(const cv::Mat& source, cv::Mat& result) {
    maskPixels(source, result, [](int r, int g, int b) { return r <= 40 && g >= 240 && b <= 40; });
}

GLX_PIXEL_CLONES
void fallout4LineKernel(const cv::Mat& source, cv::Mat& result) {
    maskPixels(source, result, [](int r, int g, int b) { return r <= 50 && g >= 200 && b >= 200; });
}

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
    const long long lastRow = static_cast<long long>(lineHeight) * std::max(lineCount, 0) - 1;
    int lines = 1;
    int whiteRun = 0;
    for (long long r = 0; r <= lastRow; ++r) {
        if (isWhiteAt(image, x, static_cast<int>(std::min<long long>(r, 1LL << 30)))) {
            if (++whiteRun >= lineHeight) {
                lines = static_cast<int>(r / lineHeight);
                break;
            }
        } else {
            whiteRun = 0;
        }
    }
    const int height = lines * lineHeight;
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
    cv::Mat bgr = source;
    ensureBgr(bgr);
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
    cropToLineHeight(image, lineHeight, lineCount, stripWidth);
}

void elderScrollsFilter(cv::Mat& image, int clientWidth, int clientHeight) {
    ensureBgr(image);
    if (!image.empty()) {
        elderScrollsKernel(image, (clientWidth < 1920 || clientHeight < 1080) ? 160 : 190);
    }
}

void dyingLightFilter(cv::Mat& image, const QString& resolution) {
    ensureBgr(image);
    if (image.empty()) {
        return;
    }
    const bool small = resolution == QLatin1String("1280x720");
    dyingLightKernel(image, small ? 220 : 225, small ? 40 : 20);
}

void fallout4NameFilter(const cv::Mat& image, cv::Mat& result, int rows) {
    const int count = std::clamp(rows, 0, image.rows);
    filterInto(image, result, 0, count, &fallout4NameKernel);
}

void fallout4LineFilter(const cv::Mat& image, cv::Mat& result, int rows) {
    const int skipped = std::clamp(rows, 0, image.rows);
    filterInto(image, result, skipped, image.rows - skipped, &fallout4LineKernel);
}

} // namespace glx::recognition
