// Recognition of a prepared two-line subtitle strip (860x154, the strip of a
// 1920x1080 window), through the OCR call as the scan loop makes it:
//  - KeptEngine: the recogniser keeps its initialised engine between calls;
//  - InitialisePerCall: a new recogniser per call, so every call creates a
//    worker and loads the language data, as a recogniser without a cache would;
//  - EngineOnCallingThread: the kept engine used directly, without the worker
//    and the event pump, to show what the hand-over costs.
// Each repetition is one recognition, so the reported median is the median of
// single recognitions. The main prints the ratio of the two call medians.

#include "recognition/ocr.h"
#include "recognition/ocr_engine.h"

#include <opencv2/imgcodecs.hpp>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

using glx::recognition::OcrHost;
using glx::recognition::OcrRecogniser;
using glx::recognition::OcrResult;
using glx::recognition::TessEngine;

class IdleHost : public OcrHost {
public:
    void processEvents() override {}
    void showMessage(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    void clickStartStop() override {}
};

const cv::Mat& strip() {
    static const cv::Mat image =
        cv::imread(GLX_SOURCE_DIR "/tests/fixtures/ocr/strip_1920x1080.png", cv::IMREAD_COLOR);
    return image;
}

bool checkResult(benchmark::State& state, const OcrResult& result) {
    if (result.lines.size() == 2) return true;
    state.SkipWithError("the strip did not read as two lines");
    return false;
}

// Made in main() and ended before it returns: the engine's shared data caches
// are statics of its library and must outlive every engine.
OcrRecogniser* g_keptRecogniser = nullptr;
TessEngine* g_directEngine = nullptr;

void KeptEngine(benchmark::State& state) {
    IdleHost host;
    for (auto _ : state) {
        const OcrResult result = g_keptRecogniser->recognise(strip(), "RUS", host);
        if (!checkResult(state, result)) break;
        state.counters["confidence"] = result.confidence;
    }
}

void InitialisePerCall(benchmark::State& state) {
    IdleHost host;
    for (auto _ : state) {
        OcrRecogniser recogniser;
        const OcrResult result = recogniser.recognise(strip(), "RUS", host);
        if (!checkResult(state, result)) break;
    }
}

void EngineOnCallingThread(benchmark::State& state) {
    const cv::Mat mask = glx::recognition::toGreyMask(strip());
    for (auto _ : state)
        if (!checkResult(state, g_directEngine->recognise(mask))) break;
}

// Process CPU time counts the worker's threads too, which tells the engine's
// own cost apart from waiting on a loaded machine.
BENCHMARK(KeptEngine)
    ->Iterations(1)
    ->Repetitions(25)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(InitialisePerCall)
    ->Iterations(1)
    ->Repetitions(15)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(EngineOnCallingThread)
    ->Iterations(1)
    ->Repetitions(15)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Keeps the medians so the ratio comes from the same run.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[run.run_name.function_name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
        ConsoleReporter::ReportRuns(runs);
    }
    struct Median {
        double realMs = 0;
        double cpuMs = 0;
    };
    std::map<std::string, Median> medians;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (strip().empty()) {
        std::fprintf(stderr, "strip fixture missing\n");
        return 1;
    }
    IdleHost host;
    auto keptRecogniser = std::make_unique<OcrRecogniser>();
    auto directEngine = std::make_unique<TessEngine>();
    // Warm-up: the kept engine loads its language data here, not in the loop.
    if (keptRecogniser->recognise(strip(), "RUS", host).lines.size() != 2 ||
        !directEngine->init(QString(), "rus")) {
        std::fprintf(stderr, "the engine could not read the strip\n");
        return 1;
    }
    g_keptRecogniser = keptRecogniser.get();
    g_directEngine = directEngine.get();

    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    keptRecogniser.reset();
    directEngine.reset();
    const auto kept = reporter.medians.find("KeptEngine");
    const auto perCall = reporter.medians.find("InitialisePerCall");
    if (kept != reporter.medians.end() && perCall != reporter.medians.end() && kept->second.realMs > 0 &&
        kept->second.cpuMs > 0) {
        const auto& k = kept->second;
        const auto& p = perCall->second;
        std::printf("median per recognition, wall clock: kept engine %.1f ms, initialise per call %.1f ms, "
                    "ratio %.2fx\n",
                    k.realMs, p.realMs, p.realMs / k.realMs);
        std::printf("median per recognition, process CPU: kept engine %.1f ms, initialise per call %.1f ms, "
                    "ratio %.2fx\n",
                    k.cpuMs, p.cpuMs, p.cpuMs / k.cpuMs);
    }
    benchmark::Shutdown();
    return 0;
}
