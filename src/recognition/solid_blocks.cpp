#include "recognition/solid_blocks.h"

#include "recognition/pixel_kernel.h"

#include <algorithm>
#include <cstring>

namespace glx::recognition::detail {

namespace {

// rowOk[x] = 1 when row[x .. x + n - 1] are all solid, for x in 0 .. width - n.
// Windows grow by doubling: AND-ing a window of length a at x with one of
// length b at x + a gives length a + b; every pass is a plain byte loop.
GLX_PIXEL_CLONES
void solidWindows(const std::uint8_t* row, int width, int n, std::uint8_t* __restrict rowOk,
                  std::uint8_t* __restrict power, std::uint8_t* __restrict scratch) {
    for (int x = 0; x < width; ++x) {
        power[x] = row[x] != 0;
    }
    int powerLength = 1;
    int length = 0; // rowOk holds windows of this length; 0 means "nothing yet"
    for (int rest = n; rest > 0; rest >>= 1) {
        if (rest & 1) {
            if (length == 0) {
                std::memcpy(rowOk, power, static_cast<std::size_t>(width));
            } else {
                const int last = width - length - powerLength;
                for (int x = 0; x <= last; ++x) {
                    rowOk[x] = rowOk[x] & power[x + length];
                }
                for (int x = std::max(last + 1, 0); x < width; ++x) {
                    rowOk[x] = 0;
                }
            }
            length += powerLength;
        }
        if (rest > 1) {
            const int last = width - 2 * powerLength;
            for (int x = 0; x <= last; ++x) {
                scratch[x] = power[x] & power[x + powerLength];
            }
            for (int x = std::max(last + 1, 0); x < width; ++x) {
                scratch[x] = 0;
            }
            std::memcpy(power, scratch, static_cast<std::size_t>(width));
            powerLength *= 2;
        }
    }
}

// down[x] counts the consecutive rows, from this one down, whose window at x
// is solid (saturating); ready[x] = 1 where that count reaches n.
GLX_PIXEL_CLONES
void countDown(const std::uint8_t* rowOk, int width, int n, std::uint16_t* __restrict down,
               std::uint8_t* __restrict ready) {
    const auto limit = static_cast<std::uint16_t>(n);
    for (int x = 0; x < width; ++x) {
        const std::uint16_t next = down[x] == 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(down[x] + 1);
        down[x] = rowOk[x] ? next : 0;
        ready[x] = down[x] >= limit;
    }
}

} // namespace

void forEachSolidBlock(const std::vector<std::uint8_t>& solid, int width, int height, int n, int maxX,
                       int maxY, const std::function<void(int, int)>& visit) {
    if (n <= 0 || width <= 0 || height <= 0 || n > height || n > width || n > 0xFFFF) {
        return;
    }
    maxX = std::min(maxX, width - n);
    maxY = std::min(maxY, height - n);
    if (maxX < 0 || maxY < 0) {
        return;
    }
    // Per-thread scratch rows: callers run several times a second.
    thread_local std::vector<std::uint8_t> rows;
    thread_local std::vector<std::uint16_t> down;
    const auto w = static_cast<std::size_t>(width);
    rows.resize(4 * w + 8);
    down.assign(w, 0);
    std::uint8_t* rowOk = rows.data();
    std::uint8_t* power = rowOk + w;
    std::uint8_t* scratch = power + w;
    std::uint8_t* ready = scratch + w;
    std::memset(ready + w, 0, 8);
    for (int y = height - 1; y >= 0; --y) {
        solidWindows(solid.data() + static_cast<std::size_t>(y) * w, width, n, rowOk, power, scratch);
        countDown(rowOk, width, n, down.data(), ready);
        if (y > maxY) {
            continue;
        }
        for (int x = 0; x <= maxX;) {
            std::uint64_t word;
            std::memcpy(&word, ready + x, 8);
            if (word == 0) {
                x += 8; // ready is zero-padded past the row
                continue;
            }
            if (ready[x]) {
                visit(x, y);
            }
            ++x;
        }
    }
}

} // namespace glx::recognition::detail
