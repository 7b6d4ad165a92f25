/*
 * Turns one request into one reply: token, text, length and voice are checked in that order, and
 * the first failure picks the message, so synthesis runs only for a request that passed them all.
 */
#include "server/speech_service.h"

#include "server/espeak_synth.h"
#include "server/voice_profiles.h"

#include <algorithm>
#include <cctype>

namespace glx::server {

namespace {

SpeechReply message(int status, const char* text) {
    return {status, "text/plain; charset=utf-8", text};
}

bool isBlank(const std::string& s) {
    // As signed char, UTF-8 bytes above 0x7F could be negative and count as blank. An empty string
    // is blank too.
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c <= 0x20; });
}

} // namespace

SpeechService::SpeechService(TokenCheck check) : m_check(std::move(check)) {}

SpeechReply SpeechService::answer(const SpeechParams& p) const {
    if (m_check && !m_check(p.token)) return message(403, kMsgTokenRefused);
    if (!p.hasText || isBlank(p.text)) return message(400, kMsgNoText);
    if (p.text.size() > kMaxTextBytes) return message(400, kMsgTooLong);
    const VoiceProfile* profile = findVoiceProfile(p.voice);
    if (!profile) return message(400, kMsgUnknownVoice);

    Pcm pcm;
    if (!EspeakSynth::instance().synthesize(p.text, *profile, pcm) || pcm.samples.empty())
        return message(500, kMsgSynthFailed);
    return {200, "audio/wav", makeWav(pcm)};
}

} // namespace glx::server
