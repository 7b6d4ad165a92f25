#include "recognition/glyph_code_reader.h"
#include "recognition/glyph_template.h"
#include "recognition/glyph_templates.h"
#include "recognition/hogwarts_preparer.h"
#include "recognition/rdr2_preparer.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <utility>

#include <string>

namespace glx::recognition {
namespace {

using test::filled;
using test::fillRgb;

GlyphMask maskFromRows(std::initializer_list<const char*> rows) {
    const int width = static_cast<int>(std::string(*rows.begin()).size());
    GlyphMask mask(static_cast<int>(rows.size()), width);
    int y = 0;
    for (const char* row : rows) {
        for (int x = 0; x < width; ++x) {
            mask(y, x) = row[x] == '0' ? 0 : 255;
        }
        ++y;
    }
    return mask;
}

TEST(TemplateMatchTest, OpenCellsAlwaysHoldOneCellOffFails) {
    const GlyphMask mask = maskFromRows({"1100", "1001", "0011"});
    const GlyphTemplate open{"------", 3};
    EXPECT_TRUE(templateMatch(mask, 0, 0, open));
    EXPECT_TRUE(templateMatch(mask, 1, 1, open));
    EXPECT_FALSE(templateMatch(mask, 2, 0, open)); // reaches outside
    EXPECT_FALSE(templateMatch(mask, -1, 0, open));

    const GlyphTemplate exact{"110"
                              "100",
                              3};
    EXPECT_TRUE(templateMatch(mask, 0, 0, exact));
    const GlyphTemplate oneOff{"110"
                               "101",
                               3};
    EXPECT_FALSE(templateMatch(mask, 0, 0, oneOff));
    EXPECT_FALSE(templateMatch(mask, 0, 0, GlyphTemplate{"110", 0}));
}

TEST(TemplateRewriteTest, OpenReplacementLeavesTheMaskAndTheGameRepairPaintsItsShape) {
    const GlyphTemplate search{"11111"
                               "1-001"
                               "1-001"
                               "1-001"
                               "1-0-1"
                               "1-0-1"
                               "11011"
                               "11-11"
                               "11111",
                               5};
    // the search's shape with its open cells black
    GlyphMask mask = maskFromRows({"1111111", "1100011", "1100011", "1100011", "1100011", "1100011",
                                   "1110111", "1110111", "1111111", "1111111"});
    const GlyphMask before = mask.clone();
    templateRewrite(mask, GlyphTemplate{std::string(45, '-'), 5}, search);
    EXPECT_EQ(cv::countNonZero(mask != before), 0);

    const auto pairs = rdr2RewritePairs("1920x1080");
    ASSERT_EQ(pairs.size(), 4u);
    const TemplatePair& game = pairs.back();
    ASSERT_EQ(game.search.width, 5);
    ASSERT_EQ(game.search.height(), 9);
    templateRewrite(mask, game.replacement, game.search);
    const GlyphMask expected = maskFromRows({"1111111", "1100011", "1100011", "1100011", "1111011", "1111011",
                                             "1110011", "1100111", "1111111", "1111111"});
    EXPECT_EQ(cv::countNonZero(mask != expected), 0);
}

TEST(TemplateSetsTest, SizesFollowTheResolutionTables) {
    struct Case {
        const char* resolution;
        std::size_t countA;
        int heightA;
        std::size_t countB;
        int heightB;
    };
    const Case cases[] = {
        // Letters whose stems give one pattern at a size are one template:
        // a copy would count its hits twice.
        {"1600x900", 2, 21, 1, 24},  {"3840x2160", 1, 45, 1, 55}, {"3840x1600", 1, 35, 1, 41},
        {"5120x1440", 3, 31, 1, 37}, {"3840x1080", 3, 24, 1, 29}, {"1440x900", 3, 24, 1, 26},
        {"1280x720", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const HitTemplates set = hogwartsHitTemplates(c.resolution);
        ASSERT_EQ(set.groupA.size(), c.countA) << c.resolution;
        ASSERT_EQ(set.groupB.size(), c.countB) << c.resolution;
        for (const GlyphTemplate& t : set.groupA) {
            EXPECT_EQ(t.width, 4);
            EXPECT_EQ(t.cells.size() % 4, 0u);
            EXPECT_GE(t.height(), c.heightA) << c.resolution;
            EXPECT_LE(t.height(), c.heightA + 1) << c.resolution;
        }
        for (const GlyphTemplate& t : set.groupB) {
            EXPECT_EQ(t.height(), c.heightB) << c.resolution;
        }
        for (const auto group : {set.groupA, set.groupB})
            for (std::size_t i = 0; i < group.size(); ++i)
                for (std::size_t j = i + 1; j < group.size(); ++j)
                    EXPECT_NE(group[i].cells, group[j].cells)
                        << c.resolution << " templates " << i << ", " << j;
    }
    const GlyphTemplate telling = hogwartsHitTemplates("1600x900").groupA[0];
    EXPECT_EQ(telling.cells.substr(24, 8), "-----0--");
    EXPECT_EQ(rdr2RewritePairs("2560x1440").size(), 5u); // one "о" repair was there twice
    EXPECT_EQ(rdr2RewritePairs("1680x1050").size(), 1u);
    EXPECT_TRUE(rdr2RewritePairs("1280x720").empty());
    for (const auto& pair : rdr2RewritePairs("1920x1080")) {
        EXPECT_EQ(pair.search.cells.size(), pair.replacement.cells.size());
        EXPECT_EQ(pair.search.cells.size() % static_cast<std::size_t>(pair.search.width), 0u);
    }
}

// A Hogwarts strip at "1920x1080": dark box ground, with the light stems of
// group A drawn at a line's top row.
cv::Mat hogwartsStrip(std::initializer_list<int> lineTops) {
    cv::Mat strip = filled(1000, 150, 10, 2, 2);
    const GlyphTemplate stem = hogwartsHitTemplates("1920x1080").groupA[0];
    for (const int top : lineTops) {
        for (int k = 0; k < 8; ++k) {
            const int x0 = 100 + 12 * k;
            for (int i = 0; i < static_cast<int>(stem.cells.size()); ++i) {
                if (stem.cells[static_cast<std::size_t>(i)] == '0') {
                    test::setRgb(strip, x0 + i % 4, top + i / 4, 230, 230, 230);
                }
            }
        }
    }
    return strip;
}

// Black pixels of the two stacked 38-row lines below the white first row.
std::pair<int, int> blackInTwoLines(const cv::Mat& strip) {
    int top = 0;
    int bottom = 0;
    for (int y = 1; y < 39; ++y) {
        for (int x = 0; x < strip.cols; ++x) {
            top += test::isBlack(strip, x, y) ? 1 : 0;
            bottom += test::isBlack(strip, x, y + 38) ? 1 : 0;
        }
    }
    return {top, bottom};
}

TEST(HogwartsPreparerTest, TwoLinesOfKindAStackToSeventySevenRows) {
    cv::Mat strip = hogwartsStrip({60, 100});
    prepareHogwarts(strip, "1920x1080");
    ASSERT_EQ(strip.rows, 77); // one white row, then 2 x round(25 x 1.5) = 2 x 38
    EXPECT_EQ(strip.cols, 1500);
    EXPECT_TRUE(test::isWhite(strip, 0, 0));
    // the light stems are the text: black in the result, in both lines
    const auto [blackTop, blackBottom] = blackInTwoLines(strip);
    EXPECT_GT(blackTop, 0);
    EXPECT_EQ(blackTop, blackBottom);
}

// A strip resampled from another window size: the lines' stems are a row
// longer than any hit template draws them, so only the letters themselves
// can place the lines.
TEST(HogwartsPreparerTest, ResampledLinesAreFoundByTheirLetters) {
    cv::Mat strip = filled(1000, 150, 10, 2, 2);
    for (const int top : {60, 100}) {
        for (int k = 0; k < 8; ++k)
            fillRgb(strip, 100 + 12 * k, top + 9, 2, 12, 230, 230, 230);
    }
    cv::Mat byTemplates = strip.clone();
    prepareHogwarts(byTemplates, "1920x1080");
    EXPECT_EQ(byTemplates.size(), cv::Size(1, 1));

    prepareHogwarts(strip, "1920x1080", true);
    ASSERT_EQ(strip.rows, 77); // one white row, then two lines of 38 rows
    const auto [blackTop, blackBottom] = blackInTwoLines(strip);
    EXPECT_GT(blackTop, 0);
    EXPECT_EQ(blackTop, blackBottom);

    cv::Mat blank = filled(1000, 150, 10, 2, 2);
    prepareHogwarts(blank, "1920x1080", true);
    EXPECT_EQ(blank.size(), cv::Size(1, 1));
}

TEST(HogwartsPreparerTest, NoBoxGivesOneWhitePixel) {
    struct Case {
        const char* name;
        cv::Mat strip;
        const char* resolution;
    };
    cv::Mat litBottom = hogwartsStrip({60, 100});
    fillRgb(litBottom, 0, 149, 1000, 1, 200, 200, 200);
    const Case cases[] = {
        {"bottom row not dark", litBottom, "1920x1080"},
        {"no templates for the size", hogwartsStrip({60, 100}), "1280x720"},
        {"no stems", filled(1000, 150, 10, 2, 2), "1920x1080"},
        {"narrower than the centre", filled(99, 150, 10, 2, 2), "1920x1080"},
        {"empty", cv::Mat(), "1920x1080"},
        {"one pixel", filled(1, 1, 0, 0, 0), "1920x1080"},
    };
    for (const Case& c : cases) {
        cv::Mat image = c.strip.clone();
        prepareHogwarts(image, c.resolution);
        ASSERT_EQ(image.size(), cv::Size(1, 1)) << c.name;
        EXPECT_TRUE(test::isWhite(image, 0, 0)) << c.name;
    }
}

// An RDR2 strip with one line whose right end is `rightRows` pixels high and
// reaches the right border column (touching) or stops one column before it (clear).
struct Rdr2Geometry {
    int h, o2, o3, lw, s;
};

cv::Mat rdr2Strip(int width, const Rdr2Geometry& g, int rightRows, bool touching) {
    cv::Mat strip = filled(width, 60, 0, 0, 0);
    const int top = 10;
    const int left = 120;
    const int p0 = left - g.lw;
    const int text = g.o3 - g.o2 + 1;
    // one run of text from the left end through the centre to the right end's foot
    fillRgb(strip, left, top + 1 + g.o2, width - p0 - g.lw - left, text, 200, 200, 200);
    const int rightEnd = width - p0 - (touching ? 1 : 2);
    fillRgb(strip, width - p0 - g.lw, top + 1 + g.o2, rightEnd - (width - p0 - g.lw) + 1, rightRows, 200, 200,
            200);
    return strip;
}

TEST(Rdr2PreparerTest, RightBorderToleranceDependsOnTheResolution) {
    const Rdr2Geometry g1440{22, 5, 16, 8, 2};
    const Rdr2Geometry g1600{23, 6, 17, 10, 2};
    struct Case {
        const char* resolution;
        Rdr2Geometry geometry;
        int rightRows;
        bool touching;
        bool found;
    };
    const Case cases[] = {
        {"1440x900", g1440, 5, true, true},  {"1440x900", g1440, 6, true, false},
        {"1600x900", g1600, 5, true, false}, {"1600x900", g1600, 1, true, false},
        {"1600x900", g1600, 5, false, true},
    };
    for (const Case& c : cases) {
        cv::Mat strip = rdr2Strip(725, c.geometry, c.rightRows, c.touching);
        prepareRdr2(strip, c.resolution);
        const int rows = c.found ? 2 * c.geometry.s + c.geometry.h : c.geometry.s;
        EXPECT_EQ(strip.rows, rows) << c.resolution << " " << c.rightRows
                                    << (c.touching ? " touching" : " clear");
        EXPECT_EQ(strip.cols, 725);
        if (c.found) {
            EXPECT_TRUE(test::isBlack(strip, 362, c.geometry.s + c.geometry.o2 + 1));
            EXPECT_TRUE(test::isWhite(strip, 362, c.geometry.s));
        }
    }
}

// A 1280x720 line that is not centred: letters (4 columns of ink, 2 of gap)
// from column 60 to 417 of a 568-wide strip, so the right end is nearer the
// centre. The symmetric search finds the line only between columns 148 and
// 420; the band keeps the letters left of 148 too, and nothing beyond the ink.
TEST(Rdr2PreparerTest, OffCentreLineKeepsBothEnds) {
    constexpr int kWidth = 568;
    cv::Mat strip = filled(kWidth, 60, 0, 0, 0);
    for (int x = 60; x < kWidth - 150; ++x)
        if (x % 6 < 4) fillRgb(strip, x, 15, 1, 10, 200, 200, 200);
    fillRgb(strip, 500, 15, 4, 10, 200, 200, 200); // a speck well past the line's end
    prepareRdr2(strip, "1280x720");
    ASSERT_EQ(strip.rows, 2 + 18 + 2);
    const int textRow = 2 + 5;
    EXPECT_TRUE(test::isBlack(strip, 62, textRow));  // the first letter
    EXPECT_TRUE(test::isBlack(strip, 150, textRow)); // where the symmetric window starts
    EXPECT_TRUE(test::isBlack(strip, 416, textRow)); // the last letter
    EXPECT_TRUE(test::isWhite(strip, 501, textRow)); // the speck stays out
}

// A centred 1920x1080 line whose letters' x-height is the measured one, one
// row more, two rows less: text brought from another window size, or a font
// whose round letters reach past the measured x-height. Asked to fit, the
// search finds them all, each in a band as much taller or lower as its
// x-height; as measured it finds the same, the row's own geometry having
// found no line.
TEST(Rdr2PreparerTest, RescaledTextIsFittedToTheMeasuredHeight) {
    for (const int xHeight : {15, 16, 13}) {
        cv::Mat strip = filled(860, 60, 0, 0, 0);
        for (int x = 200; x < 660; ++x)
            if (x % 6 < 4) fillRgb(strip, x, 17, 1, xHeight, 200, 200, 200);
        cv::Mat asMeasured = strip.clone();
        prepareRdr2(asMeasured, "1920x1080");
        prepareRdr2(strip, "1920x1080", true);
        EXPECT_EQ(asMeasured.rows, 2 + 27 + (xHeight - 15) + 2) << xHeight;
        EXPECT_EQ(strip.rows, 2 + 27 + (xHeight - 15) + 2) << xHeight;
        EXPECT_GT(test::countBlack(strip), 0) << xHeight;
    }
}

// Enlarged text turns a full stop into a dot taller than wide (read as a
// comma): in a rescaled strip it is cut to a square on the baseline, while a
// comma, which reaches below the baseline, keeps its shape.
TEST(Rdr2PreparerTest, RescaledFullStopIsSquaredAndCommaKept) {
    cv::Mat strip = filled(860, 60, 0, 0, 0);
    for (int x = 200; x < 660; ++x)
        if (x % 6 < 4) fillRgb(strip, x, 17, 1, 15, 200, 200, 200); // x-height rows 17..31
    fillRgb(strip, 666, 25, 5, 7, 200, 200, 200);                   // a 5x7 dot on the baseline
    fillRgb(strip, 680, 27, 3, 8, 200, 200, 200);                   // a comma down to row 34
    cv::Mat asMeasured = strip.clone();
    prepareRdr2(asMeasured, "1920x1080");
    prepareRdr2(strip, "1920x1080", true);
    ASSERT_EQ(strip.rows, 2 + 27 + 2);
    const auto out = [](int row) { return 2 + row - 10; }; // the band starts at row 10
    EXPECT_TRUE(test::isWhite(strip, 668, out(26)));
    EXPECT_TRUE(test::isBlack(strip, 668, out(27)));
    EXPECT_TRUE(test::isBlack(strip, 668, out(31)));
    EXPECT_TRUE(test::isBlack(strip, 681, out(27)));
    EXPECT_TRUE(test::isBlack(strip, 681, out(34)));
    // Read as measured, the dot is left as drawn.
    EXPECT_TRUE(test::isBlack(asMeasured, 668, out(25)));
}

TEST(Rdr2PreparerTest, UnknownSizesLeaveTheImageAndBadInputIsSafe) {
    cv::Mat strip = filled(30, 20, 90, 90, 90);
    const cv::Mat before = strip.clone();
    prepareRdr2(strip, "1024x768");
    EXPECT_EQ(cv::countNonZero(strip.reshape(1) != before.reshape(1)), 0);

    cv::Mat empty;
    prepareRdr2(empty, "1920x1080");
    EXPECT_EQ(empty.rows, 2);
    cv::Mat one = filled(1, 1, 90, 90, 90);
    prepareRdr2(one, "1920x1080");
    EXPECT_EQ(one.size(), cv::Size(1, 2));
    EXPECT_TRUE(readGlyphCodes(cv::Mat(), "1920x1080").empty());
    EXPECT_TRUE(readGlyphCodes(filled(1, 1, 0, 0, 0), "1920x1080").empty());
}

TEST(GlyphCodeReaderTest, ReadsClassesWithGapsAndTheNameColour) {
    const GlyphCodeTemplates& set = rdr2GlyphCodeTemplates();
    // dark line top at row 10, A, B and C in light grey (the line), A and C
    // in mid grey (the name) across the centre columns the blank test looks at
    cv::Mat frame = filled(900, 80, 20, 20, 20);
    const auto draw = [&](const GlyphTemplate& glyph, int x0, int y0, int grey) {
        for (int i = 0; i < static_cast<int>(glyph.cells.size()); ++i) {
            if (glyph.cells[static_cast<std::size_t>(i)] == '1') {
                test::setRgb(frame, x0 + i % glyph.width, y0 + i / glyph.width, grey, grey, grey);
            }
        }
    };
    draw(set.glyphs[0], 100, 10, 200);
    draw(set.glyphs[1], 120, 10, 200);
    draw(set.glyphs[2], 140, 10, 200);
    draw(set.glyphs[0], 445, 10, 90);
    draw(set.glyphs[2], 455, 10, 90);
    const auto entries = readGlyphCodes(frame, "1920x1080");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0][3], "ABC");
    EXPECT_EQ(entries[0][1], "A018B018C");
    EXPECT_EQ(entries[0][2], "AC");
    EXPECT_EQ(entries[0][0], "A008C");
    EXPECT_TRUE(readGlyphCodes(frame, "2560x1440").empty());
}

} // namespace
} // namespace glx::recognition
