/*
 * Walks down a frame looking for dark rows that may start a text line, and matches glyph templates
 * along such a row. The frame is first reduced to two masks by grey level. A line is read twice at
 * the same row, first in mask 0 and then in mask 1, with a two-state variable choosing the mask
 * and the entry fields to fill. A final pass fills empty mask 1 readings from earlier entries.
 */
#include "recognition/glyph_code_reader.h"

#include "recognition/colour_filters.h"
#include "recognition/glyph_templates.h"

#include <cstdint>
#include <cstdlib>

namespace glx::recognition {

namespace {

constexpr int kCentreHalfWidth = 50;
constexpr int kLineHeight = 30;
constexpr int kBlankSkip = 24;
constexpr int kSkipAfterSecond = 30;
constexpr int kBottomReserve = 31;
constexpr int kLargestGap = 190;
constexpr int kDarkMax = 70;

// 255 marks text-coloured pixels: light grey (mask 0) or mid grey (mask 1).
std::array<GlyphMask, 2> textMasks(const cv::Mat& frame) {
    std::array<GlyphMask, 2> masks{GlyphMask(frame.rows, frame.cols), GlyphMask(frame.rows, frame.cols)};
    for (int y = 0; y < frame.rows; ++y) {
        const std::uint8_t* p = frame.ptr<std::uint8_t>(y);
        for (int x = 0; x < frame.cols; ++x) {
            const int b = p[3 * x];
            const int g = p[3 * x + 1];
            const int r = p[3 * x + 2];
            // Red and blue are not compared directly, so they may differ by up to 40.
            const bool grey = std::abs(r - g) <= 20 && std::abs(g - b) <= 20;
            // Full 255 is excluded in any channel. Greys from 101 to 109 land in both masks.
            masks[0](y, x) =
                (grey && r > 100 && g > 100 && b > 100 && r < 255 && g < 255 && b < 255) ? 255 : 0;
            masks[1](y, x) = (grey && r > 60 && g > 60 && b > 60 && r < 110 && g < 110 && b < 110) ? 255 : 0;
        }
    }
    return masks;
}

// Tests 100 columns, from centre - 50 to centre + 49, in this one row. A frame too narrow to hold
// them all never yields a line.
bool lineTop(const cv::Mat& frame, int y) {
    const int centre = frame.cols / 2;
    for (int x = centre - kCentreHalfWidth; x < centre + kCentreHalfWidth; ++x) {
        if (x < 0 || x >= frame.cols) {
            return false;
        }
        const std::uint8_t* p = frame.ptr<std::uint8_t>(y) + 3 * x;
        if (p[0] > kDarkMax || p[1] > kDarkMax || p[2] > kDarkMax) {
            return false;
        }
    }
    return true;
}

struct Reading {
    QString code;
    QString letters;
    int glyphs = 0;
};

// The gap counts columns from where the last advance ended. After a match at x = 100 with an
// advance of 10, a glyph matching at 115 is written with gap "005".
Reading readLine(const GlyphMask& mask, int y) {
    const GlyphCodeTemplates& set = rdr2GlyphCodeTemplates();
    const int width = mask.cols;
    Reading reading;
    int gap = 0;
    for (int x = 0; x < width;) {
        for (std::size_t i = 0; i < set.glyphs.size(); ++i) {
            const GlyphTemplate& glyph = set.glyphs[i];
            // Also stops the scan from matching past the right edge, since x can grow inside this
            // loop: after a match the remaining classes are tried at the advanced column.
            if (x >= width - glyph.width - 1 || !templateMatch(mask, x, y, glyph)) {
                continue;
            }
            const QChar letter(u'A' + static_cast<char16_t>(i));
            ++reading.glyphs;
            if (!reading.code.isEmpty()) {
                reading.code += QStringLiteral("%1").arg(gap, 3, 10, QLatin1Char('0'));
            }
            reading.code += letter;
            reading.letters += letter;
            x += set.advance[i];
            gap = 0;
        }
        ++x;
        ++gap;
        // Ends the line after a long empty stretch, which also keeps written gaps within three
        // digits.
        if (!reading.code.isEmpty() && gap > kLargestGap) {
            break;
        }
    }
    return reading;
}

} // namespace

std::vector<GlyphCodeEntry> readGlyphCodes(const cv::Mat& source, const QString& resolution) {
    std::vector<GlyphCodeEntry> entries;
    cv::Mat frame = source;
    ensureBgr(frame);
    if (frame.empty()) {
        return entries;
    }
    const std::array<GlyphMask, 2> masks = textMasks(frame);
    const GlyphTemplate& blank = rdr2GlyphCodeTemplates().blank;
    const bool reads = resolution == QLatin1String("1920x1080");
    const int height = frame.rows;
    int current = 0;
    for (int y = 0; y <= height - kBottomReserve;) {
        // Skips empty space quickly, but only between lines: in state 1, y must stay on the row
        // just read. The step of 24 is shorter than the 30-row blank template, so successive tests
        // overlap.
        while (current == 0 && y <= height - kBottomReserve &&
               templateMatch(masks[0], frame.cols / 2, y, blank) &&
               templateMatch(masks[1], frame.cols / 2, y, blank)) {
            y += kBlankSkip;
        }
        if (y > height - kBottomReserve) {
            break;
        }
        if (!lineTop(frame, y) || !reads || y >= height - kBottomReserve - 1) {
            ++y;
            continue;
        }
        const Reading reading = readLine(masks[static_cast<std::size_t>(current)], y);
        if (current == 0) {
            // A single matching glyph is not accepted as a line; the scan then moves down one row.
            if (reading.glyphs > 1) {
                entries.push_back({QString(), reading.code, QString(), reading.letters});
                current = 1; // the same row again, in the name colour
            } else {
                ++y;
            }
        } else {
            if (reading.glyphs > 1 && !entries.empty()) {
                entries.back()[0] = reading.code;
                entries.back()[2] = reading.letters;
            }
            // The line is finished even if the second reading failed; its fields then stay empty
            // for the pass below.
            current = 0;
            y += kSkipAfterSecond;
        }
    }
    QString lastCode;
    QString lastLetters;
    for (GlyphCodeEntry& entry : entries) {
        // Codes "A012B", "", "C003D" become "A012B", "A012B", "C003D". Entries before the first
        // non-empty value stay empty.
        if (entry[0].isEmpty()) {
            entry[0] = lastCode;
        } else {
            lastCode = entry[0];
        }
        if (entry[2].isEmpty()) {
            entry[2] = lastLetters;
        } else {
            lastLetters = entry[2];
        }
    }
    return entries;
}

} // namespace glx::recognition
