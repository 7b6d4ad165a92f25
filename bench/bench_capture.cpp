// Capture from a live X server: the subtitle strip (1920 x 250) and a single
// probe pixel. Starts a private Xvfb so that it runs anywhere Xvfb is installed.
#include "capture/probes.h"
#include "capture/x11/x11_backend.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A private Xvfb for the life of the program.
class PrivateXvfb {
public:
    PrivateXvfb() {
        for (int n = 500 + getpid() % 100; n < 700; ++n) {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            struct stat st {};
            if (stat(socket.c_str(), &st) == 0 || stat(lock.c_str(), &st) == 0) continue;
            m_display = ":" + std::to_string(n);
            m_pid = fork();
            if (m_pid == 0) {
                if (!std::freopen("/dev/null", "w", stderr)) _exit(127);
                execlp("Xvfb", "Xvfb", m_display.c_str(), "-screen", "0", "2560x1440x24", "-nolisten", "tcp",
                       "+extension", "MIT-SHM", static_cast<char*>(nullptr));
                _exit(127);
            }
            for (int i = 0; i < 250; ++i) {
                if (stat(socket.c_str(), &st) == 0) return;
                if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) break;
                usleep(20000);
            }
            stop();
        }
        m_display.clear();
    }
    ~PrivateXvfb() { stop(); }
    const std::string& display() const { return m_display; }

private:
    void stop() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    pid_t m_pid = -1;
    std::string m_display;
};

glx::capture::X11Backend& backend(benchmark::State& state) {
    static PrivateXvfb server;
    static glx::capture::X11Backend x11 = server.display().empty()
                                              ? glx::capture::X11Backend{}
                                              : glx::capture::openX11Backend(QString::fromStdString(server.display()));
    if (!x11.screen) state.SkipWithError("no X server: Xvfb could not start");
    return x11;
}

void BM_CaptureStrip1920x250(benchmark::State& state) {
    auto& x11 = backend(state);
    if (!x11.screen) return;
    cv::Mat strip;
    for (auto _ : state) {
        x11.screen->captureInto(strip, 320, 1000, 1920, 250);
        benchmark::DoNotOptimize(strip.data);
    }
    state.SetLabel(x11.screen->usesSharedMemory() ? "MIT-SHM" : "XGetImage");
}

void BM_CaptureStripNewImage(benchmark::State& state) {
    auto& x11 = backend(state);
    if (!x11.screen) return;
    for (auto _ : state) {
        cv::Mat strip = x11.screen->capture(320, 1000, 1920, 250);
        benchmark::DoNotOptimize(strip.data);
    }
}

void BM_PixelProbe(benchmark::State& state) {
    auto& x11 = backend(state);
    if (!x11.screen) return;
    for (auto _ : state) {
        benchmark::DoNotOptimize(glx::capture::pixelProbe(*x11.screen, 1280, 720, u"0-10", u"0-10", u"0-10"));
    }
}

} // namespace

BENCHMARK(BM_CaptureStrip1920x250)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_CaptureStripNewImage)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_PixelProbe)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
