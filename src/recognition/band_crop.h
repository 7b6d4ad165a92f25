#pragma once

#include <opencv2/core/mat.hpp>

namespace glx::recognition {

// Trims blank rows around the text band of a mask (black = text). The probe
// columns are xc = W/2 rounded and xc -/+ probeOffset (the bottom scan adds
// 2, 3 and 4 times the offset); a pixel outside the image counts as white.
//   kind 1: top only; kind 2: bottom only; kind 3: both;
//   kind 4: keep every line above the first blank gap of more than `gapRows`
//           rows (30 unless given);
//   kind 5: probe columns margin, 2 margin, 3 margin, cut below the first text row.
// Rows copied from outside the source are white. A scan that meets no black
// probe gives an empty image (kinds 1, 2, 3 and 5); any other kind leaves
// the image unchanged.
inline constexpr int kBandGapRows = 30;
void bandCrop(cv::Mat& image, int probeOffset, int margin, int kind, int gapRows = kBandGapRows);

} // namespace glx::recognition
