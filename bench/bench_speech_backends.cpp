// Queueing a sentence to its first sample in the audio output, through the
// bundled server's request and through an OpenAI-compatible endpoint, in one
// run. The bundled side is the speech server's own code on a loopback port
// (espeak-ng synthesises each sentence); the OpenAI-compatible stand-in
// answers at once with the audio the bundled server made for the same
// sentence, so both paths decode and play the same bytes and differ only in
// the request and its answer.
//
// The headless host starts the bundled server on its fixed port as the
// fallback of the OpenAI-compatible run: run this under
// `flock /tmp/glx-port47511.lock` beside the tests.
#include "capture/still/still_backend.h"
#include "cli/headless_host.h"
#include "server/speech_server.h"
#include "voice/download_voice.h"
#include "voice/speech_request.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <thread>

namespace {

using namespace glx;

const QString kGame = QStringLiteral("Red Dead Redemption 2");
const QString kSentence = QStringLiteral("Мы выезжаем на рассвете, так что отдохни и проверь лошадей.");

// An OpenAI-compatible speech endpoint that answers every request with the
// same bytes, at once.
class InstantOpenAiServer {
public:
    explicit InstantOpenAiServer(std::string audio) : m_audio(std::move(audio)) {
        m_http.Post("/v1/audio/speech", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(m_audio, "audio/wav");
        });
        m_port = m_http.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_http.listen_after_bind(); });
        while (!m_http.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~InstantOpenAiServer() {
        m_http.stop();
        m_thread.join();
    }
    QString setting() const { return QStringLiteral("openai-compatible:http://127.0.0.1:%1/v1").arg(m_port); }

private:
    std::string m_audio;
    httplib::Server m_http;
    int m_port = 0;
    std::thread m_thread;
};

struct Servers {
    Servers() {
        bundled.start("127.0.0.1", 0);
        bundledSetting = QStringLiteral("http://127.0.0.1:%1/server/").arg(bundled.port());
        const voice::SpeechRequest r{kSentence, "ru-RU", "Yandex", "zahar", "none", "", "0"};
        const QByteArray audio =
            voice::DownLoadVoice::fetch(voice::buildSpeechUrl(bundledSetting, r), std::chrono::seconds(30));
        openAi = std::make_unique<InstantOpenAiServer>(audio.toStdString());
    }
    server::SpeechServer bundled;
    QString bundledSetting;
    std::unique_ptr<InstantOpenAiServer> openAi;
};

Servers& servers() {
    static Servers s;
    return s;
}

// Argument 0: the bundled server's request; 1: the OpenAI-compatible endpoint.
void BM_QueueToFirstSample(benchmark::State& state) {
    const bool openAi = state.range(0) == 1;
    state.SetLabel(openAi ? "openai-compatible stand-in" : "bundled server");
    QTemporaryDir wav;
    capture::StillScreen screen;
    capture::StillWindowLister windows;
    bool started = false;
    cli::HostOptions options;
    options.game = kGame;
    options.speech = true;
    options.wavPath = wav.path() + "/";
    options.speechServer = openAi ? servers().openAi->setting() : servers().bundledSetting;
    bool fellBack = false;
    options.logLine = [&](const QString& line) {
        if (line == kSentence) started = true;
        if (line.contains(voice::kFallbackNotice)) fellBack = true;
    };
    cli::HeadlessHost host(screen, windows, options);
    QString error;
    if (!host.open(&error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    const auto voice = host.pipeline().catalogue().value(0);
    std::vector<double> ms;
    for (auto _ : state) {
        started = false;
        const auto t0 = std::chrono::steady_clock::now();
        host.pipeline().queueSentence(kSentence, voice.Voice, voice.Vendor, voice.soundSettings());
        while (!started)
            host.processEvents();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(seconds);
        ms.push_back(seconds * 1000.0);
        state.PauseTiming();
        host.waitUntilDrained(std::chrono::seconds(30));
        state.ResumeTiming();
    }
    if (fellBack) state.SkipWithError("the OpenAI-compatible stand-in was not used");
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms.empty() ? 0.0 : ms[ms.size() / 2];
}
BENCHMARK(BM_QueueToFirstSample)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);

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
