#pragma once

#include <opencv2/core/mat.hpp>

#include <QString>

#include <array>
#include <vector>

namespace glx::recognition {

// One subtitle line as read by the glyph-code reader of the dialogue
// collection tool: [0] code read in the name colour, [1] code read in the text
// colour, [2] and [3] the glyph letters of the same two readings. A code is
// the class letters A..G with the gap before each (after the first) written
// as three digits: "A012B003C".
using GlyphCodeEntry = std::array<QString, 4>;

// Reads every line of a Red Dead Redemption 2 subtitle frame as glyph codes, a
// fingerprint of the line rather than its text. Lines are read only for the
// resolution text "1920x1080"; any other gives no entries. Empty [0] and [2]
// take the last non-empty value before them.
std::vector<GlyphCodeEntry> readGlyphCodes(const cv::Mat& frame, const QString& resolution);

} // namespace glx::recognition
