// Small text before recognition: the height of a prepared strip's text lines
// and the whole-number enlargement of strips whose lines are too low.
#include "recognition/small_text.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

namespace glx::recognition {
namespace {

// White strip with `lines` black bars of `rows` rows each, 6 rows apart.
cv::Mat strip(int lines, int rows) {
    cv::Mat image(10 + lines * (rows + 6), 200, CV_8UC3, cv::Scalar(255, 255, 255));
    for (int i = 0; i < lines; ++i)
        image(cv::Rect(20, 5 + i * (rows + 6), 150, rows)).setTo(cv::Scalar(0, 0, 0));
    return image;
}

TEST(SmallText, LowLinesAreEnlargedByAWholeFactor) {
    struct Case {
        int lines, rows;
        int lineRows; // measured
        int factor;
    };
    const Case cases[] = {
        {2, 14, 14, 2},               // 1280x720 subtitles: twice as large
        {1, 8, 8, 3},                 // never more than three times
        {2, 22, 22, 1},               // large enough as it is
        {3, 30, 30, 1}, {0, 0, 0, 1}, // nothing to read
    };
    for (const Case& c : cases) {
        cv::Mat image = strip(c.lines, c.rows);
        const cv::Size before = image.size();
        EXPECT_EQ(textLineRows(image), c.lineRows) << c.rows;
        EXPECT_EQ(enlargeSmallText(image), c.factor) << c.rows;
        EXPECT_EQ(image.size(), cv::Size(before.width * c.factor, before.height * c.factor)) << c.rows;
    }
    // Specks a few rows high are not text lines.
    cv::Mat specks = strip(1, 3);
    EXPECT_EQ(textLineRows(specks), 0);
    cv::Mat empty;
    EXPECT_EQ(enlargeSmallText(empty), 1);
}

TEST(SmallText, OnlyTwoLevelStripsGetSoftEdges) {
    cv::Mat steps(20, 40, CV_8UC3, cv::Scalar::all(255));
    steps(cv::Rect(10, 5, 6, 10)).setTo(cv::Scalar::all(0));
    ASSERT_TRUE(softenEnlargedSteps(steps));
    const auto grey = [&](int x, int y) { return static_cast<int>(steps.at<cv::Vec3b>(y, x)[0]); };
    EXPECT_LT(grey(12, 10), 40); // inside the stroke: still dark
    EXPECT_GT(grey(9, 10), 40);  // the edge: grey now
    EXPECT_LT(grey(9, 10), 215);
    EXPECT_EQ(grey(30, 10), 255); // far from it: white

    cv::Mat soft = steps.clone();
    EXPECT_FALSE(softenEnlargedSteps(soft)); // greys already: left as it is
    EXPECT_EQ(cv::countNonZero(soft.reshape(1) != steps.reshape(1)), 0);
    cv::Mat empty;
    EXPECT_FALSE(softenEnlargedSteps(empty));
}

// A line of three letters (bars of 12 rows on a 16-row line, a descender's
// 4 rows below) and a mark after the last one.
cv::Mat lineWithMark(const cv::Rect& mark) {
    cv::Mat image(40, 120, CV_8UC1, cv::Scalar(255));
    for (int i = 0; i < 3; ++i)
        image(cv::Rect(10 + i * 12, 10, 8, 12)).setTo(cv::Scalar(0));
    image(cv::Rect(22, 22, 3, 4)).setTo(cv::Scalar(0)); // the descender
    if (!mark.empty()) image(mark).setTo(cv::Scalar(0));
    return image;
}

TEST(SmallText, AFullStopIsASmallDotOnTheBaselineAfterTheLetters) {
    const struct {
        const char* what;
        cv::Rect mark;
        bool stop;
    } cases[] = {
        {"dot on the baseline", {44, 19, 3, 3}, true},
        {"no mark", {}, false},
        {"dot at the letters' top", {44, 10, 3, 3}, false},
        {"a fourth letter", {46, 10, 8, 12}, false},
        {"a wide dash", {44, 18, 9, 2}, false},
        {"a speck far to the right", {100, 19, 3, 3}, false},
        {"a dot touching the last letter", {42, 19, 3, 3}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(endsWithFullStop(lineWithMark(c.mark)), c.stop) << c.what;
    cv::Mat empty;
    EXPECT_FALSE(endsWithFullStop(empty));
}

TEST(SmallText, TheDroppedStopIsAddedAfterTheLastLetterOnly) {
    const cv::Mat dotted = lineWithMark({44, 19, 3, 3});
    const struct {
        QStringList lines;
        QStringList closed;
    } cases[] = {
        {{"ты обещал, что", "это было в последний раз"}, {"ты обещал, что", "это было в последний раз."}},
        {{"в последний раз", ""}, {"в последний раз.", ""}}, // the blank line after it
        {{"в последний раз "}, {"в последний раз. "}},       // the blank stays
        {{"в последний раз?"}, {"в последний раз?"}},        // another sign
        {{"в последний раз."}, {"в последний раз."}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        QStringList lines = c.lines;
        EXPECT_EQ(closeMissedFullStop(lines, dotted), c.lines != c.closed)
            << c.lines.join(u'|').toStdString();
        EXPECT_EQ(lines, c.closed);
    }
    QStringList undotted{"в последний раз"};
    EXPECT_FALSE(closeMissedFullStop(undotted, lineWithMark({})));
    EXPECT_EQ(undotted, QStringList{"в последний раз"});
}

} // namespace
} // namespace glx::recognition
