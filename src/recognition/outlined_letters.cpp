#include "recognition/outlined_letters.h"

#include "recognition/colour_filters.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace glx::recognition {

namespace {

constexpr int kLightBelow = 125;   // darkness of a letter's pixels, as in the outline fill
constexpr int kOutlineAbove = 160; // darkness an outline reaches beside a letter
constexpr int kDarkRimPerFive = 4;

} // namespace

void outlinedLetters(cv::Mat& image, int maxLetterHeight, int minArea) {
    ensureBgr(image);
    if (image.empty()) return;
    cv::Mat grey;
    cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
    // Darkness 255 - brightness: light pixels are the letter candidates.
    const cv::Mat light = grey > 255 - kLightBelow;
    // The darkest pixel within two pixels of each place: beside a letter it
    // is its outline, beside a patch of the scene it is more scene.
    cv::Mat nearestDark;
    cv::erode(grey, nearestDark, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));

    cv::Mat labels;
    cv::Mat stats;
    cv::Mat centroids;
    const int count = cv::connectedComponentsWithStats(light, labels, stats, centroids, 8, CV_32S);
    std::vector<int> rim(static_cast<size_t>(count), 0);
    std::vector<int> darkRim(static_cast<size_t>(count), 0);
    // Every pixel outside the light regions counts once for each region it
    // borders (8 neighbours); it is dark rim when an outline is near it.
    const int width = image.cols;
    const int height = image.rows;
    std::vector<int> seen;
    for (int y = 0; y < height; ++y) {
        const auto* own = labels.ptr<int>(y);
        const auto* dark = nearestDark.ptr<std::uint8_t>(y);
        for (int x = 0; x < width; ++x) {
            if (own[x] != 0) continue;
            seen.clear();
            for (int dy = -1; dy <= 1; ++dy) {
                const int ny = y + dy;
                if (ny < 0 || ny >= height) continue;
                const auto* row = labels.ptr<int>(ny);
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx;
                    if (nx < 0 || nx >= width || row[nx] == 0) continue;
                    if (std::find(seen.begin(), seen.end(), row[nx]) != seen.end()) continue;
                    seen.push_back(row[nx]);
                }
            }
            const bool outlined = 255 - dark[x] > kOutlineAbove;
            for (const int l : seen) {
                ++rim[static_cast<size_t>(l)];
                if (outlined) ++darkRim[static_cast<size_t>(l)];
            }
        }
    }
    std::vector<std::uint8_t> letter(static_cast<size_t>(count), 0);
    for (int l = 1; l < count; ++l) {
        const int h = stats.at<int>(l, cv::CC_STAT_HEIGHT);
        const int area = stats.at<int>(l, cv::CC_STAT_AREA);
        const auto i = static_cast<size_t>(l);
        letter[i] = h <= maxLetterHeight && area >= minArea && rim[i] > 0 &&
                    darkRim[i] * 5 >= rim[i] * kDarkRimPerFive;
    }
    // The letters black; the pixels beside them keep their soft edge, the
    // darker the lighter they were, so that OCR sees letters as drawn rather
    // than ragged; everything else white.
    cv::Mat keep(height, width, CV_8U);
    for (int y = 0; y < height; ++y) {
        const auto* own = labels.ptr<int>(y);
        auto* k = keep.ptr<std::uint8_t>(y);
        for (int x = 0; x < width; ++x)
            k[x] = letter[static_cast<size_t>(own[x])] ? 255 : 0;
    }
    cv::Mat beside;
    cv::dilate(keep, beside, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
    for (int y = 0; y < height; ++y) {
        const auto* k = keep.ptr<std::uint8_t>(y);
        const auto* b = beside.ptr<std::uint8_t>(y);
        const auto* g = grey.ptr<std::uint8_t>(y);
        auto* px = image.ptr<std::uint8_t>(y);
        for (int x = 0; x < width; ++x) {
            int v = 255;
            if (k[x] != 0) {
                v = 0;
            } else if (b[x] != 0) {
                v = std::clamp(255 - g[x] * 255 / (255 - kLightBelow), 0, 255);
            }
            px[3 * x] = px[3 * x + 1] = px[3 * x + 2] = static_cast<std::uint8_t>(v);
        }
    }
}

} // namespace glx::recognition
