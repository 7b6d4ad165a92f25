// Capture from a live X server: the subtitle strip (1920 x 250), a single
// probe pixel, the first capture after the screen changed size, and the window
// searches over 200 top-level windows. Starts a private Xvfb so that it runs
// anywhere Xvfb is installed.
#include "capture/probes.h"
#include "capture/window_search.h"
#include "capture/x11/x11_backend.h"

#include <benchmark/benchmark.h>

#include "private_xvfb.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

// Xlib last: its macros break Qt headers.
#include "capture/x11/x11_connection.h"

namespace {

// Started on first use and shared by the benchmarks, so the start of Xvfb happens once and outside
// the timed loops.
PrivateXvfb& server() {
    static PrivateXvfb xvfb(500, "2560x1440x24");
    return xvfb;
}

// The connection is opened on the first call and reused afterwards. If Xvfb has no display, the
// backend stays empty and each call marks its benchmark as skipped; SkipWithError() does not leave
// the caller, so callers must test x11.screen and return themselves.
glx::capture::X11Backend& backend(benchmark::State& state) {
    PrivateXvfb& server = ::server();
    static glx::capture::X11Backend x11 =
        server.display().empty() ? glx::capture::X11Backend{}
                                 : glx::capture::openX11Backend(QString::fromStdString(server.display()));
    if (!x11.screen) state.SkipWithError("no X server: Xvfb could not start");
    return x11;
}

void BM_CaptureStrip1920x250(benchmark::State& state) {
    auto& x11 = backend(state);
    if (!x11.screen) return;
    // Lives outside the loop, so that the same image is handed to each capture. The strip ends at
    // x 2240 and y 1250, inside the 2560x1440 screen.
    cv::Mat strip;
    for (auto _ : state) {
        x11.screen->captureInto(strip, 320, 1000, 1920, 250);
        benchmark::DoNotOptimize(strip.data);
    }
    // Shows which way the pixels came, since the times of the two are not comparable.
    state.SetLabel(x11.screen->usesSharedMemory() ? "MIT-SHM" : "XGetImage");
}

// The same rectangle as in the strip benchmark above, but with a new image per capture: the
// difference between both is the price of not reusing one.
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
        // Probes the centre of the 2560x1440 screen.
        benchmark::DoNotOptimize(glx::capture::pixelProbe(*x11.screen, 1280, 720, u"0-10", u"0-10", u"0-10"));
    }
}

// Mapped top-level windows with captions and this process's id, as a busy
// desktop has them; kept for the life of the program on their own connection.
class DesktopWindows {
public:
    explicit DesktopWindows(const std::string& display, int count) {
        m_display = XOpenDisplay(display.c_str());
        if (!m_display) return;
        const Atom name = XInternAtom(m_display, "_NET_WM_NAME", False);
        const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
        const Atom pidAtom = XInternAtom(m_display, "_NET_WM_PID", False);
        // A long on purpose: Xlib reads property data of format 32 as an array of long, even where
        // long has 64 bits.
        const long pid = getpid();
        for (int i = 0; i < count; ++i) {
            // The factors scatter the windows without randomness: number 50 lands at x 1850 % 1800
            // = 50 and y 2650 % 1000 = 650. At most they reach x 2099 and y 1199, so they fit on
            // the full screen.
            const Window w = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), (i * 37) % 1800,
                                                 (i * 53) % 1000, 300, 200, 0, 0, 0);
            // The caption searched for belongs to one window in the middle, number 100 of 200,
            // with other captions on both sides of it.
            const std::string caption =
                i == count / 2 ? "Red Dead Redemption 2" : "Окно " + std::to_string(i) + " - документ";
            XChangeProperty(m_display, w, name, utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(caption.data()),
                            static_cast<int>(caption.size()));
            // Sets the older WM_NAME property besides _NET_WM_NAME.
            XStoreName(m_display, w, caption.c_str());
            XChangeProperty(m_display, w, pidAtom, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&pid), 1);
            XMapWindow(m_display, w);
        }
        // Waits until the X server has handled the requests, so that the searches, which use
        // another connection, find the windows in place.
        XSync(m_display, False);
    }
    bool ok() const { return m_display != nullptr; }

private:
    // Stays open on purpose: the X server destroys a client's windows when its connection closes.
    Display* m_display = nullptr;
};

// Drops what a search reports and returns from its sleeps at once, so that the benchmarks time the
// search and not the waiting or the output.
class QuietHost : public glx::capture::WindowSearchHost {
public:
    void log(const QString&) override {}
    void sleepMs(int) override {}
    void setStatusLabel(const glx::capture::StatusLabel&) override {}
};

bool prepareWindows(benchmark::State& state) {
    // Static, because the benchmark functions are called once per repetition and more: each call
    // would otherwise add another 200 windows.
    static DesktopWindows windows(server().display(), 200);
    if (!windows.ok()) state.SkipWithError("cannot create the windows");
    return windows.ok();
}

void BM_TitleSearch200Windows(benchmark::State& state) {
    auto& x11 = backend(state);
    if (!x11.screen || !prepareWindows(state)) return;
    QuietHost host;
    glx::capture::GameWindowGeometry geometry;
    for (auto _ : state) {
        const auto result = glx::capture::titleSearch(*x11.windows, "Red Dead Redemption 2", geometry, host);
        benchmark::DoNotOptimize(result.count);
    }
    // Counts what the backend really lists, so a display with more or fewer windows than intended
    // shows up in the result.
    state.SetLabel(std::to_string(x11.windows->topLevelWindows().size()) + " windows");
}

// Same windows and caption as the title search, with a process name to match as well, so the two
// results can be compared.
void BM_TitleAndProcessSearch200Windows(benchmark::State& state) {
    auto& x11 = backend(state);
    if (!x11.screen || !prepareWindows(state)) return;
    QuietHost host;
    glx::capture::GameWindowGeometry geometry;
    for (auto _ : state) {
        benchmark::DoNotOptimize(glx::capture::titleAndProcessSearch(*x11.windows, {"Red Dead Redemption 2"},
                                                                     {"RDR2.exe"}, geometry, host));
    }
}

// The first strip captured after the screen changed size (RandR mode switch
// between 2560x1440 and 1920x1080): the layout is read again and the capture
// follows it.
void BM_CaptureAfterResize(benchmark::State& state) {
    auto& x11 = backend(state);
    if (!x11.screen) return;
    const std::string xrandr = "DISPLAY=" + server().display() + " xrandr ";
    // The commands are joined by ";", so the status is that of --addmode. --newmode may fail
    // without harm when an earlier repetition has already created the mode.
    const bool modes = std::system((xrandr +
                                    "--newmode 1920x1080 173.00 1920 2048 2248 2576 1080 1083 1088 1120"
                                    " >/dev/null 2>&1; " +
                                    xrandr + "--addmode screen 1920x1080 >/dev/null 2>&1")
                                       .c_str()) == 0;
    if (!modes) {
        state.SkipWithError("xrandr cannot add a mode");
        return;
    }
    cv::Mat strip;
    bool small = false;
    for (auto _ : state) {
        // Keeps the xrandr process and the mode switch out of the measured time; what counts is
        // the capture that follows.
        state.PauseTiming();
        // The first round switches to 1920x1080, the second back to 2560x1440. After an even
        // number of rounds the screen is large again, so the first switch of the next repetition
        // is a real change too.
        small = !small;
        const std::string size = small ? "1920x1080" : "2560x1440";
        if (std::system((xrandr + "--output screen --mode " + size + " --fb " + size).c_str()) != 0) {
            state.SkipWithError("xrandr cannot switch the mode");
            // SkipWithError() does not end the loop by itself.
            break;
        }
        state.ResumeTiming();
        // The strip ends at x 1920 and y 830 + 250 = 1080, so it just fits the small screen and
        // lies inside the large one.
        x11.screen->captureInto(strip, 0, 830, 1920, 250);
        benchmark::DoNotOptimize(strip.data);
    }
    const auto size = x11.screen->screenSize();
    state.SetLabel("ends at " + std::to_string(size.width) + "x" + std::to_string(size.height));
}

} // namespace

BENCHMARK(BM_TitleSearch200Windows)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_TitleAndProcessSearch200Windows)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
// Keep the fixed count even, so that each repetition leaves the screen at 2560x1440, the size on
// which the benchmarks registered below rely.
BENCHMARK(BM_CaptureAfterResize)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(40)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_CaptureStrip1920x250)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_CaptureStripNewImage)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_PixelProbe)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
