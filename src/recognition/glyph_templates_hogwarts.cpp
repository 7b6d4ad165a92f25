#include "recognition/glyph_templates.h"

// Hogwarts Legacy hit templates: 4 cells wide, one column pattern each (dark
// box rows "1" above, the vertical stem of a lower-case letter "0", dark rows
// below), matched with their top row on a box-dark row of the strip.
// Source: the "1600x900" group-A template with the 6-9-5 stem is the game's;
// every other set is rendered by tools/glyph-templates/generate_hogwarts.sh
// from DejaVu Sans (the font of our synthetic frames) at 0.68 of the line
// kind's box height, with cells that move with sub-pixel position left open.
// Regenerate from real screenshots with `glyph-templates extract`.

namespace glx::recognition {

namespace {

// "1600x900" group A: 4 x 21
constexpr GlyphTemplate k1600x900A[] = {
    // the game's own: six rows "1111", one "----", nine "-0--", five "1111"
    {"1111"
     "1111"
     "1111"
     "1111"
     "1111"
     "1111"
     "----"
     "-0--"
     "-0--"
     "-0--"
     "-0--"
     "-0--"
     "-0--"
     "-0--"
     "-0--"
     "-0--"
     "1111"
     "1111"
     "1111"
     "1111"
     "1111",
     4},
    // "п"
    {"11111111111111111111111111111-001-001-0-1-0-1-0-1-0-1-0-1-0-1-0-11111111111111111111", 4},
};

// "1600x900" group B: 4 x 24, DejaVu Sans 18px, box 27 rows
constexpr GlyphTemplate k1600x900B[] = {
    // "н", "п": one stem pattern at this size
    {"111111111111111111111111111111111-001-001-001-001-001-001-001-001-001-00111111111111111111111111", 4},
};

// "1920x1080", "2560x1080", "3840x1080" group A: 4 x 24, 24, 25, DejaVu Sans 17px, box 25 rows
constexpr GlyphTemplate k1080A[] = {
    // "н"
    {"111111111111111111111111111111011-0-1-0-1-0-1-001-001-0-1-0-1-0-1-0-1111111111111111111111111111", 4},
    // "п"
    {"111111111111111111111111111111001-001-0-1-0-1-0-1-0-1-0-1-0-1-0-1-0-1111111111111111111111111111", 4},
    // "ш"
    {"111111111111111111111111111111011-0-1-0-1-0-1-0-1-0-1-0-1-0-1-001-0011111111111111111111111111111111",
     4},
};

// "1920x1080", "2560x1080", "3840x1080" group B: 4 x 29, DejaVu Sans 20px, box 29 rows
constexpr GlyphTemplate k1080B[] = {
    // "н", "п", "ш", "и": one stem pattern at this size
    {"1111111111111111111111111111111111001-001-001-001-001-001-001-001-001-001-"
     "001111111111111111111111111111111111111111",
     4},
};

// "1440x900" group B: 4 x 26, DejaVu Sans 20px, box 29 rows
constexpr GlyphTemplate k1440x900B[] = {
    // "н", "п", "ш", "и": one stem pattern at this size
    {"1111111111111111111111111111111111001-001-001-001-001-001-001-001-001-001-"
     "001111111111111111111111111111",
     4},
};

// "2560x1440", "3440x1440", "5120x1440" group A: 4 x 31, DejaVu Sans 21px, box 31 rows
constexpr GlyphTemplate k1440A[] = {
    // "н"
    {"1111111111111111111111111111111111111001100-100-100-100-10001000100-100-100-100-100-"
     "1111111111111111111111111111111111111111",
     4},
    // "п"
    {"11111111111111111111111111111111111110001000100-100-100-100-100-100-100-100-100-100-"
     "1111111111111111111111111111111111111111",
     4},
    // "ш"
    {"1111111111111111111111111111111111111001100-100-100-100-100-100-100-100-100-"
     "100010001111111111111111111111111111111111111111",
     4},
};

// "2560x1440", "3440x1440", "5120x1440" group B: 4 x 37, DejaVu Sans 25px, box 37 rows
constexpr GlyphTemplate k1440B[] = {
    // "н", "п": one stem pattern at this size
    {"11111111111111111111111111111111111111111-"
     "0010001000100010001000100010001000100010001000100010001111111111111111111111111111111111111111111111111"
     "111",
     4},
};

// "3840x1600" group A: 4 x 35, DejaVu Sans 24px, box 35 rows
constexpr GlyphTemplate k1600A[] = {
    // "н", "п", "ш": one stem pattern at this size
    {"1111111111111111111111111111111111111111100010001000100010001000100010001000100010001000100011111111111"
     "1111111111111111111111111111111111111",
     4},
};

// "3840x1600" group B: 4 x 41, DejaVu Sans 28px, box 41 rows
constexpr GlyphTemplate k1600B[] = {
    // "н", "п": one stem pattern at this size
    {"1111111111111111111111111111111111111111111111001-001-001-001-001-001-001-001-001-001-001-001-001-001-"
     "001-0011111111111111111111111111111111111111111111111111111111",
     4},
};

// "3840x2160" group A: 4 x 45, DejaVu Sans 31px, box 45 rows
constexpr GlyphTemplate k2160A[] = {
    // "н", "п", "ш": one stem pattern at this size
    {"111111111111111111111111111111111111111111111111111111001-001-001-001-001-001-001-001-001-001-001-001-"
     "001-001-001-001-00111111111111111111111111111111111111111111111111111111111111",
     4},
};

// "3840x2160" group B: 4 x 55, DejaVu Sans 37px, box 55 rows
constexpr GlyphTemplate k2160B[] = {
    // "н", "п", "ш": one stem pattern at this size
    {"11111111111111111111111111111111111111111111111111111111111111001-001-001-001-001-001-001-001-001-001-"
     "001-001-001-001-001-001-001-001-001-001-"
     "001111111111111111111111111111111111111111111111111111111111111111111111111111",
     4},
};

} // namespace

HitTemplates hogwartsHitTemplates(const QString& resolution) {
    auto is = [&](const char* text) { return resolution == QLatin1String(text); };
    if (is("1600x900")) {
        return {k1600x900A, k1600x900B};
    }
    if (is("1920x1080") || is("2560x1080") || is("3840x1080")) {
        return {k1080A, k1080B};
    }
    if (is("1440x900")) {
        // the same lower-case stems as 1080 rows in group A; group B lines are cut at 26 rows
        return {k1080A, k1440x900B};
    }
    if (is("2560x1440") || is("3440x1440") || is("5120x1440")) {
        return {k1440A, k1440B};
    }
    if (is("3840x1600")) {
        return {k1600A, k1600B};
    }
    if (is("3840x2160")) {
        return {k2160A, k2160B};
    }
    return {};
}

} // namespace glx::recognition
