/*
 * Makes small 8-bit, three-channel images for tests and changes or samples their pixels, with the
 * writers and the reader swapping channels in the same way so that expectations can stay in one
 * colour order.
 */
#pragma once

#include <opencv2/core.hpp>

#include <array>
#include <cstdint>

namespace glx::recognition::test {

// Images in B, G, R byte order; colours below are given as (R, G, B).
inline cv::Mat filled(int width, int height, int r, int g, int b) {
    return cv::Mat(height, width, CV_8UC3, cv::Scalar(b, g, r));
}

inline void setRgb(cv::Mat& image, int x, int y, int r, int g, int b) {
    // The offset is in bytes, three to a pixel, so the image must be CV_8UC3 and the caller keeps
    // x and y inside it.
    auto* p = image.ptr<std::uint8_t>(y) + 3 * x;
    p[0] = static_cast<std::uint8_t>(b);
    p[1] = static_cast<std::uint8_t>(g);
    p[2] = static_cast<std::uint8_t>(r);
}

inline void fillRgb(cv::Mat& image, int x0, int y0, int width, int height, int r, int g, int b) {
    // The rectangle is a view on the same pixels, so setTo writes into the caller's image; OpenCV
    // throws if it reaches outside.
    image(cv::Rect(x0, y0, width, height)).setTo(cv::Scalar(b, g, r));
}

inline std::array<int, 3> rgbAt(const cv::Mat& image, int x, int y) {
    const auto* p = image.ptr<std::uint8_t>(y) + 3 * x;
    return {p[2], p[1], p[0]};
}

inline bool isBlack(const cv::Mat& image, int x, int y) {
    return rgbAt(image, x, y) == std::array<int, 3>{0, 0, 0};
}

inline bool isWhite(const cv::Mat& image, int x, int y) {
    return rgbAt(image, x, y) == std::array<int, 3>{255, 255, 255};
}

inline int countBlack(const cv::Mat& image) {
    int n = 0;
    for (int y = 0; y < image.rows; ++y) {
        for (int x = 0; x < image.cols; ++x) {
            n += isBlack(image, x, y) ? 1 : 0;
        }
    }
    return n;
}

} // namespace glx::recognition::test
