/*
 * Cleans text images in place with two passes. One thresholds by colour, records the black pixels
 * in a byte map and flood-fills from the solid blocks found in that map. The other packs the red
 * channel into bit planes and tests 6x6 patterns on up to 64 window positions at once, painting
 * repairs straight into the image. In both, detection reads a copy made beforehand while writes go
 * to the image, so no write changes what is detected.
 */
#include "recognition/nwn_filters.h"

#include "recognition/colour_filters.h"
#include "recognition/flood_fill.h"
#include "recognition/pixel_kernel.h"
#include "recognition/solid_blocks.h"

#include <array>
#include <bit>
#include <cstdint>
#include <string_view>
#include <vector>

namespace glx::recognition {

namespace {

// The repair patterns: rows top to bottom, each left to right; "0" requires
// black, "1" white, "-" is not tested. Each match paints two pixels black,
// given as (dx, dy) from the window's top-left corner.
struct StrokePattern {
    std::array<std::string_view, 6> rows;
    std::array<std::array<int, 2>, 2> paints;
};

// Every painted pixel is one its pattern requires to be white, so a match turns white into black.
// In the first pattern, {4, 1} and {4, 4} address column 4 of rows 1 and 4, both "1" in "--0011".
// Paint offsets must stay within 0 to 5 to remain inside the window.
constexpr std::array<StrokePattern, 10> kStrokePatterns{{
    {{"--0011", "--0011", "--1100", "--1100", "--0011", "--0011"}, {{{4, 1}, {4, 4}}}},
    {{"------", "1100--", "11000-", "11000-", "00111-", "00111-"}, {{{1, 3}, {2, 4}}}},
    {{"10011-", "00011-", "00011-", "11100-", "11100-", "------"}, {{{3, 2}, {2, 3}}}},
    {{"111001", "111001", "111001", "100111", "100111", "100000"}, {{{2, 2}, {3, 3}}}},
    {{"100111", "100111", "100111", "111001", "111001", "000001"}, {{{3, 2}, {2, 3}}}},
    {{"111111", "110011", "110011", "001100", "001100", "------"}, {{{1, 2}, {4, 2}}}},
    {{"------", "10011-", "10011-", "11100-", "11100-", "-1111-"}, {{{3, 2}, {2, 3}}}},
    {{"-11100", "-11100", "-11100", "-00011", "-00011", "-1111-"}, {{{3, 2}, {4, 3}}}},
    {{"--1100", "--1100", "--1100", "--0011", "--0011", "--0011"}, {{{3, 2}, {4, 3}}}},
    {{"--1111", "-11000", "111000", "100111", "1001--", "1111--"}, {{{2, 2}, {3, 3}}}},
}};

// One tested cell of a pattern.
struct Cell {
    std::uint8_t row;
    std::uint8_t column;
    bool black;
};

struct CompiledPattern {
    std::vector<Cell> cells;
    std::array<std::array<int, 2>, 2> paints;
};

// Drops the "-" cells, so the matching loop spends no work on them.
std::vector<CompiledPattern> compilePatterns() {
    std::vector<CompiledPattern> compiled;
    for (const StrokePattern& p : kStrokePatterns) {
        CompiledPattern c{{}, p.paints};
        for (std::uint8_t r = 0; r < 6; ++r) {
            for (std::uint8_t col = 0; col < 6; ++col) {
                const char ch = p.rows[r][col];
                if (ch != '-') {
                    c.cells.push_back({r, col, ch == '0'});
                }
            }
        }
        compiled.push_back(std::move(c));
    }
    return compiled;
}

GLX_PIXEL_CLONES
void boxKernel(cv::Mat& image) {
    detail::maskPixels(image, image, [](int r, int g, int b) {
        // Both ranges exclude their limits: the blue-grey one takes red 41 to 109, green 61 to 187
        // and blue from 96 up, the white one 246 to 255 in all three channels.
        return (r > 40 && r < 110 && g > 60 && g < 188 && b > 95) || (r > 245 && g > 245 && b > 245);
    });
}

// One bit per pixel of a row, bit i of word w for column 64 w + i, with one
// spare zero word at the end so that shifted reads never leave the row.
struct BitPlanes {
    // Words that hold pixels; the spare one is not counted, so rows lie words + 1 apart. An image
    // 130 pixels wide has 3 words per row and a stride of 4.
    int words = 0;
    std::vector<std::uint64_t> black;
    std::vector<std::uint64_t> white;

    const std::uint64_t* row(const std::vector<std::uint64_t>& plane, int y) const {
        return plane.data() + static_cast<std::size_t>(y) * (words + 1);
    }
};

BitPlanes redChannelPlanes(const cv::Mat& image) {
    BitPlanes planes;
    planes.words = (image.cols + 63) / 64;
    const std::size_t size = static_cast<std::size_t>(image.rows) * (planes.words + 1);
    planes.black.assign(size, 0);
    planes.white.assign(size, 0);
    for (int y = 0; y < image.rows; ++y) {
        const std::uint8_t* p = image.ptr<std::uint8_t>(y);
        std::uint64_t* black = planes.black.data() + static_cast<std::size_t>(y) * (planes.words + 1);
        std::uint64_t* white = planes.white.data() + static_cast<std::size_t>(y) * (planes.words + 1);
        for (int w = 0; w < planes.words; ++w) {
            const int first = 64 * w;
            const int count = std::min(64, image.cols - first);
            std::uint64_t b = 0;
            std::uint64_t wh = 0;
            for (int i = 0; i < count; ++i) {
                const std::uint8_t red = p[3 * (first + i) + 2];
                // Red values from 1 to 254 set neither bit, so such a pixel satisfies neither a
                // "0" nor a "1" cell.
                b |= static_cast<std::uint64_t>(red == 0) << i;
                wh |= static_cast<std::uint64_t>(red == 255) << i;
            }
            black[w] = b;
            white[w] = wh;
        }
    }
    return planes;
}

// Bit i of the returned word stands for column 64 w + i + shift, which lines a cell's column up
// with the window's left edge. With shift 3 the top three bits come from the next word. Zero is
// handled apart because shifting a 64-bit value by 64 is undefined.
inline std::uint64_t shiftedWord(const std::uint64_t* row, int w, int shift) {
    return shift == 0 ? row[w] : (row[w] >> shift) | (row[w + 1] << (64 - shift));
}

void paintBlack(cv::Mat& image, int x, int y) {
    std::uint8_t* p = image.ptr<std::uint8_t>(y) + 3 * x;
    p[0] = p[1] = p[2] = 0;
}

} // namespace

void boxAndBlobFilter(cv::Mat& image, int blockSize) {
    ensureBgr(image);
    if (image.empty()) {
        return;
    }
    boxKernel(image);
    const int n = std::max(blockSize, 1);
    const int width = image.cols;
    const int height = image.rows;
    std::vector<std::uint8_t> solid(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* p = image.ptr<std::uint8_t>(y);
        std::uint8_t* s = solid.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            s[x] = p[3 * x] == 0 ? 1 : 0;
        }
    }
    // The snapshot decides which blocks qualify; the fills change the image.
    // A corner whose area an earlier fill already erased fills nothing, so the
    // order of the corners does not change the result.
    std::vector<std::pair<int, int>> stack;
    detail::forEachSolidBlock(solid, width, height, n, width - n - 1, height - n - 1, [&](int x, int y) {
        detail::floodFill4(image, x, y, {0, 0, 0}, {255, 255, 255}, stack);
    });
}

void strokeRepair(cv::Mat& image) {
    ensureBgr(image);
    if (image.cols < 7 || image.rows < 7) {
        return;
    }
    static const std::vector<CompiledPattern> patterns = compilePatterns();
    const BitPlanes planes = redChannelPlanes(image);
    const int lastX = image.cols - 7;
    for (int y = 0; y <= image.rows - 7; ++y) {
        for (int w = 0; w * 64 <= lastX; ++w) {
            const int validBits = std::min(64, lastX - 64 * w + 1);
            // Masks off positions beyond lastX. At 100 columns lastX is 93, so word 1 has 30 valid
            // bits, for x from 64 to 93. A full word needs its own case because 1ULL << 64 is
            // undefined.
            const std::uint64_t valid = validBits == 64 ? ~0ULL : ((1ULL << validBits) - 1);
            for (const CompiledPattern& pattern : patterns) {
                std::uint64_t hits = valid;
                for (const Cell& cell : pattern.cells) {
                    const auto& plane = cell.black ? planes.black : planes.white;
                    // Each AND keeps the positions whose pixel at this cell has the required
                    // colour; the bits left after the last cell are the left edges of complete
                    // matches.
                    hits &= shiftedWord(planes.row(plane, y + cell.row), w, cell.column);
                    if (hits == 0) {
                        break;
                    }
                }
                while (hits != 0) {
                    const int x = 64 * w + std::countr_zero(hits);
                    // Clears the lowest set bit, so the loop runs once per match.
                    hits &= hits - 1;
                    for (const auto& paint : pattern.paints) {
                        paintBlack(image, x + paint[0], y + paint[1]);
                    }
                }
            }
        }
    }
}

} // namespace glx::recognition
