// Voice pipeline timings on this machine: the bundled server's answer for
// one sentence, and the path from queueing a sentence to its slot waiting
// in the play list (the part before the audio engine).
#include "core/log_sink.h"
#include "core/ui_dispatcher.h"
#include "server/espeak_synth.h"
#include "server/speech_server.h"
#include "voice/download_voice.h"
#include "voice/speech_request.h"
#include "voice/voice_pipeline.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <thread>

namespace {

using namespace glx;

// 60 characters.
const QString kSentence = QStringLiteral("Стой, путник! Назови своё имя и скажи, куда ты идёшь сейчас.");

// Discards every message, so writing a log adds nothing to the measured times.
struct NullLog : core::LogSink {
    void append(const QString&) override {}
};

void BM_EspeakSynthesis60(benchmark::State& state) {
    const std::string text = kSentence.toStdString();
    const auto* voice = server::findVoiceProfile("ermil");
    server::Pcm pcm;
    server::EspeakSynth::instance().synthesize(text, *voice, pcm); // first voice load
    for (auto _ : state) {
        server::EspeakSynth::instance().synthesize(text, *voice, pcm);
        benchmark::DoNotOptimize(pcm.samples.data());
    }
    // Length in seconds of the last synthesised sentence: 48000 samples at a rate of 24000 would
    // give 2. Set against the time per iteration, it tells how much faster than playback the
    // synthesis is.
    state.counters["audio_s"] = static_cast<double>(pcm.samples.size()) / pcm.sampleRate;
}
BENCHMARK(BM_EspeakSynthesis60)->Unit(benchmark::kMillisecond);

void BM_ServerRoundTrip60(benchmark::State& state) {
    server::SpeechServer srv;
    // Port 0 lets the system pick a free port, which srv.port() then reports for the URL.
    if (!srv.start("127.0.0.1", 0)) {
        state.SkipWithError("cannot bind");
        return;
    }
    const QString base = QStringLiteral("http://127.0.0.1:%1/server/").arg(srv.port());
    const voice::SpeechRequest r{kSentence, "ru-RU", "Yandex", "ermil", "Fallout 4", "token", "12"};
    const QByteArray url = voice::buildSpeechUrl(base, r);
    std::int64_t bytes = 0;
    // An untimed first request, so that one-time costs such as loading the voice stay out of the
    // loop.
    voice::DownLoadVoice::fetch(url, std::chrono::seconds(30));
    for (auto _ : state) {
        const QByteArray body = voice::DownLoadVoice::fetch(url, std::chrono::seconds(30));
        if (body.size() < voice::kMinAudioBytes) state.SkipWithError("no audio");
        bytes += body.size();
    }
    state.SetBytesProcessed(bytes);
}
// Wall time is what counts here, as the server does its share outside the benchmark thread and
// that thread's CPU time would miss it.
BENCHMARK(BM_ServerRoundTrip60)->Unit(benchmark::kMillisecond)->UseRealTime();

// Queue sentence → worker wakes → GET → hand-over on the UI thread → play list.
void BM_QueueToPlayList60(benchmark::State& state) {
    server::SpeechServer srv;
    if (!srv.start("127.0.0.1", 0)) {
        state.SkipWithError("cannot bind");
        return;
    }
    NullLog log;
    core::UiDispatcher dispatcher;
    voice::VoicePipeline pipeline(&log);
    pipeline.request().setBaseUrl(QStringLiteral("http://127.0.0.1:%1/server/").arg(srv.port()));
    pipeline.request().setGameTitle(QStringLiteral("Fallout 4"));
    // Declared after the pipeline, dispatcher and log that it is given, so it is destroyed before
    // them.
    voice::DownLoadVoice worker(pipeline.playSlots(), pipeline.request(), dispatcher, log);
    worker.start();
    for (auto _ : state) {
        const int n = pipeline.queueSentence(kSentence, "ermil", "Yandex", {});
        std::optional<int> played;
        // The hand-over runs on this thread, so events have to be processed while waiting; a plain
        // blocking wait would never see the slot arrive. The loop has no time limit of its own.
        while (!(played = pipeline.playSlots().playList().takeFirst())) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            std::this_thread::yield();
        }
        // Only one sentence is in flight at a time, so the number taken from the play list must be
        // the one just queued.
        if (*played != n || pipeline.playSlots().status(n) != voice::kStatusDownloaded)
            state.SkipWithError("slot not downloaded");
        // Gives the slot back in each round, so the rounds do not pile up occupied slots.
        pipeline.playSlots().release(n);
    }
    dispatcher.shutDown();
    worker.stop();
}
BENCHMARK(BM_QueueToPlayList60)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// Own main instead of BENCHMARK_MAIN, because the queue benchmark processes Qt events and needs a
// QCoreApplication that outlives it.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
