/*
 * Checks the filters that turn a colour image into black text on white, together with the range
 * parser and the scaler they are used with. Most tests paint a tiny image with known RGB values,
 * run one filter on it and look at single pixels, with colours placed on a bound or one step
 * outside it. The filters overwrite their argument, so a test that needs the earlier pixels clones
 * the image first; the Fallout 4 filters instead write to a separate output.
 */
#include "recognition/box_filters.h"
#include "recognition/channel_range.h"
#include "recognition/colour_filters.h"
#include "recognition/image_scale.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace glx::recognition {
namespace {

using test::filled;
using test::fillRgb;
using test::isBlack;
using test::isWhite;
using test::setRgb;

TEST(ChannelRangeTest, ParsesNumbersAndRefusesEverythingElse) {
    struct Case {
        const char* text;
        std::optional<ChannelRange> expected;
    };
    // A single number becomes a range with equal ends, and spaces around the numbers are accepted.
    // The dash is a separator, so -5 has an empty first half and is refused, as is a number too
    // large for a 32-bit int.
    const Case cases[] = {
        {"255", ChannelRange{255, 255}},
        {"0-70", ChannelRange{0, 70}},
        {" 5 - 9 ", ChannelRange{5, 9}},
        {"190-235", ChannelRange{190, 235}},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"5-", std::nullopt},
        {"-5", std::nullopt},
        {"1-x", std::nullopt},
        {"0x10", std::nullopt},
        {"99999999999", std::nullopt},
        {"1-2-3", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseChannelRange(QString::fromUtf8(c.text)), c.expected) << c.text;
    }
}

TEST(ColourRangeFilterTest, SingleNumberSelectsExactlyThatValue) {
    cv::Mat image = filled(3, 1, 0, 0, 0);
    setRgb(image, 0, 0, 255, 255, 255);
    setRgb(image, 1, 0, 254, 255, 255);
    setRgb(image, 2, 0, 255, 255, 254);
    // The filter returns an error that tests as false when the ranges could be read, so this
    // expects success. Pixels 1 and 2 each miss 255 by one in a single channel, which is enough to
    // turn them white.
    EXPECT_FALSE(colourRangeFilter(image, "255", "255", "255", 1));
    EXPECT_TRUE(isBlack(image, 0, 0));
    EXPECT_TRUE(isWhite(image, 1, 0));
    EXPECT_TRUE(isWhite(image, 2, 0));
}

// Red 120 lies outside 0-70, so no pixel is in range. Mode 1 paints in-range pixels black and the
// rest white, and mode 2 swaps the two.
TEST(ColourRangeFilterTest, ModesOnAnImageWithoutInRangePixels) {
    cv::Mat mode1 = filled(4, 3, 120, 10, 200);
    cv::Mat mode2 = mode1.clone();
    colourRangeFilter(mode1, "0-70", "190-235", "190-235", 1);
    colourRangeFilter(mode2, "0-70", "190-235", "190-235", 2);
    // countNonZero takes one channel, so reshape(1) lays the three channels out side by side and
    // each byte is compared.
    EXPECT_EQ(cv::countNonZero(mode1.reshape(1) != 255), 0);
    EXPECT_EQ(cv::countNonZero(mode2.reshape(1) != 0), 0);
}

TEST(ColourRangeFilterTest, CyanNameOfElexTurnsBlack) {
    cv::Mat image = filled(2, 1, 30, 210, 220);
    // Green 189 is one below the range 190-235, so this pixel must turn white although red and
    // blue fit.
    setRgb(image, 1, 0, 30, 189, 220);
    colourRangeFilter(image, "0-70", "190-235", "190-235", 1);
    EXPECT_TRUE(isBlack(image, 0, 0));
    EXPECT_TRUE(isWhite(image, 1, 0));
}

TEST(ColourRangeFilterTest, RangeThatIsNotANumberIsReportedAndLeavesTheImage) {
    cv::Mat image = filled(2, 2, 10, 20, 30);
    const cv::Mat before = image.clone();
    // The red range is valid and the green one is not. The image must still be unchanged, so the
    // ranges have to be parsed before a pixel is written.
    const auto error = colourRangeFilter(image, "0-70", "зелёный", "1", 1);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->text, QStringLiteral("зелёный"));
    EXPECT_FALSE(error->message.isEmpty());
    EXPECT_EQ(cv::countNonZero(image.reshape(1) != before.reshape(1)), 0);
}

TEST(ThresholdTest, GreyAndLuminanceRoundHalfToEven) {
    struct Case {
        const char* name;
        std::function<void(cv::Mat&)> filter;
        int r, g, b;
        bool black;
    };
    // Mode numbers work in opposite senses: grey mode 1 blackens values at or above the threshold,
    // while luminance mode 1 blackens values below it. For the first tie, 299*95 + 587*247 +
    // 114*229 = 199500, or 199.5; rounding down to 199 would wrongly make it black under threshold
    // 200.
    const Case cases[] = {
        // grey 64.67 rounds to 65, which is not below 65
        {"grey mode 1, 65", [](cv::Mat& m) { greyThreshold(m, 65, 1); }, 64, 65, 65, true},
        {"grey mode 1, 64", [](cv::Mat& m) { greyThreshold(m, 65, 1); }, 64, 64, 65, false},
        {"grey mode 2, 65", [](cv::Mat& m) { greyThreshold(m, 65, 2); }, 64, 65, 65, false},
        {"grey mode 2, 64", [](cv::Mat& m) { greyThreshold(m, 65, 2); }, 64, 64, 65, true},
        {"luminance 2/200 white", [](cv::Mat& m) { luminanceThreshold(m, 2, 200); }, 255, 255, 255, true},
        {"luminance 2/200 mid grey", [](cv::Mat& m) { luminanceThreshold(m, 2, 200); }, 128, 128, 128, false},
        {"luminance 1/200 white", [](cv::Mat& m) { luminanceThreshold(m, 1, 200); }, 255, 255, 255, false},
        // Y = 199.5 rounds to 200 and Y = 200.5 rounds to 200: ties go to even
        {"luminance tie 199.5", [](cv::Mat& m) { luminanceThreshold(m, 1, 200); }, 95, 247, 229, false},
        {"luminance tie 200.5", [](cv::Mat& m) { luminanceThreshold(m, 1, 201); }, 96, 248, 230, true},
    };
    for (const Case& c : cases) {
        cv::Mat image = filled(1, 1, c.r, c.g, c.b);
        c.filter(image);
        EXPECT_EQ(isBlack(image, 0, 0), c.black) << c.name;
        EXPECT_TRUE(isBlack(image, 0, 0) || isWhite(image, 0, 0)) << c.name;
    }
}

TEST(PerPixelFiltersTest, EmptyImagesPassAndOtherFormatsAreConverted) {
    cv::Mat empty;
    colourRangeFilter(empty, "0", "0", "0", 1);
    greyThreshold(empty, 10, 1);
    luminanceThreshold(empty, 2, 200);
    divinityLineFilter(empty);
    dyingLightFilter(empty, "1280x720");
    EXPECT_TRUE(empty.empty());

    // A one-channel image is replaced by a three-channel one. Its grey 255 is not below 100, so
    // mode 2 gives white.
    cv::Mat grey(2, 2, CV_8UC1, cv::Scalar(255));
    greyThreshold(grey, 100, 2);
    ASSERT_EQ(grey.type(), CV_8UC3);
    EXPECT_TRUE(isWhite(grey, 1, 1));
}

TEST(BoxFiltersTest, EachBoxIsInclusiveWhereWritten) {
    struct Case {
        const char* name;
        std::function<void(cv::Mat&)> filter;
        int r, g, b;
        bool black;
    };
    // The lambdas bind the resolution arguments, so filters with different signatures fit one
    // table. The resolution matters: red 220 is too low for Dying Light at 1920x1080 but accepted
    // at 1280x720.
    const auto line = [](cv::Mat& m) { divinityLineFilter(m); };
    const auto pad = [](cv::Mat& m) { divinityNameFilterGamepad(m); };
    const auto eso = [](cv::Mat& m) { elderScrollsFilter(m, 1920, 1080); };
    const auto esoSmall = [](cv::Mat& m) { elderScrollsFilter(m, 1600, 1080); };
    const auto dying = [](cv::Mat& m) { dyingLightFilter(m, "1920x1080"); };
    const auto dying720 = [](cv::Mat& m) { dyingLightFilter(m, "1280x720"); };
    const Case cases[] = {
        {"divinity line yellow", line, 121, 101, 19, true},
        {"divinity line yellow edge", line, 120, 101, 19, false},
        {"divinity line grey", line, 101, 86, 76, true},
        {"divinity name gamepad box 2", pad, 106, 61, 6, true},
        {"divinity name gamepad box 2 out", pad, 105, 61, 6, false},
        {"divinity name gamepad box 3", pad, 159, 179, 119, true},
        {"divinity name gamepad grey", pad, 200, 200, 200, false},
        {"eso 1080 at 190", eso, 24, 190, 195, true},
        {"eso 1080 at 189", eso, 24, 189, 189, false},
        {"eso smaller at 160", esoSmall, 0, 160, 165, true},
        {"eso G-B 6", esoSmall, 0, 200, 194, false},
        {"dying light orange", dying, 225, 120, 20, true},
        {"dying light orange 1080 low red", dying, 220, 120, 20, false},
        {"dying light orange 720 low red", dying720, 220, 120, 40, true},
        {"dying light brown", dying, 110, 65, 5, true},
    };
    for (const Case& c : cases) {
        cv::Mat image = filled(1, 1, c.r, c.g, c.b);
        c.filter(image);
        EXPECT_EQ(isBlack(image, 0, 0), c.black) << c.name;
    }
}

TEST(BoxFiltersTest, DivinityKeyboardNameKeepsWholeLinesAboveTheFirstBlankLine) {
    // lines of 10 rows; text in the first two lines crosses the centre column
    cv::Mat image = filled(40, 50, 0, 0, 0);
    // Text fills rows 2 to 7 and 12 to 17. The gap between them, rows 8 to 11, is only 4 rows
    // high, less than the line height of 10, so it must not end the name. Two lines of 10 rows
    // remain, which gives the 20 rows expected below.
    test::fillRgb(image, 5, 2, 30, 6, 200, 200, 200);
    test::fillRgb(image, 5, 12, 30, 6, 200, 200, 200);
    cv::Mat keyboard = image.clone();
    divinityNameFilterKeyboard(keyboard, 10, 5, 40);
    // white rows 18..27 reach 10 at row 27: k = 2
    EXPECT_EQ(keyboard.rows, 20);
    EXPECT_EQ(keyboard.cols, 40);
    EXPECT_TRUE(isBlack(keyboard, 20, 13));
    EXPECT_TRUE(isWhite(keyboard, 20, 19));

    // no run of 10 white rows in rows 0..19: one line
    cv::Mat dense = filled(40, 20, 200, 200, 200);
    divinityNameFilterKeyboard(dense, 10, 2, 40);
    EXPECT_EQ(dense.rows, 10);

    // ten white rows from the top: no line at all
    cv::Mat blank = filled(40, 5, 0, 0, 0);
    divinityNameFilterKeyboard(blank, 10, 1, 40);
    EXPECT_TRUE(blank.empty());
}

TEST(BoxFiltersTest, Fallout4SplitsTheStripAndLeavesItUntouched) {
    cv::Mat strip = filled(6, 10, 10, 250, 10);
    test::fillRgb(strip, 0, 4, 6, 6, 20, 210, 220);
    const cv::Mat before = strip.clone();
    cv::Mat name;
    cv::Mat line;
    fallout4NameFilter(strip, name, 4);
    fallout4LineFilter(strip, line, 4);
    EXPECT_EQ(cv::countNonZero(strip.reshape(1) != before.reshape(1)), 0);
    ASSERT_EQ(name.size(), cv::Size(6, 4));
    ASSERT_EQ(line.size(), cv::Size(6, 6));
    EXPECT_EQ(test::countBlack(name), 24);
    EXPECT_EQ(test::countBlack(line), 36);
    // A split beyond the strip is limited to its 10 rows: the name takes them all and the line
    // comes out empty.
    fallout4NameFilter(strip, name, 99);
    EXPECT_EQ(name.rows, 10);
    fallout4LineFilter(strip, line, 99);
    EXPECT_TRUE(line.empty());
}

TEST(ImageScaleTest, SidesRoundHalfToEvenOnTheirOwn) {
    struct Case {
        int width, height;
        double factor;
        StretchMode mode;
        int expectedWidth, expectedHeight;
    };
    // Each side is rounded separately: 301 * 0.67 = 201.67 gives 202 and 45 * 0.67 = 30.15 gives
    // 30. A side that rounds to 0, as 3 * 0.1 does, leaves an image without pixels.
    const Case cases[] = {
        {301, 45, 0.67, StretchMode::Halftone, 202, 30},
        {5, 7, 0.5, StretchMode::ColorOnColor, 2, 4}, // 2.5 -> 2, 3.5 -> 4
        {10, 3, 2.0, StretchMode::Halftone, 20, 6},
        {3, 3, 0.1, StretchMode::Halftone, 0, 0},
        {1, 1, 1.5, StretchMode::ColorOnColor, 2, 2},
    };
    for (const Case& c : cases) {
        cv::Mat image = filled(c.width, c.height, 90, 90, 90);
        scaleImage(image, c.mode, c.factor);
        EXPECT_EQ(image.cols, c.expectedWidth) << c.width << "x" << c.height << " * " << c.factor;
        EXPECT_EQ(image.rows, c.expectedHeight) << c.width << "x" << c.height << " * " << c.factor;
    }
    cv::Mat empty;
    scaleImage(empty, StretchMode::Halftone, 2.0);
    EXPECT_TRUE(empty.empty());
}

TEST(ImageScaleTest, NearestPixelKeepsTwoColoursAndAreaAveragesThem) {
    cv::Mat stripes = filled(4, 2, 255, 255, 255);
    // Columns 1 and 3 become black, so each output pixel at half size covers one white and one
    // black column. Nearest must pick one of them, while the area average is 127.5, stored as 128.
    fillRgb(stripes, 1, 0, 1, 2, 0, 0, 0);
    fillRgb(stripes, 3, 0, 1, 2, 0, 0, 0);
    cv::Mat nearest = stripes.clone();
    cv::Mat area = stripes.clone();
    scaleImage(nearest, StretchMode::ColorOnColor, 0.5);
    scaleImage(area, StretchMode::Halftone, 0.5);
    ASSERT_EQ(nearest.cols, 2);
    EXPECT_TRUE(isBlack(nearest, 0, 0) || isWhite(nearest, 0, 0));
    EXPECT_EQ(test::rgbAt(area, 0, 0)[0], 128);
}

} // namespace
} // namespace glx::recognition
