#pragma once

#include "server/voice_profiles.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace glx::server {

struct Pcm {
    std::vector<std::int16_t> samples; // mono
    int sampleRate = 0;
};

// espeak-ng's library keeps one global engine that is not thread-safe: this
// process-wide object initialises it once and runs one synthesis at a time
// under its mutex, while the HTTP server serves requests concurrently.
class EspeakSynth {
public:
    static EspeakSynth& instance();

    // Synthesises UTF-8 `text` with `profile`. False when the engine could
    // not be initialised or the voice not set.
    bool synthesize(const std::string& text, const VoiceProfile& profile, Pcm& out);
    bool available();

private:
    EspeakSynth() = default;
    bool initLocked();

    std::mutex m_mutex;
    bool m_tried = false;
    int m_sampleRate = 0;
};

// A RIFF/WAVE file of 16-bit mono PCM.
std::string makeWav(const Pcm& pcm);

// The text as the synthesiser gets it: letters of the scripts the voices
// speak (Latin, Cyrillic), digits, punctuation and blanks; every other
// character, and every byte that is not UTF-8, becomes a blank. (espeak-ng
// reads freed memory on some mixes of other scripts, e.g. an Armenian letter
// before a Cyrillic one; request text must never reach it unfiltered.)
std::string speakableText(const std::string& utf8);

} // namespace glx::server
