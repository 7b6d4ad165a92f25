#pragma once

#include <opencv2/core/mat.hpp>

namespace glx::recognition {

// The two stretch modes the profiles use: area averaging and nearest pixel
// (which deletes or repeats whole rows and columns).
enum class StretchMode { Halftone, ColorOnColor };

// New width = W * factor rounded, new height = H * factor rounded (ties to
// even, each side on its own); the whole source is stretched onto the new
// image. A side that rounds to 0 or less (or an empty source) gives an empty image.
void scaleImage(cv::Mat& image, StretchMode mode, double factor);

// The same into an explicit target size; used by the preparers.
cv::Mat stretchTo(const cv::Mat& source, int width, int height, StretchMode mode);

} // namespace glx::recognition
