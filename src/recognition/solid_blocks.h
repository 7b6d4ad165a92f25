#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace glx::recognition::detail {

// Calls visit(x, y) for every top-left corner (x, y), x in 0 .. maxX and
// y in 0 .. maxY, whose n x n block lies wholly on cells where `solid` is
// non-zero. `solid` is a row-major plane of width x height bytes. Runs in
// O(width * height) with run lengths instead of testing every block cell.
// Visits run bottom row first; callers use them only where the outcome does
// not depend on the order.
void forEachSolidBlock(const std::vector<std::uint8_t>& solid, int width, int height, int n, int maxX,
                       int maxY, const std::function<void(int, int)>& visit);

} // namespace glx::recognition::detail
