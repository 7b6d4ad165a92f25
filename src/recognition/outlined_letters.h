#pragma once

#include <opencv2/core/mat.hpp>

namespace glx::recognition {

// Light letters with dark outlines, at any scale: every 8-connected region of
// light pixels (darkness below 125) that is no taller than `maxLetterHeight`,
// has at least `minArea` pixels and whose edge pixels have a dark pixel within
// two of them, four of five at least, becomes black; the pixels beside such a
// region keep their soft edge in grey (the lighter, the darker); everything
// else becomes white. The outline fill finds the same letters from darkness profiles
// measured on letters of one size; this rule asks nothing of the size, so it
// reads letters that a window of another size drew smaller or larger.
void outlinedLetters(cv::Mat& image, int maxLetterHeight, int minArea);

} // namespace glx::recognition
