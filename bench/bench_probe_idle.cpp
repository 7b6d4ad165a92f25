// CPU of the scan loop of a probe-gated game while no dialogue box is on the
// screen: a stand-in game window on a private Xvfb shows a scene without a
// box, and the real loop (window search, presence probes or scale
// detection, message pump, 10 ms wait) polls it for a few seconds over the
// X11 backend. Reports the share of one core the loop's process used, the
// X server's share, and the cycles per second.
#include "capture/x11/x11_backend.h"
#include "cli/game_windows.h"
#include "cli/headless_host.h"
#include "frame_generator.h"
#include "probe_game_styles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "private_xvfb.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

namespace {

PrivateXvfb& server() {
    static PrivateXvfb xvfb(700, "1920x1080x24");
    return xvfb;
}

double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// User and system time of another process, from /proc.
double otherCpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return 0.0;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The program data (settings, games table, dictionaries) in a folder of its own.
bool copyTree(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + file.mid(from.size());
        QDir().mkpath(QFileInfo(target).path());
        if (!QFile::copy(file, target)) return false;
    }
    return true;
}

void BM_ProbeGatedIdle(benchmark::State& state, const QString& game) {
    PrivateXvfb& xvfb = server();
    if (xvfb.display().empty()) {
        state.SkipWithError("no X server: Xvfb could not start");
        return;
    }
    QTemporaryDir home;
    if (!copyTree(QStringLiteral(GLX_SOURCE_DIR "/data"), home.path())) {
        state.SkipWithError("cannot copy the program data");
        return;
    }
    qputenv("GLOSSIVOX_HOME", home.path().toUtf8());

    // The game's window shows its scene without a dialogue box.
    glx::framegen::FrameRequest request;
    request.game = game;
    request.windowSize = QSize(1920, 1080);
    const QString png = home.filePath("scene.png");
    glx::framegen::renderProbeGameFrame(request, QString()).save(png);
    QProcess window;
    window.setProgram(QStringLiteral(GLX_DIST_DIR "/../tools-bin/fake-game-window"));
    window.setArguments(
        {"--title", glx::cli::gameWindowIdentity(game).caption, "--size", "1920x1080", "--fps", "1", png});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromStdString(xvfb.display()));
    window.setProcessEnvironment(env);
    window.start();
    if (!window.waitForReadyRead(10000)) {
        state.SkipWithError("the stand-in game window did not start");
        return;
    }

    glx::capture::X11Backend x11 = glx::capture::openX11Backend(QString::fromStdString(xvfb.display()));
    if (!x11.screen) {
        state.SkipWithError("cannot open the display");
        return;
    }
    glx::cli::HostOptions options;
    options.game = game;
    glx::cli::HeadlessHost host(*x11.screen, *x11.windows, options);
    QString error;
    if (!host.open(&error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    const auto runFor = std::chrono::milliseconds(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpu0 = processCpuSeconds();
        const double xcpu0 = otherCpuSeconds(xvfb.pid());
        const int cycles0 = host.cyclesRun();
        host.setCycleEndHook([&](int) {
            if (std::chrono::steady_clock::now() - start >= runFor) host.endRun();
        });
        host.clickStartStop();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(wall);
        state.counters["cpu_pct_of_core"] = 100.0 * (processCpuSeconds() - cpu0) / wall;
        state.counters["xserver_cpu_pct"] = 100.0 * (otherCpuSeconds(xvfb.pid()) - xcpu0) / wall;
        state.counters["cycles_per_s"] = (host.cyclesRun() - cycles0) / wall;
        state.counters["voiced"] = static_cast<double>(host.voicedLines().size());
        // 1 when the window search found the stand-in game window (the probes looked at it).
        state.counters["window_found"] = host.state().geometry.W == 1920 ? 1 : 0;
    }
    window.kill();
    window.waitForFinished();
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    for (const char* game : {"Divinity - Original Sin", "Divinity - Original Sin 2", "Pathfinder - Kingmaker",
                             "Neverwinter Nights Enhanced Edition"}) {
        const QString title = QString::fromUtf8(game);
        benchmark::RegisterBenchmark(("BM_ProbeGatedIdle/" + std::string(game)).c_str(),
                                     [title](benchmark::State& state) { BM_ProbeGatedIdle(state, title); })
            ->Arg(3000)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
