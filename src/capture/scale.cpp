#include "capture/scale.h"

#include <cmath>
#include <limits>

namespace glx::capture {
namespace {

constexpr double kScreenBaseWidth = 1920.0;

int scaled(int value, double base, int actual) {
    if (base == 0.0) return 0; // no base to scale from
    return roundHalfEven(static_cast<double>(actual) / base * static_cast<double>(value));
}

} // namespace

int roundHalfEven(double value) {
    const double floor = std::floor(value);
    const double diff = value - floor;
    double result = floor;
    if (diff > 0.5) {
        result = floor + 1.0;
    } else if (diff == 0.5) {
        result = std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
    }
    // Outside the int range (and NaN) the conversion is undefined: such a
    // size is empty instead.
    if (!(result >= static_cast<double>(std::numeric_limits<int>::min()) &&
          result <= static_cast<double>(std::numeric_limits<int>::max())))
        return 0;
    return static_cast<int>(result);
}

int clientWidthScale(int value, int base, int clientWidth) {
    return scaled(value, base, clientWidth);
}

int clientHeightScale(int value, int base, int clientHeight) {
    return scaled(value, base, clientHeight);
}

int screenWidthScale(int value, int screenWidth) {
    return scaled(value, kScreenBaseWidth, screenWidth);
}

} // namespace glx::capture
