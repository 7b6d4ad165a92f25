#pragma once

#include <QStringList>

#include <opencv2/core/mat.hpp>

#include <vector>

namespace glx::recognition {

// Text rows lower than this are read unreliably by the engine: letters of
// 16 px lose their ends and their thin strokes.
inline constexpr int kReliableTextRows = 22;

// The runs of rows of a prepared strip (black on white) that hold a text
// line, top to bottom; runs lower than a line (specks, underlines) are left
// out. Empty when there is none.
std::vector<cv::Range> textLineRanges(const cv::Mat& prepared);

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

// Dark letters on a light panel, too small to cut from it by a threshold
// without losing their shapes ("д" and "е" read as "а"): the strip becomes
// its grey, enlarged twice (bilinear), and the engine reads the grey edges.
void greyEnlarged(cv::Mat& image);

// Whether the last text line of a prepared strip (dark ink on white) ends in
// a full stop: its rightmost ink is a small compact blob, no wider and no
// taller than a third of the line, in the line's lower half, close after
// the letters. At small sizes the engine drops such a dot as a speck.
bool endsWithFullStop(const cv::Mat& prepared);

// The full stop the engine dropped after the last line's last letter, when
// the strip shows it (endsWithFullStop). A line that ends in any other sign
// is left as it is. Returns whether the stop was added.
bool closeMissedFullStop(QStringList& lines, const cv::Mat& prepared);

} // namespace glx::recognition
