// Speed of the image preparation steps on subtitle-sized strips. The per-pixel
// filters are compared with a memcpy of the same buffer measured in the same
// run (see the "ratio" counters printed by compare_to_memcpy below).

#include "recognition/band_crop.h"
#include "recognition/box_filters.h"
#include "recognition/colour_filters.h"
#include "recognition/glyph_templates.h"
#include "recognition/hogwarts_preparer.h"
#include "recognition/multi_frame_filters.h"
#include "recognition/nwn_filters.h"
#include "recognition/outline_fill.h"
#include "recognition/outlined_letters.h"
#include "recognition/rdr2_preparer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace glx::recognition;

// A busy scene with text-like strokes: short vertical and horizontal bars in
// the given text colour (B, G, R), laid out in lines like subtitles.
cv::Mat textStrip(int width, int height, cv::Scalar text, unsigned seed = 1) {
    cv::Mat strip(height, width, CV_8UC3);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        auto* p = strip.ptr<unsigned char>(y);
        for (int i = 0; i < 3 * width; ++i) {
            p[i] = static_cast<unsigned char>(random() % 256);
        }
    }
    for (int top = 20; top + 30 < height; top += 40) {
        for (int x = width / 8; x < width * 7 / 8; x += 9) {
            strip(cv::Rect(x, top + (random() % 3 == 0 ? 0 : 8), 2, 18)).setTo(text);
            if (random() % 2 == 0) {
                strip(cv::Rect(x, top + 12, 7, 2)).setTo(text);
            }
        }
    }
    return strip;
}

const cv::Mat& strip1920() {
    static const cv::Mat strip = textStrip(1920, 250, cv::Scalar(200, 200, 200));
    return strip;
}

void setBytes(benchmark::State& state, const cv::Mat& image) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(image.total() * 3));
}

void BM_Memcpy(benchmark::State& state) {
    const cv::Mat& source = strip1920();
    cv::Mat target = source.clone();
    for (auto _ : state) {
        std::memcpy(target.data, source.data, source.total() * 3);
        benchmark::ClobberMemory();
    }
    setBytes(state, source);
}
BENCHMARK(BM_Memcpy);

// In-place filters run repeatedly over their own output: the loops are
// branch-free, so a mask costs the same as a scene.
template <typename Filter> void perPixel(benchmark::State& state, Filter filter) {
    cv::Mat image = strip1920().clone();
    for (auto _ : state) {
        filter(image);
        benchmark::ClobberMemory();
    }
    setBytes(state, image);
}

void BM_ColourRange(benchmark::State& s) {
    const ColourRanges ranges{{0, 70}, {190, 235}, {190, 235}};
    perPixel(s, [&](cv::Mat& m) { colourRangeFilter(m, ranges, 1); });
}
void BM_GreyThreshold(benchmark::State& s) {
    perPixel(s, [](cv::Mat& m) { greyThreshold(m, 100, 1); });
}
void BM_LuminanceThreshold(benchmark::State& s) {
    perPixel(s, [](cv::Mat& m) { luminanceThreshold(m, 2, 200); });
}
void BM_DivinityLine(benchmark::State& s) {
    perPixel(s, [](cv::Mat& m) { divinityLineFilter(m); });
}
void BM_DivinityNameGamepad(benchmark::State& s) {
    perPixel(s, [](cv::Mat& m) { divinityNameFilterGamepad(m); });
}
void BM_ElderScrolls(benchmark::State& s) {
    perPixel(s, [](cv::Mat& m) { elderScrollsFilter(m, 1920, 1080); });
}
void BM_DyingLight(benchmark::State& s) {
    perPixel(s, [](cv::Mat& m) { dyingLightFilter(m, "1920x1080"); });
}
BENCHMARK(BM_ColourRange);
BENCHMARK(BM_GreyThreshold);
BENCHMARK(BM_LuminanceThreshold);
BENCHMARK(BM_DivinityLine);
BENCHMARK(BM_DivinityNameGamepad);
BENCHMARK(BM_ElderScrolls);
BENCHMARK(BM_DyingLight);

void BM_Fallout4Line(benchmark::State& state) {
    const cv::Mat& source = strip1920();
    cv::Mat result;
    for (auto _ : state) {
        fallout4LineFilter(source, result, 0);
        benchmark::ClobberMemory();
    }
    setBytes(state, source);
}
BENCHMARK(BM_Fallout4Line);

template <typename Filter> void multiFrame(benchmark::State& state, Filter filter, cv::Scalar text) {
    const std::vector<cv::Mat> frames{textStrip(1920, 250, text, 1), textStrip(1920, 250, text, 2),
                                      textStrip(1920, 250, text, 3)};
    cv::Mat result;
    for (auto _ : state) {
        filter(frames, result, "1920x1080");
        benchmark::ClobberMemory();
    }
    setBytes(state, frames[0]);
}
void BM_EldenRing3(benchmark::State& s) {
    multiFrame(s, eldenRingFilter, cv::Scalar(190, 200, 200));
}
void BM_Gta4_3(benchmark::State& s) {
    multiFrame(s, gta4Filter, cv::Scalar(225, 225, 225));
}
void BM_Gta5_3(benchmark::State& s) {
    multiFrame(s, gta5Filter, cv::Scalar(200, 200, 200));
}
void BM_MaxPayne3_3(benchmark::State& s) {
    multiFrame(s, maxPayne3Filter, cv::Scalar(200, 200, 200));
}
BENCHMARK(BM_EldenRing3);
BENCHMARK(BM_Gta4_3);
BENCHMARK(BM_Gta5_3);
BENCHMARK(BM_MaxPayne3_3);

// Neighbourhood steps, each on a fresh copy (the copy is part of the time).
template <typename Step> void onCopy(benchmark::State& state, const cv::Mat& input, Step step) {
    cv::Mat image;
    for (auto _ : state) {
        input.copyTo(image);
        step(image);
        benchmark::DoNotOptimize(image.data);
    }
    state.counters["rows_out"] = image.rows;
}

void BM_BandCropGears5(benchmark::State& state) {
    // the "Gears 5" 1920 layout: 1160 x 185, after the luminance threshold
    cv::Mat strip = textStrip(1160, 185, cv::Scalar(250, 250, 250));
    luminanceThreshold(strip, 2, 200);
    onCopy(state, strip, [](cv::Mat& m) { bandCrop(m, 12, 30, 3); });
}
BENCHMARK(BM_BandCropGears5)->Unit(benchmark::kMillisecond);

void BM_StrokeRepair(benchmark::State& state) {
    cv::Mat strip = strip1920().clone();
    boxAndBlobFilter(strip, 14);
    onCopy(state, strip, [](cv::Mat& m) { strokeRepair(m); });
}
BENCHMARK(BM_StrokeRepair)->Unit(benchmark::kMillisecond);

void BM_BoxAndBlob(benchmark::State& state) {
    cv::Mat strip = textStrip(1920, 250, cv::Scalar(150, 100, 80));
    strip(cv::Rect(100, 20, 200, 200)).setTo(cv::Scalar(150, 100, 80)); // a portrait-sized solid area
    onCopy(state, strip, [](cv::Mat& m) { boxAndBlobFilter(m, 14); });
}
BENCHMARK(BM_BoxAndBlob)->Unit(benchmark::kMillisecond);

// Light letters with dark outlines over the scene.
cv::Mat outlinedStrip() {
    cv::Mat strip = strip1920().clone();
    for (int top = 20; top + 30 < strip.rows; top += 40) {
        for (int x = 240; x < 1680; x += 9) {
            strip(cv::Rect(x - 1, top, 4, 20)).setTo(cv::Scalar(20, 20, 20));
            strip(cv::Rect(x, top + 1, 2, 18)).setTo(cv::Scalar(220, 220, 220));
        }
    }
    return strip;
}

void BM_OutlineFill(benchmark::State& state) {
    const cv::Mat strip = outlinedStrip();
    onCopy(state, strip, [](cv::Mat& m) { outlineFill(m); });
}
BENCHMARK(BM_OutlineFill)->Unit(benchmark::kMillisecond);

void BM_OutlinedLetters(benchmark::State& state) {
    // the same strip, read as a derived size is: letters found by their rims
    const cv::Mat strip = outlinedStrip();
    onCopy(state, strip, [](cv::Mat& m) { outlinedLetters(m, 40, 2); });
}
BENCHMARK(BM_OutlinedLetters)->Unit(benchmark::kMillisecond);

void BM_HogwartsPreparer(benchmark::State& state) {
    // the "1920x1080" layout: 1000 x 150, two lines of group-A stems in dark boxes
    cv::Mat strip(150, 1000, CV_8UC3, cv::Scalar(2, 2, 10));
    const GlyphTemplate stem = hogwartsHitTemplates("1920x1080").groupA[0];
    for (const int top : {60, 100}) {
        for (int x0 = 100; x0 < 900; x0 += 12) {
            if (x0 > 440 && x0 < 560) {
                continue;
            }
            for (int i = 0; i < static_cast<int>(stem.cells.size()); ++i) {
                if (stem.cells[static_cast<std::size_t>(i)] == '0') {
                    strip.at<cv::Vec3b>(top + i / 4, x0 + i % 4) = cv::Vec3b(230, 230, 230);
                }
            }
        }
    }
    onCopy(state, strip, [](cv::Mat& m) { prepareHogwarts(m, "1920x1080"); });
}
BENCHMARK(BM_HogwartsPreparer)->Unit(benchmark::kMillisecond);

void BM_Rdr2Preparer(benchmark::State& state) {
    // the "1920x1080" layout: 860 x 154 over a dark scene with two text-like lines
    cv::Mat strip = textStrip(860, 154, cv::Scalar(200, 200, 200));
    strip.setTo(cv::Scalar(10, 10, 10), strip < 0);
    onCopy(state, strip, [](cv::Mat& m) { prepareRdr2(m, "1920x1080"); });
}
BENCHMARK(BM_Rdr2Preparer)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
