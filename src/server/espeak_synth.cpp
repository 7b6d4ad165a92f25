#include "server/espeak_synth.h"

#include <espeak-ng/speak_lib.h>

#include <cstring>

namespace glx::server {

namespace {

int onSamples(short* wav, int count, espeak_EVENT* events) {
    if (wav && count > 0 && events) {
        auto* out = static_cast<std::vector<std::int16_t>*>(events->user_data);
        if (out) out->insert(out->end(), wav, wav + count);
    }
    return 0;
}

void putLe(std::string& s, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

} // namespace

EspeakSynth& EspeakSynth::instance() {
    static EspeakSynth synth;
    return synth;
}

bool EspeakSynth::initLocked() {
    if (!m_tried) {
        m_tried = true;
        const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
        if (rate > 0) {
            m_sampleRate = rate;
            espeak_SetSynthCallback(&onSamples);
        }
    }
    return m_sampleRate > 0;
}

bool EspeakSynth::available() {
    std::lock_guard lk(m_mutex);
    return initLocked();
}

bool EspeakSynth::synthesize(const std::string& text, const VoiceProfile& profile, Pcm& out) {
    std::lock_guard lk(m_mutex);
    if (!initLocked()) return false;
    const std::string voiceName(profile.espeak);
    if (espeak_SetVoiceByName(voiceName.c_str()) != EE_OK) return false;
    espeak_SetParameter(espeakRATE, profile.rateWpm, 0);
    espeak_SetParameter(espeakPITCH, profile.pitch, 0);
    espeak_SetParameter(espeakRANGE, profile.range, 0);
    espeak_SetParameter(espeakVOLUME, 100, 0);
    out.samples.clear();
    out.sampleRate = m_sampleRate;
    const espeak_ERROR rc = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                                         espeakCHARS_UTF8, nullptr, &out.samples);
    if (rc != EE_OK) return false;
    espeak_Synchronize();
    return true;
}

std::string makeWav(const Pcm& pcm) {
    const auto dataBytes = static_cast<std::uint32_t>(pcm.samples.size() * sizeof(std::int16_t));
    const auto rate = static_cast<std::uint32_t>(pcm.sampleRate);
    std::string s;
    s.reserve(44 + dataBytes);
    s += "RIFF";
    putLe(s, 36 + dataBytes, 4);
    s += "WAVEfmt ";
    putLe(s, 16, 4);
    putLe(s, 1, 2); // PCM
    putLe(s, 1, 2); // mono
    putLe(s, rate, 4);
    putLe(s, rate * 2, 4);
    putLe(s, 2, 2);
    putLe(s, 16, 2);
    s += "data";
    putLe(s, dataBytes, 4);
    const std::size_t at = s.size();
    s.resize(at + dataBytes);
    if (dataBytes) std::memcpy(s.data() + at, pcm.samples.data(), dataBytes); // little-endian host
    return s;
}

} // namespace glx::server
