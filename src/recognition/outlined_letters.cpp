#include "recognition/outlined_letters.h"

#include "recognition/colour_filters.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace glx::recognition {

namespace {

constexpr int kOutlineAbove = 160; // darkness an outline reaches beside a letter
constexpr int kDarkRimPerFive = 4;

} // namespace

void outlinedLetters(cv::Mat& image, int maxLetterHeight, int minArea, int lightBelow) {
    ensureBgr(image);
    if (image.empty()) return;
    cv::Mat grey;
    cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
    // Darkness 255 - brightness: light pixels are the letter candidates.
    const cv::Mat light = grey > 255 - lightBelow;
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
    // The edge of a region: its pixels with a neighbour above, below, left or
    // right outside it (or the image's border). An edge pixel is outlined when
    // the darkest pixel within two of it is dark.
    const int width = image.cols;
    const int height = image.rows;
    for (int y = 0; y < height; ++y) {
        const auto* own = labels.ptr<int>(y);
        const auto* up = y > 0 ? labels.ptr<int>(y - 1) : nullptr;
        const auto* down = y + 1 < height ? labels.ptr<int>(y + 1) : nullptr;
        const auto* dark = nearestDark.ptr<std::uint8_t>(y);
        for (int x = 0; x < width; ++x) {
            const int l = own[x];
            if (l == 0) continue;
            const bool edge = up == nullptr || down == nullptr || x == 0 || x + 1 == width || up[x] == 0 ||
                              down[x] == 0 || own[x - 1] == 0 || own[x + 1] == 0;
            if (!edge) continue;
            ++rim[static_cast<size_t>(l)];
            if (255 - dark[x] > kOutlineAbove) ++darkRim[static_cast<size_t>(l)];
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
                v = std::clamp(255 - g[x] * 255 / (255 - lightBelow), 0, 255);
            }
            px[3 * x] = px[3 * x + 1] = px[3 * x + 2] = static_cast<std::uint8_t>(v);
        }
    }
}

} // namespace glx::recognition
