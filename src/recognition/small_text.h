#pragma once

#include <opencv2/core/mat.hpp>

namespace glx::recognition {

// Text rows lower than this are read unreliably by the engine: letters of
// 16 px lose their ends and their thin strokes.
inline constexpr int kReliableTextRows = 22;

// The height of a prepared strip's text lines (black on white): the median
// height of the runs of rows that hold ink. 0 when there is none.
int textLineRows(const cv::Mat& prepared);

// A prepared strip whose text lines are lower than kReliableTextRows is
// scaled up (by a whole factor, smoothing the steps of the enlarged strokes)
// before recognition. Returns the factor used (1: left as it is).
int enlargeSmallText(cv::Mat& prepared);

// A two-level prepared strip (black and white only) made from a capture that
// was enlarged to a measured size carries the enlargement's steps on every
// stroke, which the engine reads worse than soft edges: its edges are
// softened by a slight blur. A strip with greys already is left as it is.
// Returns whether the strip was changed.
bool softenEnlargedSteps(cv::Mat& prepared);

} // namespace glx::recognition
