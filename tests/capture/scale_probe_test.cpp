/*
 * Checks the arithmetic and pixel tests that place and recognise things on a game's screen:
 * scaling of layout numbers, aspect classes, colour ranges and the probes built on them. The
 * probes read from a StillScreen, an in-memory screen made of fixed images, so each expected
 * result follows from known pixels. The last tests cover that screen itself, its clipping and its
 * stepping through frames.
 */
#include "capture/probes.h"
#include "capture/scale.h"
#include "capture/still/still_backend.h"
#include "capture/window_search.h"

#include <gtest/gtest.h>

#include <cmath>

namespace glx::capture {
namespace {

// A tie goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4, where the usual rounding away
// from zero would give 3 and 4.
TEST(Scale, RoundsHalfToEven) {
    EXPECT_EQ(roundHalfEven(2.5), 2);
    EXPECT_EQ(roundHalfEven(3.5), 4);
    EXPECT_EQ(roundHalfEven(-2.5), -2);
    EXPECT_EQ(roundHalfEven(706.67), 707);
    EXPECT_EQ(roundHalfEven(377.07), 377);
    EXPECT_EQ(roundHalfEven(0.49999), 0);
    // A size from a broken computation is empty rather than undefined.
    EXPECT_EQ(roundHalfEven(1e12), 0);
    EXPECT_EQ(roundHalfEven(std::nan("")), 0);
}

TEST(Scale, LayoutNumbersOfTheProfiles) {
    struct Case {
        int value, base, actual, expected;
    };
    // The result is value * actual / base, rounded: 530 * 2560 / 1920 = 706.67 gives 707. The last
    // two cases land on ties, 2.5 and 3.5, and show that scaling uses half-to-even too.
    for (const Case& c :
         {Case{530, 1920, 1920, 530}, Case{530, 1920, 2560, 707}, Case{530, 1920, 1366, 377},
          Case{800, 1080, 1440, 1067}, Case{5, 1920, 960, 2} /* 2.5 */, Case{7, 1920, 960, 4} /* 3.5 */}) {
        EXPECT_EQ(clientWidthScale(c.value, c.base, c.actual), c.expected) << c.value << " on " << c.actual;
        EXPECT_EQ(clientHeightScale(c.value, c.base, c.actual), c.expected) << c.value << " on " << c.actual;
    }
    // No base is passed here; the results fit one of 1920, as 380 * 2560 / 1920 = 506.67 gives
    // 507.
    EXPECT_EQ(screenWidthScale(380, 2560), 507);
    EXPECT_EQ(screenWidthScale(1160, 2560), 1547);
    EXPECT_EQ(screenWidthScale(185, 2560), 247);
    EXPECT_EQ(clientWidthScale(530, 0, 1920), 0); // no base: nothing to scale, no division by zero
}

TEST(AspectClass, ClassesOfCommonClientSizes) {
    struct Case {
        int w, h;
        const char* expected;
    };
    // The three 21:9 sizes have ratios of 2.37, 2.39 and 2.40, so a class spans a range and not
    // one exact ratio. Sizes outside the classes, 0x0 included, give "-".
    for (const Case& c : {Case{1920, 1080, "16:9"}, Case{1920, 1200, "16:10"}, Case{2560, 1600, "16:10"},
                          Case{2560, 1080, "21:9"}, Case{3440, 1440, "21:9"}, Case{3840, 1600, "21:9"},
                          Case{1280, 1024, "5:4"}, Case{1024, 768, "4:3"}, Case{5120, 1440, "-"},
                          Case{100, 100, "-"}, Case{0, 0, "-"}}) {
        EXPECT_EQ(aspectClass(c.w, c.h), QString::fromLatin1(c.expected)) << c.w << "x" << c.h;
    }
}

TEST(ChannelRange, ParsesBothForms) {
    // A single number is a range whose two ends are equal. Empty, non-numeric and half-open texts
    // yield no range.
    EXPECT_EQ(parseChannelRange(u"0-10"), (ChannelRange{0, 10}));
    EXPECT_EQ(parseChannelRange(u"255"), (ChannelRange{255, 255}));
    EXPECT_EQ(parseChannelRange(u"190-235"), (ChannelRange{190, 235}));
    EXPECT_FALSE(parseChannelRange(u""));
    EXPECT_FALSE(parseChannelRange(u"a-b"));
    EXPECT_FALSE(parseChannelRange(u"10-"));
}

// A 4x1 screen of known colours.
StillScreen knownColours() {
    cv::Mat image(1, 4, CV_8UC3);
    image.at<cv::Vec3b>(0, 0) = {0, 0, 0}; // B, G, R
    image.at<cv::Vec3b>(0, 1) = {10, 10, 10};
    image.at<cv::Vec3b>(0, 2) = {11, 11, 11};
    image.at<cv::Vec3b>(0, 3) = {30, 120, 200}; // R 200, G 120, B 30
    return StillScreen(std::vector<cv::Mat>{image});
}

TEST(PixelProbe, RangeBoundsAreInclusive) {
    StillScreen screen = knownColours();
    EXPECT_EQ(pixelProbe(screen, 0, 0, u"0-10", u"0-10", u"0-10"), 1);
    EXPECT_EQ(pixelProbe(screen, 1, 0, u"0-10", u"0-10", u"0-10"), 1);
    // Grey 11 is the first value past the upper bound of 10, which the pixel before it still
    // meets.
    EXPECT_EQ(pixelProbe(screen, 2, 0, u"0-10", u"0-10", u"0-10"), 0);
    EXPECT_EQ(pixelProbe(screen, 1, 0, u"10", u"10", u"10"), 1);
    EXPECT_EQ(pixelProbe(screen, 2, 0, u"10", u"10", u"10"), 0);
    // Channels are told apart: red first, then green, then blue.
    EXPECT_EQ(pixelProbe(screen, 3, 0, u"200", u"120", u"30"), 1);
    EXPECT_EQ(pixelProbe(screen, 3, 0, u"30", u"120", u"200"), 0);
    // Off the screen the pixel is black; a malformed range never matches.
    EXPECT_EQ(pixelProbe(screen, -1, 5, u"0", u"0", u"0"), 1);
    EXPECT_EQ(pixelProbe(screen, 0, 0, u"x", u"0-10", u"0-10"), 0);
}

TEST(RelationalProbe, EveryBoundCounts) {
    StillScreen screen = knownColours();
    // R 200, G 120, B 30: R-G 80, G-B 90, B-R -170.
    const RelationalBounds exact{200, 120, 30, 200, 120, 30, 80, 90, -170, 80, 90, -170};
    EXPECT_EQ(relationalProbe(screen, 3, 0, exact), 1);
    for (size_t i = 0; i < exact.size(); ++i) {
        RelationalBounds off = exact;
        // Bounds 0 to 2 and 6 to 8 are minimums, of the channels and of their differences; the
        // others are maximums. Raising the first from 200 to 201, or lowering the fourth from 200
        // to 199, shuts out a red of 200.
        off[i] += i < 3 || (i >= 6 && i < 9) ? 1 : -1; // tighten one bound past the pixel
        EXPECT_EQ(relationalProbe(screen, 3, 0, off), 0) << "bound p" << i + 1;
    }
}

TEST(StillScreen, CaptureClipsToBlackAndKeepsSize) {
    cv::Mat image(20, 30, CV_8UC3, cv::Scalar(1, 2, 3));
    StillScreen screen(std::vector<cv::Mat>{image});
    const cv::Mat inside = screen.capture(5, 5, 10, 4);
    ASSERT_EQ(inside.size(), cv::Size(10, 4));
    EXPECT_EQ(inside.at<cv::Vec3b>(3, 9), cv::Vec3b(1, 2, 3));

    // Covers x 25 to 34 and y -2 to 2 on a 30x20 screen, so only columns 0 to 4 of rows 2 to 4
    // hold image pixels.
    const cv::Mat partly = screen.capture(25, -2, 10, 5);
    ASSERT_EQ(partly.size(), cv::Size(10, 5));
    EXPECT_EQ(partly.at<cv::Vec3b>(0, 0), cv::Vec3b(0, 0, 0)); // above the screen
    EXPECT_EQ(partly.at<cv::Vec3b>(2, 4), cv::Vec3b(1, 2, 3)); // (29, 0)
    EXPECT_EQ(partly.at<cv::Vec3b>(2, 5), cv::Vec3b(0, 0, 0)); // right of the screen

    const cv::Mat outside = screen.capture(100, 100, 3, 2);
    ASSERT_EQ(outside.size(), cv::Size(3, 2));
    // reshape(1) lays the three channels out as one, which countNonZero requires.
    EXPECT_EQ(cv::countNonZero(outside.reshape(1)), 0);

    EXPECT_TRUE(screen.capture(0, 0, 0, 10).empty());
    EXPECT_TRUE(screen.capture(0, 0, 10, -1).empty());
}

TEST(StillScreen, FramesAdvanceAndLoop) {
    StillScreen screen(
        {cv::Mat(2, 2, CV_8UC3, cv::Scalar(0, 0, 1)), cv::Mat(2, 2, CV_8UC3, cv::Scalar(0, 0, 2))});
    EXPECT_EQ(screen.pixel(0, 0).r, 1);
    EXPECT_TRUE(screen.advance());
    EXPECT_EQ(screen.pixel(0, 0).r, 2);
    // Without looping, advance() fails on the last frame and stays there; passing true wraps to
    // the first.
    EXPECT_FALSE(screen.advance());
    EXPECT_EQ(screen.pixel(0, 0).r, 2);
    EXPECT_TRUE(screen.advance(true));
    EXPECT_EQ(screen.pixel(0, 0).r, 1);
    QString error;
    EXPECT_FALSE(StillScreen::load({"/nonexistent/frame.png"}, &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
} // namespace glx::capture
