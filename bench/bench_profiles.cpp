// One scan cycle of every game profile at 1920x1080, and at window sizes
// whose layout the profile derives (BM_ProfileCycleAt), through the shared cycle
// runner: window search, layout, capture, preparation, Tesseract (kept
// engine), gate, parse, repeat checks and the voice assignment (no speech).
// The three-frame profiles' 50 ms waits and the pacing sleep are designed
// waits, not work: they cost nothing here (the waits only move the scene), so
// the figure is the rest of the cycle. Reported as the median cycle; a
// derived size also as per cent of the measured size it comes from
// (BM_DerivedAgainstMeasured).
#include "capture/still/still_backend.h"
#include "cli/game_windows.h"
#include "cli/headless_host.h"
#include "frame_generator.h"
#include "scan/game_identity.h"
#include "scan/cycle_runner.h"
#include "scan/profile.h"

#include <QGuiApplication>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Frames of a few subtitles, each over a moving scene: a three-frame cycle
// sees three scenes behind one subtitle, and every cycle the next subtitle
// one scene further. The engine's time depends on the exact pixels of the
// letters: on one subtitle drawn at two sizes it differs by up to a tenth
// either way, so a figure is that of several subtitles, not of one drawing.
constexpr int kSceneFrames = 6;
const QStringList kLines = {
    QStringLiteral("Пошли, нам нужно найти профессора немедленно."),
    QStringLiteral("Они ждут нас у старого склада возле порта."),
    QStringLiteral("Закрой дверь и не открывай никому до утра."),
    QStringLiteral("Если он соврал, я узнаю об этом первым."),
};

// The frame of the same subtitle with the next scene behind it.
int nextScene(int frame) {
    return frame / kSceneFrames * kSceneFrames + (frame % kSceneFrames + 1) % kSceneFrames;
}

// The frame of the next subtitle, one scene further.
int nextSubtitle(int frame, int frames) {
    return (nextScene(frame) + kSceneFrames) % frames;
}

// A still screen whose frame k is the k-th capture of a three-frame cycle.
class MovingHost : public glx::cli::HeadlessHost {
public:
    MovingHost(glx::capture::StillScreen& screen, glx::capture::WindowLister& windows,
               glx::cli::HostOptions options)
        : HeadlessHost(screen, windows, std::move(options)), m_still(screen) {}
    void sleepMs(int ms) override {
        if (ms == glx::scan::kFrameIntervalMs) m_still.setCurrentFrame(nextScene(m_still.currentFrame()));
    }
    // The same frames come back every cycle: measure cycles that recognise,
    // not answers reused for an unchanged image.
    bool recognitionIsRepeatable() const override { return m_reuse; }
    bool m_reuse = false;

private:
    glx::capture::StillScreen& m_still;
};

// The frames, the game's window filling the screen, and the host that scans them.
struct Rig {
    glx::capture::StillScreen screen;
    glx::capture::StillWindowLister windows;
    MovingHost host;

    Rig(const QString& game, QSize size, std::vector<cv::Mat> frames)
        : screen(std::move(frames)),
          windows({glx::cli::stillGameWindow(game, glx::cli::WindowRect{0, 0, size.width(), size.height()})}),
          host(screen, windows, options(game)) {}

    static glx::cli::HostOptions options(const QString& game) {
        glx::cli::HostOptions o;
        o.game = game;
        return o;
    }
};

std::unique_ptr<Rig> makeRig(benchmark::State& state, const QString& game, QSize size) {
    std::vector<cv::Mat> frames;
    for (const QString& line : kLines) {
        for (int k = 0; k < kSceneFrames; ++k) {
            glx::framegen::FrameRequest request{game, size, 5 + k,
                                                glx::framegen::Dialogue{QStringLiteral("Мелина"), line}, 1};
            frames.push_back(glx::framegen::toBgr(glx::framegen::renderFrame(request)));
        }
    }
    auto rig = std::make_unique<Rig>(game, size, std::move(frames));
    QString error;
    if (!rig->host.open(&error)) {
        state.SkipWithError(error.toStdString().c_str());
        return nullptr;
    }
    return rig;
}

// The wall and process CPU milliseconds of each cycle of one run of `cycles`
// cycles after the run's first (which may load the OCR engine).
struct CycleTimes {
    std::vector<double> wallMs;
    std::vector<double> cpuMs;
    std::vector<int> subtitle; // which of kLines each cycle read
};

void runCycles(Rig& rig, int cycles, CycleTimes& into) {
    const int from = rig.host.cyclesRun();
    Clock::time_point lastWall = Clock::now();
    std::clock_t lastCpu = std::clock();
    // Process CPU (the OCR worker included) tells the work apart from
    // waiting for a core on a shared machine.
    rig.host.setCycleEndHook([&](int total) {
        const int cycle = total - from;
        const Clock::time_point now = Clock::now();
        const std::clock_t cpu = std::clock();
        if (cycle > 1) {
            into.wallMs.push_back(std::chrono::duration<double, std::milli>(now - lastWall).count());
            into.cpuMs.push_back(1000.0 * static_cast<double>(cpu - lastCpu) / CLOCKS_PER_SEC);
            // The scene moves within the subtitle's frames during a cycle.
            into.subtitle.push_back(rig.screen.currentFrame() / kSceneFrames);
        }
        lastWall = now;
        lastCpu = cpu;
        rig.screen.setCurrentFrame(nextSubtitle(rig.screen.currentFrame(), rig.screen.frameCount()));
        if (cycle >= cycles + 1) rig.host.endRun();
    });
    rig.host.clickStartStop();
}

double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The least process CPU of a cycle of each subtitle, summed over the
// subtitles: a shared machine only ever adds to a cycle's time, so the least
// of a subtitle's cycles is its work, and the sum weighs every subtitle
// alike. 0 when a subtitle has no cycle.
double leastPerSubtitle(const CycleTimes& times) {
    std::vector<double> least(static_cast<size_t>(kLines.size()), 0.0);
    for (size_t i = 0; i < times.cpuMs.size(); ++i) {
        double& l = least[static_cast<size_t>(times.subtitle[i])];
        if (l == 0.0 || times.cpuMs[i] < l) l = times.cpuMs[i];
    }
    double sum = 0.0;
    for (const double l : least) {
        if (l == 0.0) return 0.0;
        sum += l;
    }
    return sum;
}

void BM_ProfileCycle(benchmark::State& state, const QString& game, QSize size) {
    constexpr int kCycles = 14;
    const std::unique_ptr<Rig> rig = makeRig(state, game, size);
    if (!rig) return;
    for (auto _ : state) {
        CycleTimes times;
        runCycles(*rig, kCycles, times);
        const double wall = median(times.wallMs);
        state.SetIterationTime(wall / 1000.0);
        state.counters["median_ms"] = wall;
        state.counters["max_ms"] =
            times.wallMs.empty() ? 0.0 : *std::max_element(times.wallMs.begin(), times.wallMs.end());
        state.counters["voiced"] = static_cast<double>(rig->host.voicedLines().size());
        state.counters["cpu_ms_per_cycle"] = median(times.cpuMs);
    }
}

// A derived size against the measured size its layout comes from, scanned
// in alternating runs of a few cycles each, so that the machine's drift
// (another process, the clock of a shared core) falls on both alike. The
// figure is the derived cycle's median in per cent of the measured one's,
// in process CPU (`cpu_pct`, the manual time) and in wall time (`wall_pct`),
// and the same of the subtitles' least cycles (`least_pct`, leastPerSubtitle),
// which another process on the machine moves far less.
void BM_DerivedAgainstMeasured(benchmark::State& state, const QString& game, QSize derived, QSize measured) {
    constexpr int kRounds = 8;
    constexpr int kCyclesPerRun = 5;
    const std::unique_ptr<Rig> a = makeRig(state, game, derived);
    const std::unique_ptr<Rig> b = a ? makeRig(state, game, measured) : nullptr;
    if (!b) return;
    for (auto _ : state) {
        CycleTimes atDerived;
        CycleTimes atMeasured;
        for (int round = 0; round < kRounds; ++round) {
            // Either goes first in turn.
            if (round % 2 == 0) {
                runCycles(*a, kCyclesPerRun, atDerived);
                runCycles(*b, kCyclesPerRun, atMeasured);
            } else {
                runCycles(*b, kCyclesPerRun, atMeasured);
                runCycles(*a, kCyclesPerRun, atDerived);
            }
        }
        if (a->host.voicedLines().empty() || b->host.voicedLines().empty()) {
            // A size whose subtitle is not read skips the engine's work: no figure.
            state.SkipWithError("the subtitle is not read at one of the sizes");
            return;
        }
        const double cpuDerived = median(atDerived.cpuMs);
        const double cpuMeasured = median(atMeasured.cpuMs);
        const double wallDerived = median(atDerived.wallMs);
        const double wallMeasured = median(atMeasured.wallMs);
        const double cpuPct = cpuMeasured > 0 ? 100.0 * cpuDerived / cpuMeasured : 0.0;
        const double leastDerived = leastPerSubtitle(atDerived);
        const double leastMeasured = leastPerSubtitle(atMeasured);
        state.counters["least_pct"] = leastMeasured > 0 ? 100.0 * leastDerived / leastMeasured : 0.0;
        state.SetIterationTime(cpuPct / 1000.0);
        state.counters["cpu_pct"] = cpuPct;
        state.counters["wall_pct"] = wallMeasured > 0 ? 100.0 * wallDerived / wallMeasured : 0.0;
        state.counters["cpu_ms"] = cpuDerived;
        state.counters["measured_cpu_ms"] = cpuMeasured;
        state.counters["voiced"] =
            static_cast<double>(std::min(a->host.voicedLines().size(), b->host.voicedLines().size()));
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
    // cycle next to the 1920x1080 one above (the row most of them come from),
    // and against the measured size they come from, in alternating runs.
    for (const glx::scan::GameEntry& game : glx::scan::supportedGames()) {
        if (!game.profile || game.profile->layout.isEmpty()) continue;
        const QString title = game.identity.dispatchTitle;
        for (const QSize size : {QSize(1366, 768), QSize(1920, 1200), QSize(2560, 1600)}) {
            const std::string sizeText = std::to_string(size.width()) + "x" + std::to_string(size.height());
            benchmark::RegisterBenchmark(
                ("BM_ProfileCycleAt/" + title.toStdString() + "/" + sizeText).c_str(),
                [title, size](benchmark::State& state) { BM_ProfileCycle(state, title, size); })
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(1);
            const auto layout = glx::scan::chooseLayout(*game.profile, size.width(), size.height(),
                                                        size.width(), size.height());
            if (!layout || !layout->derivedFrom) continue;
            const QSize measured(layout->derivedFrom->W, layout->derivedFrom->H);
            benchmark::RegisterBenchmark(("BM_DerivedAgainstMeasured/" + title.toStdString() + "/" +
                                          sizeText + "/" + layout->derivedFrom->sizeText.toStdString())
                                             .c_str(),
                                         [title, size, measured](benchmark::State& state) {
                                             BM_DerivedAgainstMeasured(state, title, size, measured);
                                         })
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
