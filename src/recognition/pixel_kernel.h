#pragma once

#include <opencv2/core/mat.hpp>

#include <cstdint>

// Internal to the recognition library: helpers for the per-pixel filters.
// Each filter's entry point is compiled in three clones (x86-64-v3 with AVX2,
// x86-64-v2 with SSE4.2, baseline) and the loader picks the best one for the
// running CPU, so the binary stays portable while the loops vectorise.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
#define GLX_PIXEL_CLONES __attribute__((target_clones("arch=x86-64-v3", "arch=x86-64-v2", "default")))
#else
#define GLX_PIXEL_CLONES
#endif

namespace glx::recognition::detail {

inline constexpr std::uint8_t kBlack = 0;
inline constexpr std::uint8_t kWhite = 255;

// Writes black where isBlack(r, g, b) holds and white elsewhere, row by row,
// from `src` into `dst` (which may be the same image). Both are CV_8UC3 of the
// same size; the loop body uses plain indexing so that it vectorises.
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

} // namespace glx::recognition::detail
