#pragma once

#include <opencv2/core/mat.hpp>

#include <QString>

namespace glx::recognition {

// Red Dead Redemption 2: masks the grey subtitle text, cuts out every line
// whose frame matches the resolution's geometry, stacks the line bands (each
// followed by a few white rows, below a few white rows) and repairs known
// glyph shapes. A resolution text without a parameter row leaves the image
// unchanged; a frame without lines gives a white image a few rows high.
// `fitTextHeight`: the strip was brought from another window size to the
// resolution's scale, so its letters may be a row or two taller or lower
// than the search expects; it then tries the nearby heights too.
void prepareRdr2(cv::Mat& image, const QString& resolution, bool fitTextHeight = false);

// The mask used by prepareRdr2: 0 for text-coloured pixels, 255 elsewhere.
// Empty for a resolution text without a parameter row.
cv::Mat_<unsigned char> rdr2Mask(const cv::Mat& image, const QString& resolution);

} // namespace glx::recognition
