#pragma once

#include "capture/scale.h"

namespace glx::recognition {

// One rounding rule for the whole program: nearest integer, ties to the even
// one (2.5 -> 2, 3.5 -> 4).
using capture::roundHalfEven;

} // namespace glx::recognition
