/*
 * Turns a screen's pixels per inch into a scale percentage, sorts that percentage into one of nine
 * bands and uses the bands of the start and current scale as row and column of a table of browser
 * zoom levels. browserZoomFactor runs the whole path: it takes the table's level for the move,
 * subtracts the level for staying put, converts the rest to a factor and divides out the growth Qt
 * has already applied. The functions keep no state, so they can be called in whatever order.
 */
#include "ui/scale_tables.h"

#include <array>
#include <cmath>

namespace glx::ui {
namespace {

// Must equal the number of ScaleBand values, whose order is also the index into the table's rows
// and columns.
constexpr int kBandCount = 9;

// Upper bounds (inclusive) of the bands B100..B300; B350 is open above.
constexpr std::array<int, kBandCount - 1> kBandUpperPercent = {112, 137, 162, 187, 212, 237, 274, 324};

constexpr int kLastStartPercent = 375;

// Rows: band of the start percentage; columns: band of the new percentage.
constexpr double kZoomTable[kBandCount][kBandCount] = {
    {0, 1.25, 2.5, 3.0, 4.0, 5.0, 5.5, 6.6, 7.0},
    {0.5, 1.0, 2.5, 3.0, 4.0, 4.6, 5.0, 6.0, 7.0},
    {-2.0, -1.0, 0, 1.0, 2.0, 2.5, 3.0, 4.0, 5.0},
    {-3.0, -2.0, -1.0, 0, 1.0, 1.5, 2.0, 3.0, 4.0},
    {-4.0, -2.5, -1.5, -0.5, 0, 1.0, 1.5, 2.5, 3.0},
    {-8.0, -3.0, -2.0, -1.0, -0.5, 0, 1.0, 2.0, 2.5},
    {-8.0, -4.0, -3.0, -2.0, -1.0, -0.6, 0, 1.4, 1.8},
    {-8.0, -8.0, -4.0, -3.0, -2.0, -1.5, -1.0, 0, 1.0},
    {-8.0, -8.0, -8.0, -4.0, -3.0, -2.0, -2.0, -1.0, -1.0},
};

} // namespace

// 108 dpi gives 2700 / 24 = 112 remainder 12, a tie that stays at the even 112; 132 dpi gives 137
// remainder 12 and goes up to 138.
int scalePercent(int dpi) {
    // dpi x 100 / 96 has a fractional part of 0, 1/24, ..., 23/24 (in 1/24
    // steps after reducing 100/96 = 25/24), so a tie is exactly 12/24.
    const long long num = static_cast<long long>(dpi) * 25;
    const long long q = num / 24;
    const long long r = num % 24;
    if (r > 12 || (r == 12 && (q % 2) != 0)) return static_cast<int>(q + 1);
    return static_cast<int>(q);
}

// The bounds ascend, so the first one not exceeded decides: 150 passes 112 and 137 and stops at
// 162, index 2, B150. Values below 113, zero included, land in B100.
ScaleBand scaleBand(int percent) {
    for (int i = 0; i < static_cast<int>(kBandUpperPercent.size()); ++i)
        if (percent <= kBandUpperPercent[i]) return static_cast<ScaleBand>(i);
    return ScaleBand::B350;
}

std::optional<ScaleBand> startScaleBand(int percent) {
    if (percent > kLastStartPercent) return std::nullopt;
    return scaleBand(percent);
}

double browserZoomLevel(int startDpi, int newDpi) {
    const auto start = startScaleBand(scalePercent(startDpi));
    if (!start) return 0.0;
    const auto now = scaleBand(scalePercent(newDpi));
    return kZoomTable[static_cast<int>(*start)][static_cast<int>(now)];
}

// The limits 113 and 137 repeat the edges of band B125 and have to move with kBandUpperPercent.
double startupZoomLevel(int startDpi, int currentDpi) {
    const int p0 = scalePercent(startDpi);
    const int p1 = scalePercent(currentDpi);
    const auto in125 = [](int p) { return p >= 113 && p <= 137; };
    return (in125(p0) && in125(p1)) ? 1.0 : 0.0;
}

double zoomFactorForLevel(double level) {
    return std::pow(1.2, level);
}

double browserZoomFactor(int startDpi, int newDpi) {
    // A start without a row must leave here: browserZoomLevel would give 0 for both lookups, and
    // the result would be 1 / appliedByQt instead of 1. The dpi test also guards the division
    // below.
    if (startDpi <= 0 || newDpi <= 0 || !startScaleBand(scalePercent(startDpi))) return 1.0;
    // The diagonal is not zero throughout (B125 has 1.0, B350 has -1.0), hence the subtraction.
    // From 96 to 144 dpi: 2.5 - 0 = 2.5, 1.2 ^ 2.5 is about 1.577, and divided by 1.5 that leaves
    // about 1.05.
    const double intendedLevel = browserZoomLevel(startDpi, newDpi) - browserZoomLevel(startDpi, startDpi);
    const double appliedByQt = static_cast<double>(newDpi) / startDpi;
    return zoomFactorForLevel(intendedLevel) / appliedByQt;
}

} // namespace glx::ui
