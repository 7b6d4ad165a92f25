#pragma once

namespace glx::capture {

// Nearest integer, ties to the even one (2.5 -> 2, 3.5 -> 4).
int roundHalfEven(double value);

// Round(clientWidth / base * value): a layout number designed for a client
// `base` pixels wide, in pixels of the actual client. Division first, in double.
int clientWidthScale(int value, int base, int clientWidth);
int clientHeightScale(int value, int base, int clientHeight);
// Round(screenWidth / 1920 * value).
int screenWidthScale(int value, int screenWidth);

} // namespace glx::capture
