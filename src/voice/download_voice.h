#pragma once

#include "voice/http_fetch.h"
#include "voice/play_slots.h"
#include "voice/speech_backend.h"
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

// Ends the one log line that announces a failing backend (its reason comes first).
inline const QString kFallbackNotice =
    QStringLiteral(" — фразы озвучиваются встроенными голосами, пока он не ответит");
// Follows the backend's title when it answers again.
inline const QString kBackendBackNotice = QStringLiteral(" снова отвечает — фразы озвучивает он");

// The speech download worker. Takes slot numbers from the download list in
// queue order, has each "Yandex" slot's sentence synthesised by the chosen
// speech backend and hands the slot over on the UI thread (Files, Status,
// then the play-list append) before it takes the next number. When a backend
// other than the bundled server's request fails, the sentence is voiced by
// the fallback server instead, and the log says so once per failure streak.
// The PlaySlots, request values, dispatcher and log belong to the caller and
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

    // One GET of the bundled server's request; the body, or an empty array
    // when no complete response arrived (no connection, time-out, too large,
    // cut off, stop). Exposed for the benchmark and tests.
    static QByteArray fetch(const QByteArray& url, std::chrono::milliseconds receiveTimeout,
                            const std::atomic<bool>* abort = nullptr);

private:
    void run();
    void fetchSlot(int slot);
    // The outcome of a sentence: the audio or the failure lines reach the
    // slot, the play list and the log here and nowhere else.
    void handOver(int slot, const QByteArray& audio, qint64 elapsedNs);
    void reportFailure(int slot, const SpeechOutcome& outcome);
    // The fallback's bookkeeping (worker thread only): a backend is
    // announced as failing once, left alone for the retry interval, and
    // announced again when it answers.
    bool backendResting(const QString& title) const;
    void noteBackendFailed(const SpeechOutcome& outcome, const QString& title);
    void noteBackendAnswered(const QString& title);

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
    QString m_failingBackend; // title of the backend in a failure streak
    std::chrono::steady_clock::time_point m_retryBackendAt;
};

} // namespace glx::voice
