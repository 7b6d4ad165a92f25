/*
 * Resizes images through OpenCV: the factor form only works out a target size, and the
 * explicit-size form does the checks and the resampling.
 */
#include "recognition/image_scale.h"

#include "recognition/rounding.h"

#include <opencv2/imgproc.hpp>

namespace glx::recognition {

cv::Mat stretchTo(const cv::Mat& source, int width, int height, StretchMode mode) {
    if (source.empty() || width <= 0 || height <= 0) {
        return cv::Mat(0, 0, source.empty() ? CV_8UC3 : source.type());
    }
    // Even at unchanged size the pixels are copied, so writing to the result leaves the source
    // intact.
    if (width == source.cols && height == source.rows) {
        return source.clone();
    }
    cv::Mat result;
    cv::resize(source, result, cv::Size(width, height), 0, 0,
               mode == StretchMode::Halftone ? cv::INTER_AREA : cv::INTER_NEAREST);
    return result;
}

void scaleImage(cv::Mat& image, StretchMode mode, double factor) {
    // For example, 25 columns at 0.5 give 12.5, which becomes 12.
    const int width = roundHalfEven(image.cols * factor);
    const int height = roundHalfEven(image.rows * factor);
    image = stretchTo(image, width, height, mode);
}

} // namespace glx::recognition
