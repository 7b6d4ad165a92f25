#pragma once

#include "voice/audio/decoder.h"
#include "voice/audio/peaking_eq.h"
#include "voice/audio/resampler.h"

#include <soundtouch/SoundTouch.h>

#include <array>
#include <atomic>
#include <vector>

namespace glx::voice::audio {

inline constexpr int kOutputRateHz = 44100;
inline constexpr int kOutputChannels = 2;
inline constexpr std::array<double, 3> kEqCentresHz{125.0, 1000.0, 8000.0};
inline constexpr double kEqBandwidthOct = 2.5;

// The settings of the sound that plays. Written on the UI thread (play
// memory, apply slider change), read by the render path at the start of each
// block, so a moved slider acts on the rest of the sound at once.
struct ChannelControls {
    std::atomic<float> volume{1.0f};          // linear, 0 .. 1
    std::atomic<int> tempoPercent{0};         // -50 .. 50
    std::atomic<int> pitchSemitones{0};       // -10 .. 10
    std::array<std::atomic<int>, 3> gainDb{}; // bands 125 Hz, 1 kHz, 8 kHz; -10 .. 10
};

// Decoded audio -> time stretch (SoundTouch) -> resampling to 44100 Hz with
// the pitch shift -> three peaking bands -> volume -> interleaved stereo
// floats. The pitch factor P stretches the time by T/P and resamples by P,
// so the tempo T and the pitch change independently.
//
// Threads: load() and unload() run on the UI thread while no sink pulls;
// render() runs on the sink's thread. render() allocates nothing and takes
// no lock: buffers are sized in the constructor and SoundTouch's own
// buffers are grown once there and kept (clear() keeps their capacity).
class DspChain {
public:
    static constexpr int kMaxBlockFrames = 1024;

    DspChain();

    // Takes the audio to play and resets tempo/pitch and filter state. The
    // controls' current values apply from the first block.
    void load(DecodedAudio audio);
    void unload();
    bool loaded() const { return !m_src.empty(); }

    // Writes up to `frames` stereo frames to `out`; returns how many. Fewer
    // than asked (down to 0) only once the whole sound has been rendered.
    int render(float* out, int frames, const ChannelControls& controls);
    bool ended() const { return m_ended; }

private:
    void applyControls(const ChannelControls& controls);
    void finishBlock(float* out, int frames);

    soundtouch::SoundTouch m_st;
    Resampler m_res;
    DecodedAudio m_src;
    long long m_inFrame = 0;
    bool m_inputDone = true;
    bool m_ended = true;
    double m_expectedOut = 0.0; // frames the input amounts to at the tempo it was fed with
    long long m_produced = 0;
    int m_flushChunks = 0;
    double m_rateRatio = 1.0; // source rate / output rate
    double m_tempoFactor = 1.0;

    int m_tempoPercent = 0;
    int m_pitchSemitones = 0;
    float m_volume = 1.0f;   // this block's volume
    float m_rampFrom = 1.0f; // the previous block's volume
    std::array<PeakingBand, 3> m_bands;

    std::vector<float> m_scratch; // kMaxBlockFrames * 2
    std::vector<float> m_silence; // feed chunk of zeros for the tail
};

} // namespace glx::voice::audio
