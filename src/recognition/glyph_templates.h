#pragma once

#include "recognition/glyph_template.h"

#include <QString>

#include <array>
#include <span>

namespace glx::recognition {

// The built-in template sets, one source file per game. Each set encodes the
// glyph shapes of the game's font at one resolution; the sets are regenerated
// with tools/glyph-templates (from rendered glyphs or screenshot regions).

// Hogwarts Legacy: the column templates counted on a candidate row to tell the
// two line kinds apart. A resolution text without a set gives two empty groups.
struct HitTemplates {
    std::span<const GlyphTemplate> groupA;
    std::span<const GlyphTemplate> groupB;
};
HitTemplates hogwartsHitTemplates(const QString& resolution);

// Red Dead Redemption 2: the glyph repairs applied in order to the stacked
// line bands. A resolution text without repairs gives an empty list.
std::span<const TemplatePair> rdr2RewritePairs(const QString& resolution);

// Red Dead Redemption 2, dialogue collection: the blank test (13 x 30, all "0")
// and the seven glyph classes A to G (30 rows high), with how far the reader
// moves on after each class matched.
struct GlyphCodeTemplates {
    GlyphTemplate blank;
    std::array<GlyphTemplate, 7> glyphs;
    std::array<int, 7> advance;
};
const GlyphCodeTemplates& rdr2GlyphCodeTemplates();

} // namespace glx::recognition
