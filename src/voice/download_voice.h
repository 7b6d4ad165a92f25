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

// Bodies shorter than this are failure messages of the speech server.
inline constexpr qsizetype kMinAudioBytes = 2000;

inline const QString kDownloadFailedLine = QStringLiteral("♫ ошибка, звуковой файл меньше 2 кб");

struct DownloadOptions {
    // Longest wait for data from the server (connect included).
    std::chrono::milliseconds receiveTimeout{90000};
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

    // One GET; the body, or an empty array when no response arrived (no
    // connection, time-out, stop). Exposed for the CLI and the benchmark.
    static QByteArray fetch(const QByteArray& url, std::chrono::milliseconds receiveTimeout,
                            const std::atomic<bool>* abort = nullptr);

private:
    void run();
    void fetchSlot(int slot);

    PlaySlots& m_slots;
    const SpeechRequestParams& m_request;
    core::UiDispatcher& m_dispatcher;
    core::LogSink& m_log;
    LabelSetter m_setLabel;
    DownloadOptions m_options;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace glx::voice
