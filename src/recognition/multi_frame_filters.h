#pragma once

#include <opencv2/core/mat.hpp>

#include <QString>

#include <span>

namespace glx::recognition {

// Subtitle text stays still and keeps its exact colour while the scene behind
// it moves: a pixel is text when frame 0 and each later frame, taken as a
// pair, fall into one colour class of the game. Kept pixels become black in
// `result`, all others white. Frames are in capture order and of one size;
// `result` takes that size (its buffer is reused when it already has it).
// One frame is paired with itself; no frames, or frames of different sizes or
// types, give an empty result.
void eldenRingFilter(std::span<const cv::Mat> frames, cv::Mat& result, const QString& resolution);
void gta4Filter(std::span<const cv::Mat> frames, cv::Mat& result, const QString& resolution);
void maxPayne3Filter(std::span<const cv::Mat> frames, cv::Mat& result, const QString& resolution);

// Grand Theft Auto V: the same, then the top-half check: with no text pixel in
// the square of side H centred on the top half (x in [W/2 - H/2, W/2 - H/2 + H],
// y in [0, H/2]), the result becomes its lower half (H/2 rows from row H/2).
void gta5Filter(std::span<const cv::Mat> frames, cv::Mat& result, const QString& resolution);

} // namespace glx::recognition
