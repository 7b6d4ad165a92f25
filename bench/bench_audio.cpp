// The playback chain (tempo + pitch + three peaking bands + volume) against
// real time on one core. "x_realtime" is seconds of output audio rendered per
// second of CPU time; the goal is at least 50.
#include "voice/audio/dsp_chain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using glx::voice::audio::ChannelControls;
using glx::voice::audio::DecodedAudio;
using glx::voice::audio::DspChain;

// Ten seconds of a voice-like signal: a gliding fundamental with harmonics.
DecodedAudio voiceLike(int rateHz, int channels) {
    DecodedAudio a;
    a.sampleRate = rateHz;
    a.channels = channels;
    const int frames = rateHz * 10;
    a.samples.resize(static_cast<std::size_t>(frames) * channels);
    double phase = 0.0;
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / rateHz;
        const double f0 = 140.0 + 30.0 * std::sin(2.0 * std::numbers::pi * 0.7 * t);
        phase += 2.0 * std::numbers::pi * f0 / rateHz;
        double v = 0.0;
        for (int h = 1; h <= 8; ++h)
            v += std::sin(h * phase) / h;
        for (int c = 0; c < channels; ++c)
            a.samples[static_cast<std::size_t>(i) * channels + c] = float(0.2 * v);
    }
    return a;
}

void renderAll(benchmark::State& state, int rateHz, int channels, int tempo, int pitch, bool eq) {
    const DecodedAudio source = voiceLike(rateHz, channels);
    DspChain chain;
    ChannelControls controls;
    controls.volume = 0.8f;
    controls.tempoPercent = tempo;
    controls.pitchSemitones = pitch;
    if (eq) {
        controls.gainDb[0] = 5;
        controls.gainDb[1] = -3;
        controls.gainDb[2] = 4;
    }
    std::vector<float> out(static_cast<std::size_t>(DspChain::kMaxBlockFrames) * 2);
    long long frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        chain.load(source);
        state.ResumeTiming();
        int n = 0;
        while ((n = chain.render(out.data(), DspChain::kMaxBlockFrames, controls)) > 0)
            frames += n;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["x_realtime"] =
        benchmark::Counter(double(frames) / glx::voice::audio::kOutputRateHz, benchmark::Counter::kIsRate);
}

// Typical server answer: mono 22050 Hz, tempo +20 %, pitch +3, all bands set.
void BM_Chain_Mono22k_Tempo_Pitch_Eq(benchmark::State& s) {
    renderAll(s, 22050, 1, 20, 3, true);
}
// Slowest tempo, pitch down: the most output per input.
void BM_Chain_Mono22k_HalfTempo_PitchDown_Eq(benchmark::State& s) {
    renderAll(s, 22050, 1, -50, -10, true);
}
void BM_Chain_Stereo44k_Tempo_Pitch_Eq(benchmark::State& s) {
    renderAll(s, 44100, 2, 20, 3, true);
}
void BM_Chain_Mono22k_Neutral(benchmark::State& s) {
    renderAll(s, 22050, 1, 0, 0, false);
}

BENCHMARK(BM_Chain_Mono22k_Tempo_Pitch_Eq)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chain_Mono22k_HalfTempo_PitchDown_Eq)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chain_Stereo44k_Tempo_Pitch_Eq)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chain_Mono22k_Neutral)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
