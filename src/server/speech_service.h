#pragma once

#include <functional>
#include <string>

namespace glx::server {

// The values of one speech request, as they arrived (already URL-decoded).
struct SpeechParams {
    std::string text;
    std::string lang;
    std::string vendor; // the "vender=" parameter
    std::string voice;
    std::string game;
    std::string token;
    std::string idGame;
    bool hasText = false;
};

struct SpeechReply {
    int status = 200;
    std::string contentType;
    std::string body; // WAV audio, or a short UTF-8 message (< 2000 bytes)
};

// Longest sentence the server synthesises; longer texts get a message.
inline constexpr std::size_t kMaxTextBytes = 4000;

// Answers speech requests: a WAV of the sentence in the requested voice, or
// a short UTF-8 message for a missing text, an unknown voice, a refused
// token or a failed synthesis. Thread-safe; synthesis itself is serialised.
class SpeechService {
public:
    using TokenCheck = std::function<bool(const std::string& token)>;

    // Without a check every token is accepted.
    explicit SpeechService(TokenCheck check = {});
    SpeechReply answer(const SpeechParams& params) const;

private:
    TokenCheck m_check;
};

// The messages (UTF-8), each well under 2000 bytes.
inline constexpr const char* kMsgNoText = "Ошибка: не задан текст для озвучки";
inline constexpr const char* kMsgUnknownVoice = "Ошибка: неизвестный голос";
inline constexpr const char* kMsgTokenRefused = "Ошибка: токен не принят, войдите в аккаунт заново";
inline constexpr const char* kMsgTooLong = "Ошибка: слишком длинный текст";
inline constexpr const char* kMsgSynthFailed = "Ошибка: не удалось синтезировать речь";

} // namespace glx::server
