#pragma once

#include "core/speech_settings.h"

#include <QString>

#include <optional>

namespace glx::voice {

// Who synthesises the sentences.
enum class SpeechBackendKind {
    Classic,          // GET "yandex_speech_3.php?…": the bundled server and any server speaking it
    OpenAiCompatible, // POST {base}/audio/speech with a JSON body
    Cloud,            // the catalogue vendor's REST synthesis: POST {base}/speech/v1/tts:synthesize
};

// Names of the backends in the "SpeechServer" setting and in the voice table.
inline const QString kBundledName = QStringLiteral("bundled");
inline const QString kOpenAiCompatibleName = QStringLiteral("openai-compatible");
inline const QString kCloudName = QStringLiteral("yandex-cloud");
inline const QString kCloudDefaultUrl = QStringLiteral("https://tts.api.cloud.yandex.net");
// Model asked of an OpenAI-compatible server when the voice table names none.
inline const QString kDefaultOpenAiModel = QStringLiteral("tts-1");
// Sample rate asked of the cloud for "lpcm" answers (raw 16-bit mono PCM).
inline constexpr int kCloudPcmRateHz = 48000;

// The "SpeechServer" setting, parsed:
//   "" or "bundled"                     the bundled server
//   "http://host:port/path/"            a server speaking the bundled server's request
//   "openai-compatible:http://host/v1"  an OpenAI-compatible speech endpoint
//   "yandex-cloud" or "yandex-cloud:https://host"  the cloud synthesis API
struct SpeechServerSetting {
    SpeechBackendKind kind = SpeechBackendKind::Classic;
    QString baseUrl; // Classic: ends in "/"; the others: without a trailing "/"
};

// False with `error` (Russian, naming the value) for a setting that is none
// of the forms above.
std::optional<SpeechServerSetting> parseSpeechServer(const QString& setting, QString* error = nullptr);
// The setting text of a parsed value (the bundled server gives "").
QString speechServerText(const SpeechServerSetting& server);
// "openai-compatible", "yandex-cloud"; empty for Classic, which takes the
// catalogue's voice ids as they are.
QString backendName(SpeechBackendKind kind);

// Everything a backend needs besides the sentence. A value type: the UI
// thread hands copies to the worker.
struct SpeechBackendConfig {
    SpeechServerSetting server;
    core::SpeechSettings settings;
};

} // namespace glx::voice
