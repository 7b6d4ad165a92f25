#pragma once

#include "recognition/channel_range.h"

#include <opencv2/core/mat.hpp>

#include <QString>

#include <optional>

namespace glx::recognition {

// All filters here take CV_8UC3 images (B, G, R) and write a two-colour mask,
// black (0, 0, 0) for text and white elsewhere, in place. An empty image passes
// unchanged; an image of another type is converted to CV_8UC3 first (grey and
// BGRA inputs), as the filters always work on 24-bit pixels.

// Mode 1: pixels inside all three ranges become black, all others white.
// Mode 2: inside become white, others black. Any other mode acts as mode 1.
void colourRangeFilter(cv::Mat& image, const ColourRanges& ranges, int mode);

// The same with ranges written as text ("0-70", "255"). A text that is not a
// number leaves the image unchanged and returns the error for the caller to report.
std::optional<RangeError> colourRangeFilter(cv::Mat& image, const QString& red, const QString& green,
                                            const QString& blue, int mode);

// grey = (R + G + B) / 3 rounded. Mode 1: grey < threshold becomes white, else
// black. Mode 2: grey >= threshold becomes white, else black. Any other mode acts as mode 1.
void greyThreshold(cv::Mat& image, int threshold, int mode);

// Y = 0.299 R + 0.587 G + 0.114 B rounded half to even, computed exactly in
// thousandths. Mode 2: Y < threshold becomes white, else black; any other
// mode: Y < threshold becomes black, else white.
void luminanceThreshold(cv::Mat& image, int mode, int threshold);

// Converts grey or BGRA images to CV_8UC3; leaves CV_8UC3 and empty images as they are.
void ensureBgr(cv::Mat& image);

} // namespace glx::recognition
