#include "recognition/solid_blocks.h"

#include <algorithm>

namespace glx::recognition::detail {

void forEachSolidBlock(const std::vector<std::uint8_t>& solid, int width, int height, int n, int maxX, int maxY,
                       const std::function<void(int, int)>& visit) {
    if (n <= 0 || width <= 0 || height <= 0) {
        return;
    }
    maxX = std::min(maxX, width - n);
    maxY = std::min(maxY, height - n);
    if (maxX < 0 || maxY < 0) {
        return;
    }
    // rightRun: solid cells from x to the right in the current row;
    // downCount[x]: consecutive rows, from the current row down, whose rightRun at x is >= n.
    std::vector<int> rightRun(static_cast<std::size_t>(width) + 1, 0);
    std::vector<int> downCount(static_cast<std::size_t>(width), 0);
    for (int y = height - 1; y >= 0; --y) {
        const std::uint8_t* row = solid.data() + static_cast<std::size_t>(y) * width;
        rightRun[width] = 0;
        for (int x = width - 1; x >= 0; --x) {
            rightRun[x] = row[x] ? rightRun[x + 1] + 1 : 0;
        }
        for (int x = 0; x < width; ++x) {
            downCount[x] = rightRun[x] >= n ? downCount[x] + 1 : 0;
        }
        if (y <= maxY) {
            for (int x = 0; x <= maxX; ++x) {
                if (downCount[x] >= n) {
                    visit(x, y);
                }
            }
        }
    }
}

} // namespace glx::recognition::detail
