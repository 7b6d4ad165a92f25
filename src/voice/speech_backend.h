#pragma once

#include "voice/http_fetch.h"
#include "voice/speech_request.h"
#include "voice/speech_server_setting.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

namespace glx::core {
class IniFile;
class LogSink;
} // namespace glx::core

namespace glx::voice {

// What one answer came to.
struct SpeechAnswer {
    QByteArray audio;     // decodable audio; empty on failure
    QString reason;       // why there is none, in words for the log
    bool refused = false; // the server answered and turned the request down (key, folder, voice)
};

// One speech backend: builds the HTTP request for a sentence and reads the
// answer. Stateless and cheap; built per request from a config copy, used
// on the worker's thread.
class SpeechBackend {
public:
    virtual ~SpeechBackend() = default;
    virtual SpeechBackendKind kind() const = 0;
    // The backend and its address for messages: "OpenAI-совместимый сервер http://…".
    virtual QString title() const = 0;
    virtual HttpRequest request(const SpeechRequest& sentence) const = 0;
    // The audio of an answer, checked by decoding its header here (on the
    // calling worker thread), or the reason there is none.
    virtual SpeechAnswer readAnswer(const FetchResult& result, const HttpRequest& request,
                                    const DownloadOptions& options) const = 0;
    // Values no log line may show: keys, folder id, token.
    virtual QStringList secrets() const { return {}; }
};

std::unique_ptr<SpeechBackend> makeSpeechBackend(const SpeechBackendConfig& config);

// The backend of a "SpeechServer" setting with the speech section of the
// settings file; nothing (and `error`) for a setting that is not understood.
std::optional<SpeechBackendConfig>
speechBackendConfig(const QString& setting, const core::SpeechSettings& settings, QString* error = nullptr);
// The setting the bundled server is started for: a setting naming the
// bundled request as it is, "" (the bundled server) for the other backends,
// whose failed lines it voices.
QString bundledServerSetting(const QString& setting);

// Bodies of the bundled server's request shorter than this are its failure
// messages.
inline constexpr qsizetype kMinAudioBytes = 2000;

// Texts of the log lines.
inline const QString kDownloadFailedLine = QStringLiteral("♫ ошибка, звуковой файл меньше 2 кб");
// First log line of a download that brought no usable audio for another
// reason than a short message; the reason follows it.
inline const QString kDownloadErrorPrefix = QStringLiteral("♫ ошибка загрузки звука: ");

// One sentence through one backend.
struct SpeechOutcome {
    QByteArray audio;      // decodable audio, on success
    QString reason;        // on failure: the backend and why, secrets removed
    QStringList failLines; // on failure: the sentence's log lines
    bool refused = false;
    bool aborted = false; // stopped while waiting
    // How the transfer ended; None when an answer came (refusal or not audio).
    FetchResult::Error transfer = FetchResult::Error::None;
    // The bundled server's request answered without speech: the server and
    // its answer (the same key for the same answer), and the log line that
    // quotes it. Empty for other failures.
    QString answerKey;
    int answerLine = -1;
    bool ok() const { return !audio.isEmpty(); }
};

// Sends the sentence, waits within the time limits and checks the answer.
// Blocks the calling thread (never the UI thread).
SpeechOutcome synthesise(const SpeechBackend& backend, const SpeechRequest& sentence,
                         const DownloadOptions& options, const std::atomic<bool>* abort = nullptr);

// Reads the speech section of `ini` and gives `request` the backend of
// `setting`. A setting that is not understood is said in `log` and the
// bundled server is used.
void applySpeechBackend(const core::IniFile& ini, const QString& setting, SpeechRequestParams& request,
                        core::LogSink& log);

// `text` with every secret replaced by "***". Secrets shorter than
// kMinRedactedChars are left (masking one letter would mangle every word).
inline constexpr qsizetype kMinRedactedChars = 6;
QString redactSecrets(QString text, const QStringList& secrets);

// A 16-bit mono WAV around raw little-endian PCM.
QByteArray wavFromPcm16(const QByteArray& pcm, int rateHz);

} // namespace glx::voice
