#pragma once

#include "voice/play_slots.h"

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

namespace audio {
class AudioEngine;
}

inline const QString kPlayFailedLinePrefix = QStringLiteral("ошибка скачивания id ");
inline const QString kPlayErrorPrefix = QStringLiteral("Произошла ошибка ");

struct PlaybackOptions {
    // How long an idle worker waits on the play list before looking again;
    // append() wakes it earlier.
    std::chrono::milliseconds poll{100};
    // Interval of the finished test while a sound plays.
    std::chrono::milliseconds finishedPoll{10};
};

// The playback worker. Takes slot numbers from the play list in queue order;
// a downloaded "Yandex" slot has its sentence written to the log and is
// played on the UI thread (play slot), then the worker waits for the end of
// the sound and releases the slot on the UI thread. A failed slot is
// released and reported with "ошибка скачивания id N". An error while
// playing (a pitch or gain that is not an integer) is shown as
// "Произошла ошибка " + its text; the slot is released and the worker goes
// on with the next one.
//
// PlaySlots, engine, dispatcher and log belong to the caller and must
// outlive the worker.
class SayVipVoice {
public:
    using ErrorReporter = std::function<void(const QString& message)>; // message box; UI thread

    SayVipVoice(PlaySlots& playSlots, audio::AudioEngine& engine, core::UiDispatcher& dispatcher,
                core::LogSink& log, ErrorReporter showError = {}, PlaybackOptions options = {});
    ~SayVipVoice();
    SayVipVoice(const SayVipVoice&) = delete;
    SayVipVoice& operator=(const SayVipVoice&) = delete;

    void start();
    // Asks the loop to end and joins it; a sound that plays is not waited
    // for. Call dispatcher.shutDown() first when the UI thread is the one
    // calling stop().
    void stop();

private:
    void run();
    void playSlot(int slot);

    PlaySlots& m_slots;
    audio::AudioEngine& m_engine;
    core::UiDispatcher& m_dispatcher;
    core::LogSink& m_log;
    ErrorReporter m_showError;
    PlaybackOptions m_options;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    int id = -1; // the slot being played; worker thread only
};

} // namespace glx::voice
