#pragma once

#include <opencv2/core/mat.hpp>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

// Internal to the recognition library: the vector machinery of the per-pixel
// filters.
//
// A filter is written once as a body over a byte-vector type V (16 or 32
// lanes of std::uint8_t, GCC vector extensions). runSimd() calls that body
// from one of three entry points compiled for x86-64-v3 (AVX2, 32 lanes),
// x86-64-v2 (SSSE3/SSE4.2, 16 lanes) and the baseline (16 lanes), chosen once
// for the running CPU, so the binary stays portable. Pixels are loaded 16 or
// 32 at a time, split into planar blue, green and red vectors with in-lane
// byte shuffles, tested with byte comparisons that give 0x00/0xFF masks, and
// written back as a black/white mask: no branches, no widening to int lanes.
// A row's last few pixels go through a small stack buffer, so every pixel
// takes the same vector path.

// Placed between a lambda's parameter list and its body, so that the lambda
// is compiled inside the entry point that calls it.
#define GLX_INLINE_LAMBDA __attribute__((always_inline))

namespace glx::recognition::detail {

inline constexpr std::uint8_t kBlack = 0;
inline constexpr std::uint8_t kWhite = 255;

// The plain form for filters with int-valued rules: writes black where
// isBlack(r, g, b) holds and white elsewhere, row by row, from `src` into
// `dst` (which may be the same image). Both are CV_8UC3 of the same size.
// Put GLX_PIXEL_CLONES on the function that calls it to get x86-64-v2/v3
// clones of its loop.
// The sanitizers' runtimes are not ready when the clones are resolved, before main.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__) &&     \
    !defined(__SANITIZE_THREAD__)
#define GLX_PIXEL_CLONES __attribute__((target_clones("arch=x86-64-v3", "arch=x86-64-v2", "default")))
#else
#define GLX_PIXEL_CLONES
#endif

template <typename Pred>
[[gnu::always_inline]] inline void maskPixels(const cv::Mat& src, cv::Mat& dst, Pred isBlack) {
    const int width = src.cols;
    for (int y = 0; y < src.rows; ++y) {
        const std::uint8_t* __restrict in = src.ptr<std::uint8_t>(y);
        std::uint8_t* out = dst.ptr<std::uint8_t>(y);
        for (int x = 0; x < width; ++x) {
            const int b = in[3 * x];
            const int g = in[3 * x + 1];
            const int r = in[3 * x + 2];
            const std::uint8_t v = isBlack(r, g, b) ? kBlack : kWhite;
            out[3 * x] = v;
            out[3 * x + 1] = v;
            out[3 * x + 2] = v;
        }
    }
}

// True when the image is a non-empty 8-bit, 3-channel image.
inline bool isBgr(const cv::Mat& image) {
    return !image.empty() && image.type() == CV_8UC3;
}

// 32-byte vectors travel only between functions that are always inlined into
// their x86-64-v3 entry point, so GCC's note that they change the calling
// convention without AVX does not concern them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace simd {

using u8 = std::uint8_t;
typedef u8 V16 __attribute__((vector_size(16)));
typedef u8 V32 __attribute__((vector_size(32)));

#define GLX_INLINE [[gnu::always_inline]] inline

// The instruction-set level of this CPU: 3 (x86-64-v3), 2 (x86-64-v2) or 1 (baseline).
inline int detectedSimdLevel() {
#if defined(__x86_64__)
    static const int level = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("x86-64-v3")) {
            return 3;
        }
        return __builtin_cpu_supports("x86-64-v2") ? 2 : 1;
    }();
    return level;
#else
    return 1;
#endif
}

inline std::atomic<int>& simdLevelCap() {
    static std::atomic<int> cap{3};
    return cap;
}

// The level runSimd() uses: the detected one, lowered by capSimdLevel() so
// that tests can run every path on one machine.
inline int activeSimdLevel() {
    return std::min(detectedSimdLevel(), simdLevelCap().load(std::memory_order_relaxed));
}

// Caps the level for the whole process; 3 lifts the cap.
inline void capSimdLevel(int level) {
    simdLevelCap().store(level, std::memory_order_relaxed);
}

// A scalar operand is broadcast to every lane: a register broadcast, where
// filling the vector through memory would make the load wait on two
// narrower stores.
template <class V> GLX_INLINE V splat(u8 value) {
    V v = {};
    v[0] = value;
    return __builtin_shuffle(v, V{});
}

// Unsigned byte comparisons and ranges; every result is 0x00 or 0xFF per lane.
template <class V> GLX_INLINE V ge(V v, u8 k) {
    return reinterpret_cast<V>(v >= k);
}
template <class V> GLX_INLINE V le(V v, u8 k) {
    return reinterpret_cast<V>(v <= k);
}
template <class V> GLX_INLINE V eq(V v, u8 k) {
    return reinterpret_cast<V>(v == k);
}
// lo <= v <= hi, for lo <= hi.
template <class V> GLX_INLINE V in(V v, u8 lo, u8 hi) {
    return reinterpret_cast<V>(static_cast<V>(v - lo) <= static_cast<u8>(hi - lo));
}
template <class V> GLX_INLINE V lessEq(V a, V b) {
    return reinterpret_cast<V>(a <= b);
}
// max(v - k, 0)
template <class V> GLX_INLINE V subSat(V v, u8 k) {
    const V kk = splat<V>(k);
    return (v > kk ? v : kk) - kk;
}
// -below <= x - y <= above, for below, above >= 0, without leaving bytes:
// y - below <= x and x - above <= y, both saturated at 0.
template <class V> GLX_INLINE V diffIn(V x, V y, u8 below, u8 above) {
    return lessEq(subSat(y, below), x) & lessEq(subSat(x, above), y);
}
// One of the pixel triples (r, g, b) equals the given colour.
template <class V> GLX_INLINE V is(V r, V g, V b, u8 rr, u8 gg, u8 bb) {
    return eq(r, rr) & eq(g, gg) & eq(b, bb);
}

// True when every lane is zero.
template <class V> GLX_INLINE bool none(V v) {
    std::uint64_t words[sizeof(V) / 8];
    std::memcpy(words, &v, sizeof(V));
    std::uint64_t any = 0;
    for (const std::uint64_t w : words) {
        any |= w;
    }
    return any == 0;
}

// The OR of all lanes.
template <class V> GLX_INLINE u8 orOfLanes(V v) {
    std::uint64_t words[sizeof(V) / 8];
    std::memcpy(words, &v, sizeof(V));
    std::uint64_t all = 0;
    for (const std::uint64_t w : words) {
        all |= w;
    }
    all |= all >> 32;
    all |= all >> 16;
    all |= all >> 8;
    return static_cast<u8>(all);
}

template <class V> struct Pixels {
    V b;
    V g;
    V r;
};

// Byte shuffles that stay inside 16-byte lanes: a 32-lane vector is two
// 16-pixel groups side by side. The load puts bytes 0..47 of the block in the
// low lanes of the three chunks and bytes 48..95 in the high lanes.
template <class V> GLX_INLINE V chunk(const u8* p, int j) {
    if constexpr (sizeof(V) == 16) {
        V v;
        std::memcpy(&v, p + 16 * j, 16);
        return v;
    } else {
        V16 lo;
        V16 hi;
        std::memcpy(&lo, p + 16 * j, 16);
        std::memcpy(&hi, p + 48 + 16 * j, 16);
        return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
                                       18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
    }
}

template <class V> GLX_INLINE void storeChunk(u8* p, int j, V v) {
    if constexpr (sizeof(V) == 16) {
        std::memcpy(p + 16 * j, &v, 16);
    } else {
        const V16 lo = __builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        const V16 hi =
            __builtin_shufflevector(v, v, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
        std::memcpy(p + 16 * j, &lo, 16);
        std::memcpy(p + 48 + 16 * j, &hi, 16);
    }
}

// Lane pattern repeated in both 16-byte halves; `shift` adds 16 to the upper
// half so that shuffle indices stay in their own lane.
#define GLX_LANES16(a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p)                                          \
    a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p
#define GLX_LANES32(a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p)                                          \
    a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, a + 16, b + 16, c + 16, d + 16, e + 16, f + 16, g + 16,  \
        h + 16, i + 16, j + 16, k + 16, l + 16, m + 16, n + 16, o + 16, p + 16
#define GLX_SAME32(...) __VA_ARGS__, __VA_ARGS__

// Shuffle indices and chunk selectors for one 16-pixel lane: pixel i's channel
// c (0 blue, 1 green, 2 red) is byte 3i + c of the 48-byte group, found in
// chunk (3i + c) / 16 at position (3i + c) % 16. outJ picks, for byte k of
// output chunk J, the pixel (16J + k) / 3. Expanded inside each Lanes<V> with
// GLX_IDX (per-lane indices) and GLX_SEL (masks).
#define GLX_LANE_TABLE                                                                                       \
    [[gnu::always_inline]] static V out0() {                                                                 \
        return GLX_IDX(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);                                      \
    }                                                                                                        \
    [[gnu::always_inline]] static V out1() {                                                                 \
        return GLX_IDX(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);                                    \
    }                                                                                                        \
    [[gnu::always_inline]] static V out2() {                                                                 \
        return GLX_IDX(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);                      \
    }                                                                                                        \
    [[gnu::always_inline]] static V red0() {                                                                 \
        return GLX_SEL(0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0);                       \
    }                                                                                                        \
    [[gnu::always_inline]] static V red1() {                                                                 \
        return GLX_SEL(0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0);                       \
    }                                                                                                        \
    [[gnu::always_inline]] static V red2() {                                                                 \
        return GLX_SEL(0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF);                    \
    }                                                                                                        \
    [[gnu::always_inline]] static V mod3is1() {                                                              \
        return GLX_SEL(0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0);                       \
    }                                                                                                        \
    [[gnu::always_inline]] static V mod3is2() {                                                              \
        return GLX_SEL(0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0);                       \
    }                                                                                                        \
    [[gnu::always_inline]] static V blueOrder() {                                                            \
        return GLX_IDX(0, 3, 6, 9, 12, 15, 2, 5, 8, 11, 14, 1, 4, 7, 10, 13);                                \
    }                                                                                                        \
    [[gnu::always_inline]] static V greenOrder() {                                                           \
        return GLX_IDX(1, 4, 7, 10, 13, 0, 3, 6, 9, 12, 15, 2, 5, 8, 11, 14);                                \
    }                                                                                                        \
    [[gnu::always_inline]] static V redOrder() {                                                             \
        return GLX_IDX(2, 5, 8, 11, 14, 1, 4, 7, 10, 13, 0, 3, 6, 9, 12, 15);                                \
    }

template <class V> struct Lanes;

template <> struct Lanes<V16> {
    using V = V16;
#define GLX_IDX(...) V16{GLX_LANES16(__VA_ARGS__)}
#define GLX_SEL(...)                                                                                         \
    V16 {                                                                                                    \
        __VA_ARGS__                                                                                          \
    }
    GLX_LANE_TABLE
#undef GLX_IDX
#undef GLX_SEL
};

template <> struct Lanes<V32> {
    using V = V32;
#define GLX_IDX(...) V32{GLX_LANES32(__VA_ARGS__)}
#define GLX_SEL(...)                                                                                         \
    V32 {                                                                                                    \
        GLX_SAME32(__VA_ARGS__)                                                                              \
    }
    GLX_LANE_TABLE
#undef GLX_IDX
#undef GLX_SEL
};

// 16-bit arithmetic for sums that leave a byte: each half of the block
// (8 or 16 pixels) is widened to 16-bit lanes of one native register.
typedef std::uint16_t W8 __attribute__((vector_size(16)));
typedef std::uint16_t W16 __attribute__((vector_size(32)));

template <class V> struct HalfOf;
template <> struct HalfOf<V16> { using Wide = W8; };
template <> struct HalfOf<V32> { using Wide = W16; };
template <class V> using WideHalf = typename HalfOf<V>::Wide;

// The halves are taken inside each 16-byte lane (unpack with zero), and
// narrowMasks() packs them back the same way, so a lane-wise computation on
// the two halves keeps every pixel in its place without crossing lanes.
template <class V> GLX_INLINE WideHalf<V> widenLow(V v) {
    const V zero = {};
    if constexpr (sizeof(V) == 16) {
        return reinterpret_cast<W8>(
            __builtin_shufflevector(v, zero, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
    } else {
        return reinterpret_cast<W16>(__builtin_shufflevector(v, zero, 0, 32, 1, 33, 2, 34, 3, 35, 4, 36, 5,
                                                             37, 6, 38, 7, 39, 16, 48, 17, 49, 18, 50, 19, 51,
                                                             20, 52, 21, 53, 22, 54, 23, 55));
    }
}
template <class V> GLX_INLINE WideHalf<V> widenHigh(V v) {
    const V zero = {};
    if constexpr (sizeof(V) == 16) {
        return reinterpret_cast<W8>(
            __builtin_shufflevector(v, zero, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31));
    } else {
        return reinterpret_cast<W16>(__builtin_shufflevector(v, zero, 8, 40, 9, 41, 10, 42, 11, 43, 12, 44,
                                                             13, 45, 14, 46, 15, 47, 24, 56, 25, 57, 26, 58,
                                                             27, 59, 28, 60, 29, 61, 30, 62, 31, 63));
    }
}
// Two 16-bit comparison results (0 or -1 per lane) back into one byte mask:
// the low byte of each lane, in the order widenLow() and widenHigh() took them.
template <class V, class M> GLX_INLINE V narrowMasks(M low, M high) {
    const V l = reinterpret_cast<V>(low);
    const V h = reinterpret_cast<V>(high);
    if constexpr (sizeof(V) == 16) {
        return __builtin_shufflevector(l, h, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    } else {
        return __builtin_shufflevector(l, h, 0, 2, 4, 6, 8, 10, 12, 14, 32, 34, 36, 38, 40, 42, 44, 46, 16,
                                       18, 20, 22, 24, 26, 28, 30, 48, 50, 52, 54, 56, 58, 60, 62);
    }
}
// The same 16-bit lanes read as signed, for comparisons of values below
// 32768 (one instruction, where unsigned ones need two).
template <class W> GLX_INLINE auto asSigned(W w) {
    typedef std::int16_t S __attribute__((vector_size(sizeof(W))));
    return reinterpret_cast<S>(w);
}
// Two halves of 16-bit values (each below 256) back into one byte vector.
template <class V, class W> GLX_INLINE V narrowValues(W low, W high) {
    return narrowMasks<V>(low, high);
}

// A byte mask from a test on 16-bit channels: test(r, g, b) runs on each half.
template <class V, class Test> GLX_INLINE V wideMask(const Pixels<V>& p, const Test& test) {
    return narrowMasks<V>(test(widenLow(p.r), widenLow(p.g), widenLow(p.b)),
                          test(widenHigh(p.r), widenHigh(p.g), widenHigh(p.b)));
}

// Splits 16 or 32 B, G, R pixels into three planar vectors. Byte k of chunk j
// is byte 16 j + k of a 48-byte group and so holds channel (j + k) % 3: at
// every position the three chunks hold three different channels. Two blends
// gather one channel's 16 bytes into one vector (at position k from chunk
// (c - k) mod 3), and one in-lane shuffle puts them in pixel order (pixel i's
// byte 3 i + c sits at position (3 i + c) % 16).
template <class V> GLX_INLINE Pixels<V> loadPixels(const u8* p) {
    using L = Lanes<V>;
    const V a0 = chunk<V>(p, 0);
    const V a1 = chunk<V>(p, 1);
    const V a2 = chunk<V>(p, 2);
    // m1 marks positions k % 3 == 1, m2 positions k % 3 == 2.
    const V m1 = L::mod3is1();
    const V m2 = L::mod3is2();
    // Channel 0 at k comes from chunk (-k) mod 3: 0, 2, 1 for k % 3 = 0, 1, 2.
    const V b = m1 ? a2 : (m2 ? a1 : a0);
    // Channel 1 from chunk (1 - k) mod 3: 1, 0, 2.
    const V g = m1 ? a0 : (m2 ? a2 : a1);
    // Channel 2 from chunk (2 - k) mod 3: 2, 1, 0.
    const V r = m1 ? a1 : (m2 ? a0 : a2);
    return {__builtin_shuffle(b, L::blueOrder()), __builtin_shuffle(g, L::greenOrder()),
            __builtin_shuffle(r, L::redOrder())};
}

// Writes `value` into all three channels of each of the 16 or 32 pixels.
template <class V> GLX_INLINE void storeGrey(u8* p, V value) {
    using L = Lanes<V>;
    storeChunk<V>(p, 0, __builtin_shuffle(value, L::out0()));
    storeChunk<V>(p, 1, __builtin_shuffle(value, L::out1()));
    storeChunk<V>(p, 2, __builtin_shuffle(value, L::out2()));
}

// Writes `blueGreen` into the blue and green channels and `red` into the red
// channel of each of the 16 or 32 pixels.
template <class V> GLX_INLINE void storeTwoTone(u8* p, V blueGreen, V red) {
    using L = Lanes<V>;
    storeChunk<V>(p, 0,
                  (__builtin_shuffle(blueGreen, L::out0()) & ~L::red0()) |
                      (__builtin_shuffle(red, L::out0()) & L::red0()));
    storeChunk<V>(p, 1,
                  (__builtin_shuffle(blueGreen, L::out1()) & ~L::red1()) |
                      (__builtin_shuffle(red, L::out1()) & L::red1()));
    storeChunk<V>(p, 2,
                  (__builtin_shuffle(blueGreen, L::out2()) & ~L::red2()) |
                      (__builtin_shuffle(red, L::out2()) & L::red2()));
}

// Up to one block of pixels from `p`; `count` below the block size reads the
// rest as zeros.
template <class V> GLX_INLINE Pixels<V> loadSome(const u8* p, int count) {
    constexpr int n = static_cast<int>(sizeof(V));
    if (count >= n) {
        return loadPixels<V>(p);
    }
    u8 tail[3 * n] = {};
    std::memcpy(tail, p, static_cast<std::size_t>(3 * count));
    return loadPixels<V>(tail);
}

// Writes the first `count` pixels of a block as storeGrey() does.
template <class V> GLX_INLINE void storeSome(u8* p, int count, V value) {
    constexpr int n = static_cast<int>(sizeof(V));
    if (count >= n) {
        storeGrey<V>(p, value);
        return;
    }
    u8 tail[3 * n];
    storeGrey<V>(tail, value);
    std::memcpy(p, tail, static_cast<std::size_t>(3 * count));
}

// One row: black where isBlack(pixels) gives 0xFF, white elsewhere. `in` and
// `out` may be the same row. Predicates capture their bounds by value.
template <class V, class Pred>
GLX_INLINE void maskRow(const u8* in, u8* out, int width, const Pred& predicate) {
    constexpr int n = static_cast<int>(sizeof(V));
    // A local copy: byte stores may alias anything the predicate refers to,
    // which would reload its bounds for every block.
    const Pred isBlack = predicate;
    int x = 0;
    for (; x + n <= width; x += n) {
        storeGrey<V>(out + 3 * x, ~isBlack(loadPixels<V>(in + 3 * x)));
    }
    if (x < width) {
        u8 tail[3 * n] = {};
        const auto bytes = static_cast<std::size_t>(3 * (width - x));
        std::memcpy(tail, in + 3 * x, bytes);
        storeGrey<V>(tail, ~isBlack(loadPixels<V>(tail)));
        std::memcpy(out + 3 * x, tail, bytes);
    }
}

// Whole image: `src` and `dst` are CV_8UC3 of one size (possibly the same).
template <class V, class Pred>
GLX_INLINE void maskImage(const cv::Mat& src, cv::Mat& dst, const Pred& isBlack) {
    for (int y = 0; y < src.rows; ++y) {
        maskRow<V>(src.ptr<u8>(y), dst.ptr<u8>(y), src.cols, isBlack);
    }
}

#if defined(__x86_64__)
template <class Body> __attribute__((target("arch=x86-64-v3"), noinline)) void runV3(const Body& body) {
    body.template operator()<V32>();
}
template <class Body> __attribute__((target("arch=x86-64-v2"), noinline)) void runV2(const Body& body) {
    body.template operator()<V16>();
}
#endif
template <class Body> [[gnu::noinline]] void runV1(const Body& body) {
    body.template operator()<V16>();
}

// Calls body.operator()<V>() compiled for the best level of this CPU. The
// body is a lambda marked GLX_INLINE_LAMBDA so that it is compiled inside the
// chosen entry point.
template <class Body> void runSimd(const Body& body) {
#if defined(__x86_64__)
    switch (activeSimdLevel()) {
    case 3:
        runV3(body);
        return;
    case 2:
        runV2(body);
        return;
    default:
        break;
    }
#endif
    runV1(body);
}

} // namespace simd

#pragma GCC diagnostic pop

} // namespace glx::recognition::detail
