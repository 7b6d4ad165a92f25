/*
 * Turns text into 16-bit mono samples with espeak-ng and wraps samples as WAV bytes. synthesize
 * takes the mutex, starts the engine if needed, sets the voice, filters the text through
 * speakableText and lets onSamples append to the caller's Pcm. The engine's voice settings are
 * global, so they are set and used under one lock. makeWav and speakableText touch no shared state
 * and need no lock.
 */
#include "server/espeak_synth.h"

#include <espeak-ng/speak_lib.h>

#include <cstring>

namespace glx::server {

namespace {

// Each event carries the user_data given to espeak_Synth, here the caller's sample vector. The
// engine ends with a null wav, which adds nothing; returning 0 tells it to go on.
int onSamples(short* wav, int count, espeak_EVENT* events) {
    if (wav && count > 0 && events) {
        auto* out = static_cast<std::vector<std::int16_t>*>(events->user_data);
        if (out) out->insert(out->end(), wav, wav + count);
    }
    return 0;
}

// Least significant byte first, as WAV wants it: 236 in 4 bytes gives EC 00 00 00.
void putLe(std::string& s, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool speakable(char32_t c) {
    if (c == '\t' || c == '\n' || c == '\r') return true;
    if (c >= 0x20 && c <= 0x7E) return true;     // Basic Latin
    if (c >= 0xA0 && c <= 0x24F) return true;    // Latin-1 Supplement, Latin Extended-A/B
    if (c >= 0x400 && c <= 0x52F) return true;   // Cyrillic and its supplement
    if (c >= 0x2010 && c <= 0x205E) return true; // general punctuation (dashes, quotes, ellipsis)
    if (c == 0x2116) return true;                // numero sign
    return false;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        // Three bytes are enough, since speakable lets nothing above U+2116 through.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

} // namespace

std::string speakableText(const std::string& in) {
    std::string out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        const auto b = static_cast<unsigned char>(in[i]);
        int len = 0;
        char32_t c = 0;
        // The lead byte gives the length and the top bits: D0 9F starts with 0x10, and its second
        // byte makes (0x10 << 6) | 0x1F = U+041F. A stray continuation byte leaves len at 0 and is
        // refused below.
        if (b < 0x80)
            len = 1, c = b;
        else if ((b & 0xE0) == 0xC0)
            len = 2, c = b & 0x1F;
        else if ((b & 0xF0) == 0xE0)
            len = 3, c = b & 0x0F;
        else if ((b & 0xF8) == 0xF0)
            len = 4, c = b & 0x07;
        bool ok = len > 0 && i + static_cast<std::size_t>(len) <= in.size();
        for (int k = 1; ok && k < len; ++k) {
            const auto cont = static_cast<unsigned char>(in[i + static_cast<std::size_t>(k)]);
            if ((cont & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (cont & 0x3F);
        }
        // Overlong forms and surrogates are not UTF-8 either.
        if (ok && ((len == 2 && c < 0x80) || (len == 3 && c < 0x800) || (len == 4 && c < 0x10000) ||
                   (c >= 0xD800 && c <= 0xDFFF)))
            ok = false;
        if (!ok) {
            out.push_back(' ');
            // Only one byte is skipped, so a good character after a broken one survives: C3 28
            // gives a blank, then "(".
            ++i;
            continue;
        }
        if (speakable(c))
            appendUtf8(out, c);
        else
            out.push_back(' ');
        i += static_cast<std::size_t>(len);
    }
    return out;
}

EspeakSynth& EspeakSynth::instance() {
    static EspeakSynth synth;
    return synth;
}

// The caller must hold m_mutex. m_tried is set before the attempt, so a failed start is remembered
// and not repeated.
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
    // Set for each request, because the engine would otherwise keep the previous profile's values.
    espeak_SetParameter(espeakRATE, profile.rateWpm, 0);
    espeak_SetParameter(espeakPITCH, profile.pitch, 0);
    espeak_SetParameter(espeakRANGE, profile.range, 0);
    espeak_SetParameter(espeakVOLUME, 100, 0);
    // From here on the caller's old samples are gone, even if the synthesis then fails.
    out.samples.clear();
    out.sampleRate = m_sampleRate;
    const std::string speakable = speakableText(text);
    // The size counts the terminating zero, hence the + 1.
    const espeak_ERROR rc = espeak_Synth(speakable.c_str(), speakable.size() + 1, 0, POS_CHARACTER, 0,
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
    // This size leaves out the first 8 bytes of the file: 100 samples make 200 data bytes, a field
    // of 236 and a file of 244.
    putLe(s, 36 + dataBytes, 4);
    s += "WAVEfmt ";
    putLe(s, 16, 4);
    putLe(s, 1, 2); // PCM
    putLe(s, 1, 2); // mono
    putLe(s, rate, 4);
    // Bytes per second, then bytes per sample, then bits per sample; a rate of 22050 gives 44100,
    // 2 and 16.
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
