// One scan cycle of every game profile at 1920x1080, and at window sizes
// whose layout the profile derives (BM_ProfileCycleAt), through the shared cycle
// runner: window search, layout, capture, preparation, Tesseract (kept
// engine), gate, parse, repeat checks and the voice assignment (no speech).
// The three-frame profiles' 50 ms waits and the pacing sleep are designed
// waits, not work: they cost nothing here (the waits only move the scene), so
// the figure is the rest of the cycle. Reported as the median cycle.
#include "capture/still/still_backend.h"
#include "cli/game_windows.h"
#include "cli/headless_host.h"
#include "frame_generator.h"
#include "scan/game_identity.h"
#include "scan/profile.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A still screen whose frame k is the k-th capture of a three-frame cycle.
class MovingHost : public glx::cli::HeadlessHost {
public:
    MovingHost(glx::capture::StillScreen& screen, glx::capture::WindowLister& windows,
               glx::cli::HostOptions options)
        : HeadlessHost(screen, windows, std::move(options)), m_still(screen) {}
    void sleepMs(int ms) override {
        if (ms == glx::scan::kFrameIntervalMs)
            m_still.setCurrentFrame((m_still.currentFrame() + 1) % m_still.frameCount());
    }
    // The same frames come back every cycle: measure cycles that recognise,
    // not answers reused for an unchanged image.
    bool recognitionIsRepeatable() const override { return m_reuse; }
    bool m_reuse = false;

private:
    glx::capture::StillScreen& m_still;
};

void BM_ProfileCycle(benchmark::State& state, const QString& game, QSize size) {
    constexpr int kCycles = 15;
    std::vector<cv::Mat> frames;
    for (int k = 0; k < 3; ++k) {
        glx::framegen::FrameRequest request{
            game, size, 5 + k,
            glx::framegen::Dialogue{QStringLiteral("Мелина"),
                                    QStringLiteral("Пошли, нам нужно найти профессора немедленно.")},
            1};
        frames.push_back(glx::framegen::toBgr(glx::framegen::renderFrame(request)));
    }
    glx::capture::StillScreen screen(frames);
    glx::capture::StillWindowLister windows(
        {glx::cli::stillGameWindow(game, glx::cli::WindowRect{0, 0, size.width(), size.height()})});
    glx::cli::HostOptions options;
    options.game = game;
    MovingHost host(screen, windows, options);
    QString error;
    if (!host.open(&error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        std::vector<double> cycleMs;
        Clock::time_point last = Clock::now();
        // Process CPU (the OCR worker included) tells the work apart from
        // waiting for a core on a shared machine.
        std::clock_t cpuFrom = 0;
        double cpuMs = 0.0;
        host.setCycleEndHook([&](int cycle) {
            const Clock::time_point now = Clock::now();
            // The first cycle also loads the OCR engine.
            if (cycle > 1) cycleMs.push_back(std::chrono::duration<double, std::milli>(now - last).count());
            if (cycle == 1) cpuFrom = std::clock();
            last = now;
            if (cycle >= kCycles) {
                cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuFrom) / CLOCKS_PER_SEC / (kCycles - 1);
                host.endRun();
            }
        });
        host.clickStartStop();
        std::sort(cycleMs.begin(), cycleMs.end());
        const double median = cycleMs.empty() ? 0.0 : cycleMs[cycleMs.size() / 2];
        state.SetIterationTime(median / 1000.0);
        state.counters["median_ms"] = median;
        state.counters["max_ms"] = cycleMs.empty() ? 0.0 : cycleMs.back();
        state.counters["voiced"] = static_cast<double>(host.voicedLines().size());
        state.counters["cpu_ms_per_cycle"] = cpuMs;
    }
}

// One Red Dead Redemption 2 subtitle stays on screen at 1920x1080 for a few
// seconds of real scanning (pacing to MaxSpeedProcess, the loop's sleeps):
// the process CPU per wall second, with the answer reused for the unchanged
// image (arg 1) and with the engine asked every cycle (arg 0).
class SteadyHost : public glx::cli::HeadlessHost {
public:
    using HeadlessHost::HeadlessHost;
    bool recognitionIsRepeatable() const override { return m_reuse; }
    bool m_reuse = true;
};

void BM_SteadySubtitleCpu(benchmark::State& state) {
    const QString game = QStringLiteral("Red Dead Redemption 2");
    glx::framegen::FrameRequest request{
        game, QSize(1920, 1080), 5,
        glx::framegen::Dialogue{QStringLiteral("Артур"), QStringLiteral("Нам нужно уехать до рассвета.")}, 1};
    glx::capture::StillScreen screen(
        std::vector<cv::Mat>{glx::framegen::toBgr(glx::framegen::renderFrame(request))});
    glx::capture::StillWindowLister windows(
        {glx::cli::stillGameWindow(game, glx::cli::WindowRect{0, 0, 1920, 1080})});
    glx::cli::HostOptions options;
    options.game = game;
    SteadyHost host(screen, windows, options);
    host.m_reuse = state.range(0) != 0;
    QString error;
    if (!host.open(&error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    host.settings().MaxSpeedProcess = 100;
    for (auto _ : state) {
        Clock::time_point start;
        std::clock_t cpuStart = 0;
        double cpuShare = 0.0;
        host.setCycleEndHook([&](int cycle) {
            // The first cycles load the engine and voice the line: steady state after them.
            if (cycle == 3) {
                start = Clock::now();
                cpuStart = std::clock();
            }
            if (cycle > 3 && Clock::now() - start >= std::chrono::seconds(4)) {
                const double wall = std::chrono::duration<double>(Clock::now() - start).count();
                cpuShare = (static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC) / wall;
                host.endRun();
            }
        });
        host.clickStartStop();
        state.SetIterationTime(cpuShare);
        state.counters["cpu_per_wall_s"] = cpuShare;
        state.counters["cycles"] = host.cyclesRun();
    }
}
BENCHMARK(BM_SteadySubtitleCpu)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("GLOSSIVOX_HOME")) qputenv("GLOSSIVOX_HOME", GLX_DIST_DIR);
    QGuiApplication app(argc, argv);
    for (const glx::scan::GameEntry& game : glx::scan::supportedGames()) {
        if (!game.profile) continue;
        const QString title = game.identity.dispatchTitle;
        benchmark::RegisterBenchmark(
            ("BM_ProfileCycle1080/" + title.toStdString()).c_str(),
            [title](benchmark::State& state) { BM_ProfileCycle(state, title, QSize(1920, 1080)); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
    }
    // Derived layouts read the capture at the measured row's scale: their
    // cycle next to the 1920x1080 one above (the row most of them come from).
    for (const glx::scan::GameEntry& game : glx::scan::supportedGames()) {
        if (!game.profile || game.profile->layout.isEmpty()) continue;
        const QString title = game.identity.dispatchTitle;
        for (const QSize size : {QSize(1366, 768), QSize(1920, 1200), QSize(2560, 1600)}) {
            const std::string name = "BM_ProfileCycleAt/" + title.toStdString() + "/" +
                                     std::to_string(size.width()) + "x" + std::to_string(size.height());
            benchmark::RegisterBenchmark(
                name.c_str(), [title, size](benchmark::State& state) { BM_ProfileCycle(state, title, size); })
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(1);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
