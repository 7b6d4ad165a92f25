#pragma once

#include <opencv2/core/mat.hpp>

namespace glx::recognition {

// Neverwinter Nights: keeps the blue-grey and white text colours, then erases
// every solid black area at least blockSize pixels wide and high together with
// everything 4-connected to it (dialogue frames, portraits), leaving thin
// strokes. A block size below 1 acts as 1.
void boxAndBlobFilter(cv::Mat& image, int blockSize);

// Neverwinter Nights: closes diagonal gaps in strokes with ten 6x6 patterns
// tested on the red channel (exactly 0 = black, exactly 255 = white). Every
// test reads a snapshot taken before the pass, so one repair never enables
// another within the same pass. In place.
void strokeRepair(cv::Mat& image);

} // namespace glx::recognition
