#pragma once

#include <opencv2/core/mat.hpp>

#include <QString>

namespace glx::recognition {

// Fixed per-game colour boxes: black where a pixel lies in one of the boxes,
// white elsewhere. In place unless a result image is named. Empty images pass.

// Divinity: the dialogue line.
void divinityLineFilter(cv::Mat& image);

// Divinity: the speaker name with the gamepad layout.
void divinityNameFilterGamepad(cv::Mat& image);

// Divinity: the speaker name with the keyboard layout. Applies one more box,
// then keeps the top k * lineHeight rows, where k is the number of lines above
// the first run of lineHeight white rows down the column stripWidth / 2 (rows
// 0 .. lineHeight * lineCount - 1; k = 1 when there is no such run). Rows or
// columns outside the mask count as white. lineHeight <= 0 gives an empty image.
void divinityNameFilterKeyboard(cv::Mat& image, int lineHeight, int lineCount, int stripWidth);

// The Elder Scrolls Online: cyan text, threshold 160 below 1920x1080 of the client, else 190.
void elderScrollsFilter(cv::Mat& image, int clientWidth, int clientHeight);

// Dying Light: orange and brown text; "1280x720" has wider bounds.
void dyingLightFilter(cv::Mat& image, const QString& resolution);

// Fallout 4: the source strip stays untouched. The name filter gives the top
// `rows` rows (clamped to the strip), the line filter the strip without them.
void fallout4NameFilter(const cv::Mat& image, cv::Mat& result, int rows);
void fallout4LineFilter(const cv::Mat& image, cv::Mat& result, int rows);

} // namespace glx::recognition
