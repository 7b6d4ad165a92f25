#include "recognition/small_text.h"

#include "recognition/colour_filters.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <vector>

namespace glx::recognition {
namespace {

// A row holds ink when this many of its pixels are dark.
constexpr int kInkPixels = 2;
// Runs shorter than this are specks or underlines, not text lines.
constexpr int kShortestLine = 5;
constexpr int kLargestFactor = 3;

// The strip in grey; empty for a strip that is not 8-bit grey or BGR.
cv::Mat greyOf(const cv::Mat& prepared) {
    if (prepared.empty() || prepared.depth() != CV_8U) return {};
    if (prepared.channels() == 1) return prepared;
    if (prepared.channels() != 3) return {};
    cv::Mat grey;
    cv::cvtColor(prepared, grey, cv::COLOR_BGR2GRAY);
    return grey;
}

// The runs of ink rows at least kShortestLine high, top to bottom: the text
// lines of a strip of dark ink on white.
std::vector<cv::Range> textLines(const cv::Mat& ink) {
    std::vector<cv::Range> lines;
    int start = -1;
    for (int y = 0; y <= ink.rows; ++y) {
        const bool inked = y < ink.rows && cv::countNonZero(ink.row(y)) >= kInkPixels;
        if (inked && start < 0) start = y;
        if (!inked && start >= 0) {
            if (y - start >= kShortestLine) lines.emplace_back(start, y);
            start = -1;
        }
    }
    return lines;
}

} // namespace

std::vector<cv::Range> textLineRanges(const cv::Mat& prepared) {
    const cv::Mat grey = greyOf(prepared);
    if (grey.empty()) return {};
    return textLines(grey < 128);
}

int textLineRows(const cv::Mat& prepared) {
    std::vector<int> runs;
    for (const cv::Range& line : textLineRanges(prepared))
        runs.push_back(line.size());
    if (runs.empty()) return 0;
    std::nth_element(runs.begin(), runs.begin() + static_cast<long>(runs.size() / 2), runs.end());
    return runs[runs.size() / 2];
}

int enlargeSmallText(cv::Mat& prepared) {
    const int rows = textLineRows(prepared);
    if (rows == 0 || rows >= kReliableTextRows) return 1;
    const int factor = std::min(kLargestFactor, (kReliableTextRows + rows - 1) / rows);
    if (factor <= 1) return 1;
    cv::Mat out;
    cv::resize(prepared, out, cv::Size(), factor, factor, cv::INTER_CUBIC);
    prepared = out;
    return factor;
}

bool softenEnlargedSteps(cv::Mat& prepared) {
    if (prepared.empty() || prepared.depth() != CV_8U) return false;
    const cv::Mat values = prepared.reshape(1);
    if (cv::countNonZero((values != 0) & (values != 255)) != 0) return false;
    // Measured on the fidelity report, derived sizes of the eight games that
    // have them: 440 of 512 subtitles read right without, 460 with a blur of 1 px.
    cv::GaussianBlur(prepared, prepared, cv::Size(0, 0), 1.0);
    return true;
}

void greyEnlarged(cv::Mat& image) {
    ensureBgr(image);
    const cv::Mat grey = greyOf(image);
    if (grey.empty()) return;
    cv::Mat enlarged;
    cv::resize(grey, enlarged, cv::Size(), 2.0, 2.0, cv::INTER_LINEAR);
    cv::cvtColor(enlarged, image, cv::COLOR_GRAY2BGR);
}

bool endsWithFullStop(const cv::Mat& prepared) {
    const cv::Mat grey = greyOf(prepared);
    if (grey.empty()) return false;
    const cv::Mat ink = grey < 128;
    const std::vector<cv::Range> lines = textLines(ink);
    if (lines.empty()) return false;
    const cv::Range rows = lines.back();
    const int lineRows = rows.size();
    cv::Mat labels;
    cv::Mat stats;
    cv::Mat centroids;
    const int count = cv::connectedComponentsWithStats(ink.rowRange(rows), labels, stats, centroids, 8);
    // The blob that reaches furthest right, and the furthest right of the others.
    int dot = -1;
    int letters = -1;
    auto right = [&](int i) {
        return stats.at<int>(i, cv::CC_STAT_LEFT) + stats.at<int>(i, cv::CC_STAT_WIDTH);
    };
    for (int i = 1; i < count; ++i) {
        if (dot < 0 || right(i) > right(dot)) {
            letters = dot;
            dot = i;
        } else if (letters < 0 || right(i) > right(letters)) {
            letters = i;
        }
    }
    if (dot < 0 || letters < 0) return false;
    const int x = stats.at<int>(dot, cv::CC_STAT_LEFT);
    const int y = stats.at<int>(dot, cv::CC_STAT_TOP);
    const int w = stats.at<int>(dot, cv::CC_STAT_WIDTH);
    const int h = stats.at<int>(dot, cv::CC_STAT_HEIGHT);
    const int area = stats.at<int>(dot, cv::CC_STAT_AREA);
    const int gap = x - right(letters);
    return 3 * w <= lineRows && 3 * h <= lineRows && 2 * area >= w * h && 2 * y >= lineRows && gap >= 1 &&
           gap <= lineRows / 2;
}

bool closeMissedFullStop(QStringList& lines, const cv::Mat& prepared) {
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        qsizetype end = lines[i].size();
        while (end > 0 && lines[i][end - 1].isSpace())
            --end;
        if (end == 0) continue;
        if (!lines[i][end - 1].isLetter() || !endsWithFullStop(prepared)) return false;
        lines[i].insert(end, u'.');
        return true;
    }
    return false;
}

} // namespace glx::recognition
