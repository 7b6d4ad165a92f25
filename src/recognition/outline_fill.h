#pragma once

#include <opencv2/core/mat.hpp>

namespace glx::recognition {

// The colour that marks light pixels before the letters are filled:
// R 255, G 254, B 254. Unfilled marker pixels stay in the result and read as white.
inline constexpr unsigned char kMarkerRed = 255;
inline constexpr unsigned char kMarkerGreen = 254;
inline constexpr unsigned char kMarkerBlue = 254;

// The darkness (255 - brightness) below which a letter's pixel is light.
inline constexpr int kLetterLightBelow = 125;

// ELEX: light letters with dark outlines become black letters. Light pixels
// (darkness below kLetterLightBelow) become the marker colour, dark ones white; a light
// region that sits between dark outline pixels in one of six darkness profiles
// is filled black; black regions touching a 4x4 block of light pixels (wide
// light areas, which are background) are filled white again. Fills are
// 4-connected.
void outlineFill(cv::Mat& image);

} // namespace glx::recognition
