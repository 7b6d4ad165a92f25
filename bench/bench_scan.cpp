// The reference profile's cycle ("Red Dead Redemption 2" at 1920x1080:
// capture, preparation, OCR with the kept engine) and the latency from a new
// subtitle on the screen to the start of its speech in the audio output.
#include "capture/still/still_backend.h"
#include "cli/headless_host.h"
#include "frame_generator.h"
#include "recognition/ocr.h"
#include "recognition/rdr2_preparer.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

const QString kGame = QStringLiteral("Red Dead Redemption 2");

const QStringList kLines = {
    QStringLiteral("Нам нужно уехать до рассвета."),
    QStringLiteral("У меня есть план, просто поверь мне."),
    QStringLiteral("Лошади готовы, дорога на север свободна."),
    QStringLiteral("Мы стареем, друг мой, и мир меняется."),
    QStringLiteral("Где ты был всю ночь, скажи на милость?"),
};
const QStringList kSpeakers = {QStringLiteral("Артур"), QStringLiteral("Датч"), QStringLiteral("Сэди"),
                               QStringLiteral("Хозея"), QStringLiteral("Джон")};

cv::Mat frame(int index, std::optional<glx::framegen::Dialogue> dialogue) {
    glx::framegen::FrameRequest r;
    r.game = kGame;
    r.windowSize = QSize(1920, 1080);
    r.frameIndex = index;
    r.dialogue = std::move(dialogue);
    return glx::framegen::toBgr(glx::framegen::renderFrame(r));
}

struct NoHost : glx::recognition::OcrHost {
    void processEvents() override {}
    void showMessage(const QString&) override {}
    void clickStartStop() override {}
};

void BM_Rdr2Cycle(benchmark::State& state) {
    glx::capture::StillScreen screen(
        std::vector<cv::Mat>{frame(1, glx::framegen::Dialogue{kSpeakers[0], kLines[0]})});
    glx::recognition::OcrRecogniser ocr;
    NoHost host;
    for (auto _ : state) {
        cv::Mat image = screen.capture(530, 800, 860, 154);
        glx::recognition::prepareRdr2(image, QStringLiteral("1920x1080"));
        const auto result = ocr.recognise(image, QStringLiteral("RUS"), host);
        benchmark::DoNotOptimize(result.lines);
    }
}
BENCHMARK(BM_Rdr2Cycle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// Twenty lines shown one after another, each after a blank frame, through the
// real scan loop and voice pipeline with the bundled speech server; the time
// from the frame switch to the playback worker starting the line's first
// sentence. Reported as the median over the lines (manual time).
void BM_SubtitleToSpeech(benchmark::State& state) {
    QTemporaryDir wav;
    std::vector<cv::Mat> frames;
    frames.push_back(frame(0, std::nullopt));
    constexpr int kLineCount = 20;
    for (int i = 0; i < kLineCount; ++i)
        frames.push_back(
            frame(i + 1, glx::framegen::Dialogue{kSpeakers[i % 5], kLines[(i * 2 + i / 5) % 5] +
                                                                       QStringLiteral(" %1").arg(i + 1)}));
    glx::capture::StillScreen screen(frames);
    glx::capture::StillWindowLister windows({{kGame, "RDR2.exe", 0, 0, 1920, 1080}});

    using Clock = std::chrono::steady_clock;
    std::vector<double> latenciesMs;
    Clock::time_point shownAt;
    bool waiting = false;
    glx::cli::HostOptions options;
    options.game = kGame;
    options.speech = true;
    options.wavPath = wav.path() + "/";
    options.logLine = [&](const QString& line) {
        if (qEnvironmentVariableIsSet("GLX_BENCH_LOG")) fprintf(stderr, "%s\n", qPrintable(line));
        // The playback worker writes a sentence's text as a plain entry when
        // it starts playing it; blocks, "♫" and "-----" entries are the
        // loop's and the download worker's.
        const bool playing = !line.isEmpty() && !line.startsWith('\r') && !line.startsWith('\n') &&
                             !line.startsWith(QStringLiteral("♫")) &&
                             !line.startsWith(QStringLiteral("-----"));
        if (waiting && playing) {
            latenciesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - shownAt).count());
            waiting = false;
        }
    };
    glx::cli::HeadlessHost host(screen, windows, options);
    QString error;
    if (!host.open(&error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        latenciesMs.clear();
        int shown = 0;
        int cyclesOnFrame = 0;
        screen.setCurrentFrame(0);
        host.setCycleEndHook([&](int) {
            // Next line once the previous one has started playing (or after
            // a generous number of cycles) and the queue is idle.
            if (++cyclesOnFrame < 3 || (waiting && cyclesOnFrame < 60)) return;
            if (shown == kLineCount) {
                host.endRun();
                return;
            }
            waiting = false;
            screen.setCurrentFrame(++shown);
            shownAt = Clock::now();
            waiting = true;
            cyclesOnFrame = 0;
        });
        host.clickStartStop();
        host.waitUntilDrained(std::chrono::seconds(60));
        std::vector<double> sorted = latenciesMs;
        std::sort(sorted.begin(), sorted.end());
        const double median = sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
        state.SetIterationTime(median / 1000.0);
        state.counters["lines_timed"] = static_cast<double>(sorted.size());
        state.counters["median_ms"] = median;
        state.counters["max_ms"] = sorted.empty() ? 0.0 : sorted.back();
    }
}
BENCHMARK(BM_SubtitleToSpeech)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// From queueing a 60-character sentence to the playback worker starting it
// (its first sample goes to the output then), with the bundled speech server
// on 127.0.0.1: download, hand-over to the play list, decoding and the DSP set-up.
void BM_QueueToFirstSample(benchmark::State& state) {
    QTemporaryDir wav;
    glx::capture::StillScreen screen;
    glx::capture::StillWindowLister windows;
    const QString sentence = QStringLiteral("Мы выезжаем на рассвете, так что отдохни и проверь лошадей.");
    bool started = false;
    glx::cli::HostOptions options;
    options.game = kGame;
    options.speech = true;
    options.wavPath = wav.path() + "/";
    options.logLine = [&](const QString& line) {
        if (line == sentence) started = true;
    };
    glx::cli::HeadlessHost host(screen, windows, options);
    QString error;
    if (!host.open(&error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    const auto voice = host.pipeline().catalogue().value(0);
    for (auto _ : state) {
        started = false;
        const auto t0 = std::chrono::steady_clock::now();
        host.pipeline().queueSentence(sentence, voice.Voice, voice.Vendor, voice.soundSettings());
        while (!started)
            host.processEvents();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        state.PauseTiming();
        host.waitUntilDrained(std::chrono::seconds(30));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_QueueToFirstSample)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("GLOSSIVOX_HOME")) qputenv("GLOSSIVOX_HOME", GLX_DIST_DIR);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
