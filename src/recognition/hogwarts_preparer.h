#pragma once

#include <opencv2/core/mat.hpp>

#include <QString>

namespace glx::recognition {

// Hogwarts Legacy: finds the dark subtitle boxes from the bottom of the strip
// upwards, tells the two line kinds apart by counting glyph-template hits,
// and replaces the image by the line boxes stacked top to bottom, each scaled
// for its kind (nearest pixel), below one white row. With no box found the
// image becomes a single white pixel. The resolution text is the game
// window's size ("1920x1080"); sizes without templates find no line.
// A strip resampled to that size from a window of another size (`resampled`)
// keeps the letters' shapes but not the templates' pixels: its lines are
// found by their light letters under a box-dark row instead, and copied in
// grey (light text dark, the box white) rather than through the mask.
void prepareHogwarts(cv::Mat& image, const QString& resolution, bool resampled = false);

} // namespace glx::recognition
