#pragma once

#include <opencv2/core/mat.hpp>

#include <string_view>

namespace glx::recognition {

// A two-colour mask, one byte per pixel, 0 or 255, indexed mask(y, x).
using GlyphMask = cv::Mat_<unsigned char>;

// A rectangle of cells read row by row from the top-left, `width` cells per
// row: "0" requires mask value 0, "1" requires 255, "-" accepts either. In a
// replacement "0" writes 0, "1" writes 255 and "-" leaves the mask value.
struct GlyphTemplate {
    std::string_view cells;
    int width = 1;

    int height() const { return width > 0 ? static_cast<int>(cells.size()) / width : 0; }
};

// A search template and the replacement written where it matches; both of one size.
struct TemplatePair {
    GlyphTemplate search;
    GlyphTemplate replacement;
};

// True when every cell matches the mask at (x + column, y + row). A template
// whose rectangle reaches outside the mask (or has no width) never matches.
bool templateMatch(const GlyphMask& mask, int x, int y, const GlyphTemplate& glyph);

// For every row y in 0 .. H - max(heights) - 1 and column x in 0 .. W - max(widths) - 1:
// where the search template matches, the replacement is written at (x, y) and
// the row scan goes on at x + 5. Later tests read the rewritten mask.
void templateRewrite(GlyphMask& mask, const GlyphTemplate& replacement, const GlyphTemplate& search);

} // namespace glx::recognition
