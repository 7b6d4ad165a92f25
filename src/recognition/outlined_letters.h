#pragma once

#include "recognition/outline_fill.h"

#include <opencv2/core/mat.hpp>

namespace glx::recognition {

// Light letters with dark outlines, at any scale: every 8-connected region of
// light pixels (darkness below `lightBelow`, by default the outline fill's
// limit) that is no taller than `maxLetterHeight`, has at least `minArea`
// pixels and whose edge pixels have a dark pixel within two of them, four of
// five at least, becomes black; the pixels beside such a region keep their
// soft edge in grey (the lighter, the darker); everything else becomes white.
// The outline fill finds the same letters from darkness profiles measured on
// letters of one size; this rule asks nothing of the size, so it reads letters
// that a window of another size drew smaller or larger. A capture resampled
// from another size has dimmer thin strokes: its caller may pass a higher
// `lightBelow`.
void outlinedLetters(cv::Mat& image, int maxLetterHeight, int minArea, int lightBelow = kLetterLightBelow);

} // namespace glx::recognition
