/*
 * Compares small cell patterns with a two-colour mask and rewrites the mask where they match. The
 * rewrite works in place and relies on the matcher for each position, so earlier replacements
 * influence later matches, including those on lower rows.
 */
#include "recognition/glyph_template.h"

#include <algorithm>

namespace glx::recognition {

bool templateMatch(const GlyphMask& mask, int x, int y, const GlyphTemplate& glyph) {
    const int width = glyph.width;
    if (width <= 0 || x < 0 || y < 0) {
        return false;
    }
    const int height = glyph.height();
    if (x + width > mask.cols || y + height > mask.rows) {
        return false;
    }
    // Cells beyond the last full row are ignored. With a width of 13, cell 30 is tested at row 2,
    // column 4.
    const auto count =
        static_cast<int>(std::min<std::size_t>(glyph.cells.size(), std::size_t(width) * height));
    for (int i = 0; i < count; ++i) {
        const char cell = glyph.cells[static_cast<std::size_t>(i)];
        if (cell == '-') {
            continue;
        }
        const unsigned char value = mask(y + i / width, x + i % width);
        if ((cell == '0' && value != 0) || (cell == '1' && value != 255)) {
            return false;
        }
    }
    return true;
}

void templateRewrite(GlyphMask& mask, const GlyphTemplate& replacement, const GlyphTemplate& search) {
    if (search.width <= 0 || replacement.width <= 0 || mask.empty()) {
        return;
    }
    // Taking the larger size keeps both reads and writes inside the mask. With 100 columns and a
    // width of 13, x ends at 86, so column 99 is never touched.
    const int maxWidth = std::max(search.width, replacement.width);
    const int maxHeight = std::max(search.height(), replacement.height());
    const int cells = replacement.width * replacement.height();
    for (int y = 0; y <= mask.rows - maxHeight - 1; ++y) {
        for (int x = 0; x <= mask.cols - maxWidth - 1;) {
            if (!templateMatch(mask, x, y, search)) {
                ++x;
                continue;
            }
            for (int i = 0; i < cells; ++i) {
                const char cell = replacement.cells[static_cast<std::size_t>(i)];
                if (cell != '-') {
                    mask(y + i / replacement.width, x + i % replacement.width) = cell == '0' ? 0 : 255;
                }
            }
            x += 5;
        }
    }
}

} // namespace glx::recognition
