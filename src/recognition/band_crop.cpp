/*
 * Cuts a text mask down to its text band by probing a few columns instead of whole rows. The scans
 * find the first row with a black probe from the top or the bottom, and bandCrop turns these
 * distances into a row range with a margin. copyRows builds the result in a new buffer, so the
 * range may reach past the source and the image can be replaced by its own crop.
 */
#include "recognition/band_crop.h"

#include "recognition/colour_filters.h"
#include "recognition/rounding.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace glx::recognition {

namespace {

// Reads three bytes per pixel, so the image must already be 8-bit with three channels; bandCrop
// calls ensureBgr before any probe.
bool isBlackAt(const cv::Mat& image, int x, int y) {
    if (x < 0 || y < 0 || x >= image.cols || y >= image.rows) {
        return false;
    }
    const auto* p = image.ptr<std::uint8_t>(y) + 3 * x;
    return p[0] == 0 && p[1] == 0 && p[2] == 0;
}

bool rowPasses(const cv::Mat& image, int y, std::span<const int> columns) {
    for (const int x : columns) {
        if (isBlackAt(image, x, y)) {
            return false;
        }
    }
    return true;
}

// Rows first .. first + height - 1 of the source; rows outside it are white.
cv::Mat copyRows(const cv::Mat& source, int first, int height) {
    if (height <= 0) {
        return cv::Mat(0, 0, CV_8UC3);
    }
    cv::Mat result(height, source.cols, CV_8UC3, cv::Scalar::all(255));
    const int from = std::max(first, 0);
    const int to = std::min(first + height, source.rows);
    if (from < to) {
        // The target rows shift by -first: with first = -2 and height = 5, source rows 0 to 2 land
        // in result rows 2 to 4, below two white ones.
        source.rowRange(from, to).copyTo(result.rowRange(from - first, to - first));
    }
    return result;
}

std::optional<int> topScan(const cv::Mat& image, std::span<const int> columns, int margin) {
    for (int t = 0; t <= image.rows - margin; ++t) {
        if (!rowPasses(image, t, columns)) {
            return t;
        }
    }
    return std::nullopt;
}

// The result is a distance from the bottom edge, not a row index: b stands for row rows - b. At b
// = 0 the probe lies just outside the image and passes, so a hit is at least 1.
std::optional<int> bottomScan(const cv::Mat& image, std::span<const int> columns, int margin) {
    for (int b = 0; b <= image.rows - margin; ++b) {
        if (!rowPasses(image, image.rows - b, columns)) {
            return b;
        }
    }
    return std::nullopt;
}

} // namespace

void bandCrop(cv::Mat& image, int probeOffset, int margin, int kind, int gapRows) {
    ensureBgr(image);
    const int h = image.rows;
    const int m = margin;
    const int xc = roundHalfEven(image.cols / 2.0);
    const int d = probeOffset;
    const std::array<int, 3> centre{xc, xc - d, xc + d};
    // The last three columns are counted from the left edge, not from the centre, which catches a
    // short last line that ends before the middle.
    const std::array<int, 6> bottom{xc, xc - d, xc + d, 2 * d, 3 * d, 4 * d};
    const cv::Mat empty(0, 0, CV_8UC3);

    switch (kind) {
    case 1: {
        const auto t = topScan(image, centre, m);
        // Keeps margin rows above the text and everything below. With h = 100, m = 5 and t = 20 it
        // copies 85 rows, 15 to 99.
        image = t ? copyRows(image, *t - m, h + m - *t) : empty;
        break;
    }
    case 2: {
        const auto b = bottomScan(image, bottom, m);
        // The last text row is h - b, and the + 1 makes it inclusive. With h = 100, m = 5 and b =
        // 10 that is 96 rows, 0 to 95.
        image = b ? copyRows(image, 0, h + m - *b + 1) : empty;
        break;
    }
    case 3: {
        const auto t = topScan(image, centre, m);
        const auto b = bottomScan(image, bottom, m);
        image = (t && b) ? copyRows(image, *t - m, h + 2 * m - *t - *b + 1) : empty;
        break;
    }
    case 4: {
        int run = 0;
        int stop = h - m + 1; // where the walk ends when no gap stops it
        for (int t = 0; t <= h - m; ++t) {
            if (rowPasses(image, t, centre)) {
                // The test precedes the increment, so a gap of exactly gapRows rows is still
                // accepted and the next blank row ends the walk.
                if (run == gapRows) {
                    stop = t;
                    break;
                }
                ++run;
            } else {
                run = 0;
            }
        }
        // stop - run is the first row of the blank run. With a gap from row 50 and gapRows = 30
        // the walk stops at 80, and 50 + m rows remain.
        image = copyRows(image, 0, stop + m - run);
        break;
    }
    case 5: {
        const std::array<int, 3> columns{m, 2 * m, 3 * m};
        std::optional<int> failing;
        for (int i = 0; i < h; ++i) {
            if (!rowPasses(image, i, columns)) {
                failing = i;
                break;
            }
        }
        // The margin is measured from the first text row, so it has to cover the height of the
        // line: a hit at row 12 with m = 20 keeps rows 0 to 31.
        image = failing ? copyRows(image, 0, *failing + m) : empty;
        break;
    }
    default:
        break;
    }
}

} // namespace glx::recognition
