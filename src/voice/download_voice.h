#pragma once

#include "voice/play_slots.h"
#include "voice/speech_request.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace glx::core {
class LogSink;
class UiDispatcher;
} // namespace glx::core

namespace glx::voice {

// Ends the log lines of an answer that is not speech: its repeats are not logged.
inline const QString kRefusalLoggedOnce = QStringLiteral(
    "; пока сервер отвечает так же, реплики не озвучиваются, а этот ответ больше не записывается");

// Bodies shorter than this are failure messages of the speech server.
inline constexpr qsizetype kMinAudioBytes = 2000;

// Largest speech answer taken: 32 MiB, several minutes of 48 kHz stereo
// PCM, far beyond the longest sentence the server voices. A larger answer
// (declared or sent) ends the transfer instead of growing the buffer.
inline constexpr qsizetype kMaxAudioBytes = qsizetype{32} << 20;

inline const QString kDownloadFailedLine = QStringLiteral("♫ ошибка, звуковой файл меньше 2 кб");
// First log line of a download that brought no usable audio for another
// reason than a short message; the reason follows it.
inline const QString kDownloadErrorPrefix = QStringLiteral("♫ ошибка загрузки звука: ");

// The outcome of one GET.
struct FetchResult {
    enum class Error {
        None,
        Refused,   // nothing listens at the address
        NoAnswer,  // connected (or tried to), but no data within the receive time-out
        TooSlow,   // data kept coming, but the whole transfer outlasted its limit
        TooLarge,  // over kMaxAudioBytes
        Truncated, // the connection closed before the declared length
        BadReply,  // not an HTTP answer
        Aborted,   // stop() while waiting
        Network,   // any other transfer error (name lookup, reset, ...)
    };
    Error error = Error::None;
    QByteArray body; // complete bodies only
    long httpStatus = 0;
    QString detail; // the transfer library's words for Network
    bool ok() const { return error == Error::None; }
};

struct DownloadOptions {
    // Longest wait for data from the server (connect included).
    std::chrono::milliseconds receiveTimeout{90000};
    // Longest whole transfer: a server that trickles a few bytes within
    // every receive time-out would otherwise hold the queue for ever.
    // Zero: the receive time-out.
    std::chrono::milliseconds transferTimeout{0};
    // How long an idle worker waits on the download list before looking
    // again; append() wakes it earlier.
    std::chrono::milliseconds poll{100};
};

// The speech download worker. Takes slot numbers from the download list in
// queue order, fetches each "Yandex" slot's sentence with one HTTP GET and
// hands the slot over on the UI thread (Files, Status, then the play-list
// append) before it takes the next number. Owns its curl handle; the
// PlaySlots, request values, dispatcher and log belong to the caller and
// must outlive the worker.
class DownLoadVoice {
public:
    using LabelSetter = std::function<void(const QString&)>; // lbl_vremya_yandex; UI thread

    DownLoadVoice(PlaySlots& playSlots, const SpeechRequestParams& request, core::UiDispatcher& dispatcher,
                  core::LogSink& log, LabelSetter setLabel = {}, DownloadOptions options = {});
    ~DownLoadVoice();
    DownLoadVoice(const DownLoadVoice&) = delete;
    DownLoadVoice& operator=(const DownLoadVoice&) = delete;

    void start();
    // Asks the loop to end and joins it. A request in flight is abandoned
    // (its slot is not handed over): shut-down never waits out the
    // server's time-out. Call dispatcher.shutDown() first when the UI thread
    // is the one calling stop().
    void stop();

    // One GET; the body, or an empty array when no complete response
    // arrived (no connection, time-out, too large, cut off, stop). Exposed
    // for the CLI and the benchmark.
    static QByteArray fetch(const QByteArray& url, std::chrono::milliseconds receiveTimeout,
                            const std::atomic<bool>* abort = nullptr);
    // The same with the reason of a failure. The whole transfer is limited
    // to `transferTimeout` (zero: the receive time-out) and the body to
    // kMaxAudioBytes.
    static FetchResult fetchResult(const QByteArray& url, std::chrono::milliseconds receiveTimeout,
                                   std::chrono::milliseconds transferTimeout,
                                   const std::atomic<bool>* abort = nullptr);
    // The log line's reason for a failed fetch of `url` (scheme, host and
    // port only: the query holds the token), or for a body that is not
    // audio (`audioProblem`). Russian, for the person reading the log.
    static QString failureReason(const FetchResult& result, const QByteArray& url,
                                 const QString& audioProblem, const DownloadOptions& options);

private:
    void run();
    void fetchSlot(int slot);

    PlaySlots& m_slots;
    const SpeechRequestParams& m_request;
    core::UiDispatcher& m_dispatcher;
    core::LogSink& m_log;
    LabelSetter m_setLabel;
    DownloadOptions m_options;
    // Server and answer of the last answer that was not speech: its
    // repeats are not logged again. Worker thread only.
    QString m_lastRefusal;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace glx::voice
