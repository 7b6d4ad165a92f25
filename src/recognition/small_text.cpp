#include "recognition/small_text.h"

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

} // namespace

int textLineRows(const cv::Mat& prepared) {
    if (prepared.empty()) return 0;
    cv::Mat grey;
    if (prepared.channels() == 3)
        cv::cvtColor(prepared, grey, cv::COLOR_BGR2GRAY);
    else
        grey = prepared;
    std::vector<int> runs;
    int run = 0;
    for (int y = 0; y <= grey.rows; ++y) {
        const bool ink = y < grey.rows && cv::countNonZero(grey.row(y) < 128) >= kInkPixels;
        if (ink) {
            ++run;
        } else if (run > 0) {
            if (run >= kShortestLine) runs.push_back(run);
            run = 0;
        }
    }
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

} // namespace glx::recognition
