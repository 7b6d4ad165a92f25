#pragma once

#include <cmath>
#include <limits>

namespace glx::recognition {

// Nearest integer with ties to the even one (2.5 -> 2, 3.5 -> 4); the
// default floating-point rounding mode does exactly this. Values outside the
// int range (and NaN) give 0 so that a size computed from them is empty.
inline int roundHalfEven(double value) {
    const double r = std::nearbyint(value);
    if (!(r >= static_cast<double>(std::numeric_limits<int>::min())
          && r <= static_cast<double>(std::numeric_limits<int>::max()))) {
        return 0;
    }
    return static_cast<int>(r);
}

} // namespace glx::recognition
