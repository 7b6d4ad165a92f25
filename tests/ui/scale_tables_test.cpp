#include "ui/scale_tables.h"

#include <gtest/gtest.h>

#include <cmath>

namespace glx::ui {
namespace {

TEST(ScaleTables, PercentRoundsTiesToEven) {
    struct Case {
        int dpi;
        int percent;
    };
    // 12 dpi = 12.5 %, 36 dpi = 37.5 %: ties go to the even neighbour.
    const Case cases[] = {{96, 100}, {120, 125}, {144, 150}, {12, 12}, {36, 38}, {264, 275}, {0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(scalePercent(c.dpi), c.percent) << c.dpi;
}

TEST(ScaleTables, BandsIncludeTheirLowerBound) {
    struct Case {
        int percent;
        ScaleBand band;
    };
    const Case cases[] = {{0, ScaleBand::B100},   {112, ScaleBand::B100}, {113, ScaleBand::B125},
                          {137, ScaleBand::B125}, {138, ScaleBand::B150}, {212, ScaleBand::B200},
                          {213, ScaleBand::B225}, {274, ScaleBand::B250}, {275, ScaleBand::B300},
                          {324, ScaleBand::B300}, {325, ScaleBand::B350}, {900, ScaleBand::B350}};
    for (const Case& c : cases)
        EXPECT_EQ(scaleBand(c.percent), c.band) << c.percent;
    EXPECT_EQ(startScaleBand(375), ScaleBand::B350);
    EXPECT_FALSE(startScaleBand(376).has_value());
}

TEST(ScaleTables, BrowserZoomTable) {
    struct Case {
        int startDpi;
        int newDpi;
        double level;
    };
    const Case cases[] = {
        {96, 144, 2.5},                    // 100 % to 150 %
        {96, 96, 0.0},                     // back on the 100 % screen
        {120, 120, 1.0},                   // 125 % to 125 %
        {120, 96, 0.5},  {336, 336, -1.0}, // 350 % to 350 %
        {240, 96, -8.0},                   // 250 % to 100 %
        {264, 264, 0.0},                   // 275 % is band B300 on both sides
        {96, 264, 6.6},  {362, 96, 0.0},   // a start above 375 % has no row
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(browserZoomLevel(c.startDpi, c.newDpi), c.level) << c.startDpi << "->" << c.newDpi;
}

TEST(ScaleTables, StartupZoomAndFactor) {
    EXPECT_EQ(startupZoomLevel(120, 120), 1.0);
    EXPECT_EQ(startupZoomLevel(109, 131), 1.0); // 114 % and 136 %
    EXPECT_EQ(startupZoomLevel(96, 120), 0.0);
    EXPECT_EQ(startupZoomLevel(144, 144), 0.0);
    EXPECT_DOUBLE_EQ(zoomFactorForLevel(0), 1.0);
    EXPECT_DOUBLE_EQ(zoomFactorForLevel(1), 1.2);
    EXPECT_NEAR(zoomFactorForLevel(2.5), std::pow(1.2, 2.5), 1e-12);
    EXPECT_NEAR(zoomFactorForLevel(-8), 1.0 / std::pow(1.2, 8), 1e-12);
}

TEST(ScaleTables, BrowserZoomOnTopOfQtScale) {
    struct Case {
        int startDpi;
        int newDpi;
        double factor;
    };
    // Qt scales the page by the device-pixel ratio; the zoom factor is only
    // what the table wants beyond that: nothing while the scale is the one
    // of the start (125 % and 350 % included, whose table entries are not 0),
    // and the table's own rounding after a change.
    const Case cases[] = {
        {96, 96, 1.0},
        {120, 120, 1.0},
        {144, 144, 1.0},
        {192, 192, 1.0},
        {336, 336, 1.0},
        {96, 144, std::pow(1.2, 2.5) / 1.5},  // 100 % to 150 %
        {96, 192, std::pow(1.2, 4.0) / 2.0},  // 100 % to 200 %
        {120, 144, std::pow(1.2, 1.5) / 1.2}, // 125 % to 150 %
        {144, 96, std::pow(1.2, -2.0) * 1.5}, // 150 % to 100 %
        {362, 96, 1.0},
        {0, 96, 1.0},
        {96, 0, 1.0}, // no row, or no scale read
    };
    for (const Case& c : cases) {
        const double f = browserZoomFactor(c.startDpi, c.newDpi);
        EXPECT_NEAR(f, c.factor, 1e-9) << c.startDpi << "->" << c.newDpi;
        // Never the table's whole factor again on top of Qt's scale.
        EXPECT_LT(std::abs(f - 1.0), 0.15) << c.startDpi << "->" << c.newDpi;
    }
}

} // namespace
} // namespace glx::ui
