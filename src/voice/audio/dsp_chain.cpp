/*
 * Renders one loaded sound block by block, pulling data backwards through the stages. render()
 * asks the resampler for frames; when that runs dry it is refilled from SoundTouch, and when
 * SoundTouch is empty too, it is fed the next piece of the source or, after the source, silence.
 * m_expectedOut and m_produced count the frames due and delivered, and they decide where the sound
 * ends. load() must come before render(), because it sets the channel count and clears what the
 * previous sound left in each stage.
 */
#include "voice/audio/dsp_chain.h"

#include <algorithm>
#include <cmath>

namespace glx::voice::audio {

namespace {

constexpr int kFeedFrames = 512;
// Silence fed after the input to push SoundTouch's latency out; its latency
// stays well under this even at half tempo.
constexpr int kMaxFlushChunks = 128;
// SoundTouch throws for rates above this. Its rate only sizes the stretch
// windows (the resampler converts the rate), so faster sources tell it this.
constexpr int kMaxStretchRateHz = 192000;

// Fixed window lengths replace the ones SoundTouch would otherwise derive from the tempo, so they
// stay the same at every slider position.
void configureForSpeech(soundtouch::SoundTouch& st) {
    st.setSetting(SETTING_USE_AA_FILTER, 1);
    st.setSetting(SETTING_SEQUENCE_MS, 40);
    st.setSetting(SETTING_SEEKWINDOW_MS, 15);
    st.setSetting(SETTING_OVERLAP_MS, 8);
}

} // namespace

DspChain::DspChain()
    : m_scratch(static_cast<std::size_t>(kMaxBlockFrames) * kOutputChannels),
      m_silence(static_cast<std::size_t>(kFeedFrames) * kOutputChannels, 0.0f) {
    for (std::size_t i = 0; i < m_bands.size(); ++i)
        m_bands[i].configure(kOutputRateHz, kEqCentresHz[i], kEqBandwidthOct);
    configureForSpeech(m_st);

    // Grow SoundTouch's internal buffers once, at the extremes of the time
    // stretch and for the usual source rates, so playing later only reuses
    // them. Its rate and pitch stay at 1: the resampler does both.
    for (int channels : {1, 2}) {
        m_st.setChannels(static_cast<uint>(channels));
        for (int rate : {8000, 22050, 48000, 96000}) {
            m_st.setSampleRate(static_cast<uint>(rate));
            // These enclose what applyControls() can ask for: tempo -50 with pitch +10 gives 0.5 /
            // 1.78 = 0.28, and tempo +50 with pitch -10 gives 1.5 * 1.78 = 2.67.
            for (double stretch : {0.25, 2.8}) {
                m_st.setTempo(stretch);
                for (int i = 0; i < 32; ++i)
                    m_st.putSamples(m_silence.data(), kFeedFrames);
                while (m_st.receiveSamples(m_scratch.data(), kMaxBlockFrames / 2) > 0) {
                }
            }
        }
        m_st.clear();
    }
}

void DspChain::load(DecodedAudio audio) {
    m_src = std::move(audio);
    const int channels = std::clamp(m_src.channels, 1, 2);
    m_st.clear();
    m_st.setChannels(static_cast<uint>(channels));
    m_st.setSampleRate(static_cast<uint>(m_src.sampleRate > 0 ? std::min(m_src.sampleRate, kMaxStretchRateHz)
                                                              : kOutputRateHz));
    m_rateRatio = m_src.sampleRate > 0 ? static_cast<double>(m_src.sampleRate) / kOutputRateHz : 1.0;
    // applyControls() touches the stages only when a value differs from these two, so they must
    // agree with the tempo and step set here.
    m_tempoPercent = 0;
    m_pitchSemitones = 0;
    m_tempoFactor = 1.0;
    m_st.setTempo(1.0);
    m_res.reset(channels);
    m_res.setStep(m_rateRatio);
    m_volume = -1.0f; // first block takes the control value without a ramp
    for (auto& b : m_bands) {
        b.setGain(0.0);
        b.reset();
    }
    m_inFrame = 0;
    m_expectedOut = 0.0;
    m_produced = 0;
    m_flushChunks = 0;
    // Empty audio counts as ended at once, so render() returns 0 without touching the stages.
    m_inputDone = m_src.empty();
    m_ended = m_src.empty();
}

void DspChain::unload() {
    m_src = DecodedAudio{};
    m_st.clear();
    m_inputDone = true;
    m_ended = true;
}

void DspChain::applyControls(const ChannelControls& c) {
    // Relaxed loads are enough because each setting stands alone; a block that sees a new tempo
    // with an old pitch is corrected by the next one.
    const int tempo = std::clamp(c.tempoPercent.load(std::memory_order_relaxed), -50, 50);
    const int pitch = std::clamp(c.pitchSemitones.load(std::memory_order_relaxed), -10, 10);
    if (tempo != m_tempoPercent || pitch != m_pitchSemitones) {
        m_tempoPercent = tempo;
        m_pitchSemitones = pitch;
        m_tempoFactor = 1.0 + tempo / 100.0;
        // Twelve semitones double the frequency. At pitch +10 the factor is 1.78: the stretch
        // makes the sound 1.78 times longer and the resampler shortens it by the same factor, so
        // the length depends on the tempo alone.
        const double pitchFactor = std::exp2(pitch / 12.0);
        m_st.setTempo(m_tempoFactor / pitchFactor);
        m_res.setStep(m_rateRatio * pitchFactor);
    }
    for (std::size_t i = 0; i < m_bands.size(); ++i)
        m_bands[i].setGain(std::clamp(c.gainDb[i].load(std::memory_order_relaxed), -10, 10));
}

// Filters m_scratch in place, then applies the volume and widens mono to stereo. `frames` must be
// above 0, since the ramp divides by it.
void DspChain::finishBlock(float* out, int frames) {
    const int channels = m_src.channels == 2 ? 2 : 1;
    for (auto& b : m_bands)
        b.process(m_scratch.data(), frames, channels);
    // Volume moves linearly across the block, so a slider step does not click.
    const float target = m_volume;
    const float start = m_rampFrom;
    const float step = (target - start) / static_cast<float>(frames);
    const float* s = m_scratch.data();
    for (int i = 0; i < frames; ++i) {
        // With i + 1 the last frame lands on the target. If render() needs several pieces for one
        // block, the first carries the whole ramp and the rest stay level.
        const float g = start + step * static_cast<float>(i + 1);
        if (channels == 2) {
            out[2 * i] = s[2 * i] * g;
            out[2 * i + 1] = s[2 * i + 1] * g;
        } else {
            out[2 * i] = out[2 * i + 1] = s[i] * g;
        }
    }
    m_rampFrom = target;
}

int DspChain::render(float* out, int frames, const ChannelControls& controls) {
    if (m_ended || frames <= 0) return 0;
    applyControls(controls);
    const float volume = std::clamp(controls.volume.load(std::memory_order_relaxed), 0.0f, 1.0f);
    if (m_volume < 0.0f) m_rampFrom = volume;
    m_volume = volume;

    const int channels = m_src.channels == 2 ? 2 : 1;
    const long long totalIn = m_src.frames();
    int written = 0;
    while (written < frames) {
        // Frames due for the input fed so far. The end is tested only after all input is in, as
        // until then the total still grows.
        const long long target = std::llround(m_expectedOut);
        if (m_inputDone && m_produced >= target) {
            m_ended = true;
            break;
        }
        long long want = std::min(frames - written, kMaxBlockFrames);
        // Cuts the last piece at the exact length, so the flushing silence is not played as part
        // of the sound.
        if (m_inputDone) want = std::min(want, target - m_produced);
        const int got = m_res.process(m_scratch.data(), static_cast<int>(want));
        if (got > 0) {
            m_produced += got;
            finishBlock(out + static_cast<std::ptrdiff_t>(written) * kOutputChannels, got);
            written += got;
            continue;
        }
        // The resampler wants input: first what SoundTouch has ready.
        if (m_st.numSamples() > 0) {
            float* tail = m_res.tail();
            const int room = std::min(m_res.space(), kFeedFrames * 4);
            m_res.commit(static_cast<int>(m_st.receiveSamples(tail, static_cast<uint>(room))));
            continue;
        }
        if (!m_inputDone) {
            const int chunk = static_cast<int>(std::min<long long>(kFeedFrames, totalIn - m_inFrame));
            // Counted per chunk, so a tempo change affects only what is fed later. One second at
            // 48000 Hz adds up to 44100 frames at normal tempo and 29400 at +50.
            m_expectedOut += chunk / (m_rateRatio * m_tempoFactor);
            m_st.putSamples(m_src.samples.data() + m_inFrame * channels, static_cast<uint>(chunk));
            m_inFrame += chunk;
            m_inputDone = m_inFrame >= totalIn;
        } else if (m_flushChunks++ < kMaxFlushChunks) {
            m_st.putSamples(m_silence.data(), kFeedFrames);
        } else {
            m_ended = true;
            break;
        }
    }
    return written;
}

} // namespace glx::voice::audio
