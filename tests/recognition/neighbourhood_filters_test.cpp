#include "recognition/band_crop.h"
#include "recognition/multi_frame_filters.h"
#include "recognition/nwn_filters.h"
#include "recognition/outline_fill.h"
#include "recognition/outlined_letters.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string_view>
#include <vector>

namespace glx::recognition {
namespace {

using test::filled;
using test::fillRgb;
using test::isBlack;
using test::isWhite;
using test::setRgb;

// A white strip with black text lines across the probe columns (centre 50, offset 10).
cv::Mat linesStrip(std::initializer_list<std::pair<int, int>> lines, int height = 120) {
    cv::Mat strip = filled(100, height, 255, 255, 255);
    for (const auto& [top, rows] : lines) {
        fillRgb(strip, 30, top, 41, rows, 0, 0, 0);
    }
    return strip;
}

TEST(BandCropTest, KindFourKeepsLinesAboveTheFirstGapOfMoreThanThirtyRows) {
    cv::Mat close = linesStrip({{10, 10}, {40, 10}}); // 20 blank rows between
    bandCrop(close, 10, 5, 4);
    ASSERT_EQ(close.rows, 55); // both lines and 5 blank rows
    EXPECT_TRUE(isBlack(close, 50, 49));
    EXPECT_TRUE(isWhite(close, 50, 54));

    cv::Mat apart = linesStrip({{10, 10}, {60, 10}}); // 40 blank rows between
    bandCrop(apart, 10, 5, 4);
    ASSERT_EQ(apart.rows, 25); // the first line and 5 blank rows
    EXPECT_TRUE(isBlack(apart, 50, 19));
    EXPECT_EQ(test::countBlack(apart), 41 * 10);
}

TEST(BandCropTest, TopAndBottomKinds) {
    struct Case {
        int kind;
        int rows;
        int firstBlackRow; // in the result, -1 for an empty result
    };
    // one line at rows 10..19, margin 5: T = 10, B = 120 - 19 = 101
    const Case cases[] = {
        {1, 115, 5}, // rows 5..119
        {2, 25, 10}, // rows 0..24
        {3, 20, 5},  // rows 5..24
        {5, 15, 10}, // probe columns 5, 10, 15 miss the line: no row fails
    };
    for (const Case& c : cases) {
        cv::Mat strip = linesStrip({{10, 10}});
        if (c.kind == 5) {
            fillRgb(strip, 0, 10, 30, 10, 0, 0, 0);
        }
        bandCrop(strip, 10, 5, c.kind);
        ASSERT_EQ(strip.rows, c.rows) << "kind " << c.kind;
        EXPECT_TRUE(isBlack(strip, 50, c.firstBlackRow) || isBlack(strip, 10, c.firstBlackRow)) << c.kind;
        EXPECT_TRUE(isWhite(strip, 50, c.firstBlackRow - 1)) << c.kind;
    }
}

TEST(BandCropTest, RowsAboveTheSourceAreWhiteAndBlankStripsAreEmpty) {
    cv::Mat high = linesStrip({{2, 10}}, 40);
    bandCrop(high, 10, 5, 3);
    ASSERT_EQ(high.rows, 20); // H + 2m - T - B + 1 with T = 2, B = 29, from row -3
    EXPECT_TRUE(isWhite(high, 50, 0));
    EXPECT_TRUE(isWhite(high, 50, 4));
    EXPECT_TRUE(isBlack(high, 50, 5));

    for (int kind : {1, 2, 3, 5}) {
        cv::Mat blank = filled(100, 40, 255, 255, 255);
        bandCrop(blank, 10, 5, kind);
        EXPECT_TRUE(blank.empty()) << "kind " << kind;
    }
    for (int kind = 1; kind <= 5; ++kind) {
        cv::Mat tiny = filled(1, 1, 0, 0, 0);
        bandCrop(tiny, 7, 3, kind);
        cv::Mat empty;
        bandCrop(empty, 7, 3, kind);
        EXPECT_LE(tiny.rows, 8);
    }
}

TEST(BoxAndBlobFilterTest, SolidAreasGoWithEverythingConnectedThinStrokesStay) {
    cv::Mat image = filled(80, 40, 200, 30, 30);  // red ground: white after the boxes
    fillRgb(image, 5, 5, 20, 20, 80, 100, 150);   // blue-grey block, wider than 14
    fillRgb(image, 25, 10, 20, 2, 250, 250, 250); // white stroke touching it
    fillRgb(image, 50, 5, 2, 30, 80, 100, 150);   // a separate thin stroke
    boxAndBlobFilter(image, 14);
    EXPECT_TRUE(isWhite(image, 10, 10));
    EXPECT_TRUE(isWhite(image, 40, 10));
    EXPECT_TRUE(isBlack(image, 50, 20));
    EXPECT_EQ(test::countBlack(image), 60);
}

constexpr std::array<std::string_view, 6> kFirstPattern{"--0011", "--0011", "--1100",
                                                        "--1100", "--0011", "--0011"};

// The repair read literally: every window, every pattern, reading the snapshot.
cv::Mat referenceRepair(const cv::Mat& image) {
    static const std::array<std::array<std::string_view, 6>, 10> rows{{
        kFirstPattern,
        {"------", "1100--", "11000-", "11000-", "00111-", "00111-"},
        {"10011-", "00011-", "00011-", "11100-", "11100-", "------"},
        {"111001", "111001", "111001", "100111", "100111", "100000"},
        {"100111", "100111", "100111", "111001", "111001", "000001"},
        {"111111", "110011", "110011", "001100", "001100", "------"},
        {"------", "10011-", "10011-", "11100-", "11100-", "-1111-"},
        {"-11100", "-11100", "-11100", "-00011", "-00011", "-1111-"},
        {"--1100", "--1100", "--1100", "--0011", "--0011", "--0011"},
        {"--1111", "-11000", "111000", "100111", "1001--", "1111--"},
    }};
    static const std::array<std::array<int, 4>, 10> paints{{{4, 1, 4, 4},
                                                            {1, 3, 2, 4},
                                                            {3, 2, 2, 3},
                                                            {2, 2, 3, 3},
                                                            {3, 2, 2, 3},
                                                            {1, 2, 4, 2},
                                                            {3, 2, 2, 3},
                                                            {3, 2, 4, 3},
                                                            {3, 2, 4, 3},
                                                            {2, 2, 3, 3}}};
    cv::Mat result = image.clone();
    for (int y = 0; y <= image.rows - 7; ++y) {
        for (int x = 0; x <= image.cols - 7; ++x) {
            for (std::size_t p = 0; p < rows.size(); ++p) {
                bool match = true;
                for (int r = 0; r < 6 && match; ++r) {
                    for (int c = 0; c < 6 && match; ++c) {
                        const char cell = rows[p][r][c];
                        const int red = test::rgbAt(image, x + c, y + r)[0];
                        match = cell == '-' || (cell == '0' && red == 0) || (cell == '1' && red == 255);
                    }
                }
                if (match) {
                    setRgb(result, x + paints[p][0], y + paints[p][1], 0, 0, 0);
                    setRgb(result, x + paints[p][2], y + paints[p][3], 0, 0, 0);
                }
            }
        }
    }
    return result;
}

void stamp(cv::Mat& image, int x, int y, const std::array<std::string_view, 6>& pattern) {
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 6; ++c) {
            if (pattern[r][c] != '-') {
                const int v = pattern[r][c] == '0' ? 0 : 255;
                setRgb(image, x + c, y + r, v, v, v);
            }
        }
    }
}

TEST(StrokeRepairTest, FirstPatternPaintsOnlyItsTwoPixels) {
    cv::Mat image = filled(20, 16, 255, 255, 255);
    stamp(image, 6, 4, kFirstPattern);
    const cv::Mat before = image.clone();
    strokeRepair(image);
    EXPECT_TRUE(isBlack(image, 10, 5));
    EXPECT_TRUE(isBlack(image, 10, 8));
    setRgb(image, 10, 5, 255, 255, 255);
    setRgb(image, 10, 8, 255, 255, 255);
    EXPECT_EQ(cv::countNonZero(image.reshape(1) != before.reshape(1)), 0);
}

TEST(StrokeRepairTest, MatchesTheLiteralRuleAndNeverCascades) {
    // Patterns stamped densely so that windows overlap painted pixels, plus
    // grey pixels that match neither value, across several word boundaries.
    static const std::array<std::array<std::string_view, 6>, 3> stamps{{
        kFirstPattern,
        {"111001", "111001", "111001", "100111", "100111", "100000"},
        {"--1111", "-11000", "111000", "100111", "1001--", "1111--"},
    }};
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        cv::Mat image = filled(150, 40, 255, 255, 255);
        for (int i = 0; i < 120; ++i) {
            stamp(image, static_cast<int>(random() % 144), static_cast<int>(random() % 34),
                  stamps[random() % 3]);
        }
        for (int i = 0; i < 50; ++i) {
            setRgb(image, static_cast<int>(random() % 150), static_cast<int>(random() % 40), 128, 128, 128);
        }
        const cv::Mat expected = referenceRepair(image);
        strokeRepair(image);
        ASSERT_EQ(cv::countNonZero(image.reshape(1) != expected.reshape(1)), 0) << "round " << round;
    }
    cv::Mat tiny = filled(6, 6, 0, 0, 0);
    strokeRepair(tiny);
    EXPECT_EQ(test::countBlack(tiny), 36);
}

TEST(OutlineFillTest, OutlinedStrokesTurnBlackWideLightAreasDoNot) {
    cv::Mat image = filled(40, 20, 20, 20, 20);  // dark: darkness 235
    fillRgb(image, 5, 3, 2, 12, 220, 220, 220);  // outlined stroke, darkness 35
    fillRgb(image, 15, 3, 2, 12, 220, 220, 220); // a stroke joined to a wide light area
    fillRgb(image, 17, 3, 8, 8, 220, 220, 220);
    fillRgb(image, 30, 3, 8, 8, 220, 220, 220); // a wide light area alone
    outlineFill(image);
    EXPECT_TRUE(isBlack(image, 5, 8));
    EXPECT_TRUE(isBlack(image, 6, 14));
    EXPECT_TRUE(isWhite(image, 15, 8)); // filled, then cleared with its light block
    EXPECT_TRUE(isWhite(image, 20, 5));
    EXPECT_EQ(test::rgbAt(image, 33, 5), (std::array<int, 3>{kMarkerRed, kMarkerGreen, kMarkerBlue}));
    EXPECT_TRUE(isWhite(image, 0, 0));
    EXPECT_EQ(test::countBlack(image), 24);

    cv::Mat one = filled(1, 1, 255, 255, 255);
    outlineFill(one);
    EXPECT_EQ(test::rgbAt(one, 0, 0), (std::array<int, 3>{kMarkerRed, kMarkerGreen, kMarkerBlue}));
}

TEST(OutlinedLettersTest, LightShapesWithDarkRimsOfAnySizeTurnBlackTheSceneDoesNot) {
    // Left half: the dark band behind the line; right half: a light scene.
    cv::Mat image = filled(80, 60, 20, 20, 20);
    fillRgb(image, 40, 0, 40, 60, 150, 150, 150);
    fillRgb(image, 4, 4, 1, 9, 230, 230, 230); // a thin stroke, as a small window draws it
    fillRgb(image, 9, 4, 3, 1, 230, 230, 230); // and a diagonal of single pixels
    setRgb(image, 12, 5, 230, 230, 230);
    setRgb(image, 13, 6, 230, 230, 230);
    // A stroke whose edge fades through grey before the outline.
    fillRgb(image, 19, 3, 5, 11, 110, 110, 110);
    fillRgb(image, 20, 4, 3, 9, 230, 230, 230);
    fillRgb(image, 27, 10, 2, 1, 230, 230, 230);  // a full stop of two pixels
    setRgb(image, 31, 10, 230, 230, 230);         // a speck of one
    fillRgb(image, 34, 2, 2, 45, 230, 230, 230);  // a bar taller than a letter
    fillRgb(image, 50, 10, 6, 10, 200, 200, 200); // a bright patch in the scene
    fillRgb(image, 38, 50, 4, 3, 230, 230, 230);  // a shape half on the band, half on the scene
    outlinedLetters(image, 40, 2);
    for (const auto& [x, y] : {std::pair{4, 4}, {4, 12}, {11, 4}, {13, 6}, {21, 8}, {27, 10}, {28, 10}})
        EXPECT_TRUE(isBlack(image, x, y)) << x << "," << y;
    for (const auto& [x, y] : {std::pair{31, 10}, {34, 20}, {52, 12}, {60, 40}, {39, 51}, {0, 0}, {25, 8}})
        EXPECT_TRUE(isWhite(image, x, y)) << x << "," << y;
    EXPECT_EQ(test::countBlack(image), 9 + 3 + 2 + 27 + 2);
    // Beside a letter its soft edge stays, the lighter the darker: the grey
    // rim (110) nearly black, the dark outline (20) nearly white.
    EXPECT_EQ(test::rgbAt(image, 19, 3), (std::array<int, 3>{40, 40, 40}));
    EXPECT_EQ(test::rgbAt(image, 3, 4), (std::array<int, 3>{216, 216, 216}));

    cv::Mat empty;
    outlinedLetters(empty, 40, 2);
    EXPECT_TRUE(empty.empty());
}

// A resampled capture's thin stroke falls between pixels and dims (124,
// darkness 131): it is light only under a higher limit, and a one-pixel full
// stop counts only with a smallest area of one. A grey patch of the scene with
// no dark rim stays out under either limit.
TEST(OutlinedLettersTest, AHigherLightLimitKeepsDimStrokesWithTheirOutline) {
    const auto draw = [] {
        cv::Mat image = filled(40, 20, 20, 20, 20);
        fillRgb(image, 4, 4, 1, 9, 124, 124, 124);    // the bar of "ы"
        setRgb(image, 10, 12, 155, 155, 155);         // a full stop of one pixel
        fillRgb(image, 20, 0, 20, 20, 120, 120, 120); // the scene
        return image;
    };
    cv::Mat measured = draw();
    outlinedLetters(measured, 40, 2);
    EXPECT_EQ(test::countBlack(measured), 0);

    cv::Mat resampled = draw();
    outlinedLetters(resampled, 40, 1, 150);
    EXPECT_TRUE(isBlack(resampled, 4, 8));
    EXPECT_TRUE(isBlack(resampled, 10, 12));
    EXPECT_TRUE(isWhite(resampled, 30, 10));
    EXPECT_EQ(test::countBlack(resampled), 9 + 1);
}

TEST(MultiFrameFilterTest, TextColourMustHoldInEveryFrame) {
    struct Case {
        const char* name;
        void (*filter)(std::span<const cv::Mat>, cv::Mat&, const QString&);
        std::array<int, 3> text;
    };
    const Case cases[] = {
        {"elden ring", &eldenRingFilter, {200, 190, 185}},
        {"gta iv", &gta4Filter, {225, 225, 225}},
        {"gta v", &gta5Filter, {200, 200, 200}},
        {"max payne 3", &maxPayne3Filter, {200, 200, 200}},
    };
    for (const Case& c : cases) {
        std::vector<cv::Mat> frames(3, filled(14, 8, 10, 40, 200));
        for (cv::Mat& f : frames) {
            fillRgb(f, 6, 0, 2, 8, c.text[0], c.text[1], c.text[2]);
            f = f.clone();
        }
        setRgb(frames[2], 7, 3, 10, 40, 200); // gone in the last frame
        cv::Mat result;
        c.filter(frames, result, "1920x1080");
        ASSERT_EQ(result.size(), cv::Size(14, 8)) << c.name;
        EXPECT_TRUE(isBlack(result, 6, 3)) << c.name;
        EXPECT_TRUE(isWhite(result, 7, 3)) << c.name;
        EXPECT_EQ(test::countBlack(result), 15) << c.name;
    }
}

TEST(MultiFrameFilterTest, ClassesPairFrameZeroWithEachLaterFrame) {
    // GTA IV: a brighter red in frame 0 pairs with the exact red later, inside the middle columns only
    std::vector<cv::Mat> frames(3, filled(14, 1, 215, 17, 110));
    frames[0] = filled(14, 1, 230, 20, 120);
    cv::Mat result;
    gta4Filter(frames, result, "1920x1080");
    EXPECT_TRUE(isWhite(result, 1, 0));
    EXPECT_TRUE(isBlack(result, 2, 0));
    EXPECT_TRUE(isBlack(result, 12, 0));
    EXPECT_TRUE(isWhite(result, 13, 0));

    // GTA V "1920x1080" allows R - G up to 25, other sizes 5
    std::vector<cv::Mat> warm(2, filled(2, 2, 200, 180, 180));
    gta5Filter(warm, result, "1920x1080");
    EXPECT_EQ(test::countBlack(result), 4);
    gta5Filter(warm, result, "2560x1440");
    EXPECT_EQ(result.rows, 1); // no text at all: the lower half

    std::vector<cv::Mat> mismatched{filled(4, 4, 0, 0, 0), filled(5, 4, 0, 0, 0)};
    eldenRingFilter(mismatched, result, "1920x1080");
    EXPECT_TRUE(result.empty());
    eldenRingFilter({}, result, "1920x1080");
    EXPECT_TRUE(result.empty());
}

TEST(MultiFrameFilterTest, GtaVTopHalfCheck) {
    // H = 10: the square spans x 15..25 and y 0..5 of a 40-wide strip
    const auto run = [](int x, int y) {
        std::vector<cv::Mat> frames(3, filled(40, 10, 0, 0, 0));
        for (cv::Mat& f : frames) {
            f = f.clone();
            setRgb(f, x, y, 200, 200, 200);
        }
        cv::Mat result;
        gta5Filter(frames, result, "1920x1080");
        return result;
    };
    const cv::Mat inSquare = run(25, 5);
    EXPECT_EQ(inSquare.size(), cv::Size(40, 10));
    const cv::Mat outside = run(2, 8);
    ASSERT_EQ(outside.size(), cv::Size(40, 5));
    EXPECT_TRUE(isBlack(outside, 2, 3));
    EXPECT_EQ(run(26, 2).rows, 5);
}

} // namespace
} // namespace glx::recognition
