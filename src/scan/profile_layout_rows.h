#pragma once

#include "scan/profile.h"

namespace glx::scan {

// Row builders for the layout tables.

// An exact window size with the area as written.
inline LayoutRow exactRow(const char* size, int x, int y, int w, int h, int nameRows = 0) {
    return LayoutRow{size, {x, y, w, h}, WidthRule::Given, nameRows, {}};
}

// Every client of minW..maxW by minH..maxH: the area is centred, w = W - 2x.
inline LayoutRow rangeRow(int minW, int maxW, int minH, int maxH, int x, int y, int h, int nameRows = 0) {
    return LayoutRow{nullptr, {x, y, 0, h}, WidthRule::MarginCentred, nameRows, {minW, maxW, minH, maxH}};
}

// The 4K range: 3790 <= W <= 3890 and 2110 <= H <= 2210.
inline LayoutRow range4K(int x, int y, int h, int nameRows = 0) {
    return rangeRow(3790, 3890, 2110, 2210, x, y, h, nameRows);
}

// An exact window size whose area of width w is centred: x = Round((W - w) / 2).
inline LayoutRow centredRow(const char* size, int y, int w, int h) {
    return LayoutRow{size, {0, y, w, h}, WidthRule::WidthCentred, 0, {}};
}

} // namespace glx::scan
