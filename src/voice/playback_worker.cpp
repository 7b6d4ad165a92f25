/*
 * Runs one thread that takes slot numbers from the play list and sees a sound through to its end
 * before taking the next. Starting the sound, logging and releasing the slot go through the
 * dispatcher, while the wait for the end stays on the worker, so the UI thread is not held up by
 * it. The dispatched lambdas capture locals by reference and so rely on invoke() returning after
 * they ran.
 */
#include "voice/playback_worker.h"

#include "core/log_sink.h"
#include "core/ui_dispatcher.h"
#include "voice/audio/audio_engine.h"

#include <exception>

namespace glx::voice {

SayVipVoice::SayVipVoice(PlaySlots& playSlots, audio::AudioEngine& engine, core::UiDispatcher& dispatcher,
                         core::LogSink& log, ErrorReporter showError, PlaybackOptions options)
    : m_slots(playSlots), m_engine(engine), m_dispatcher(dispatcher), m_log(log),
      m_showError(std::move(showError)), m_options(options) {}

SayVipVoice::~SayVipVoice() {
    stop();
}

void SayVipVoice::start() {
    if (m_thread.joinable()) return;
    m_stop.store(false);
    m_thread = std::thread([this] { run(); });
}

void SayVipVoice::stop() {
    if (!m_thread.joinable()) return;
    // The flag goes up before the wake, so the woken loop sees it; in the other order it could
    // start another wait.
    m_stop.store(true);
    m_slots.playList().wake();
    m_thread.join();
}

void SayVipVoice::run() {
    while (!m_stop.load()) {
        const std::optional<int> next = m_slots.playList().waitTakeFirst(m_options.poll);
        if (!next || m_stop.load()) continue;
        id = *next;
        playSlot(id);
    }
}

void SayVipVoice::playSlot(int slot) {
    // A copy, so text and audio stay valid if clearQueues() clears the slot meanwhile.
    const TPlayRecord rec = m_slots.slot(slot);
    // The engine throws (a settings text that is not an integer, for one)
    // on the UI thread; the exception is carried back here, since nothing
    // may leave a dispatched call.
    std::exception_ptr error;
    if (rec.Status == kStatusDownloaded && rec.Vendor == kVendorYandex) {
        m_dispatcher.invoke([&] { m_log.append(rec.Text); });
        m_dispatcher.invoke([&] {
            try {
                m_engine.playSlot(rec);
            } catch (...) {
                error = std::current_exception();
            }
        });
        // After a failed start there is no sound to wait for; the slot is still released below.
        if (!error) {
            while (!m_stop.load() && !m_engine.isFinished())
                std::this_thread::sleep_for(m_options.finishedPoll);
        }
        m_dispatcher.invoke([&] { m_slots.release(slot); });
    } else if (rec.Status == kStatusFailed) {
        m_dispatcher.invoke([&] {
            m_slots.release(slot);
            m_log.append(kPlayFailedLinePrefix + QString::number(slot));
        });
    }
    // Reported after the release, so an open message box does not keep the slot taken.
    if (!error) return;
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("неизвестная ошибка");
    }
    m_dispatcher.invoke([&] {
        const QString message = kPlayErrorPrefix + text;
        if (m_showError)
            m_showError(message);
        else
            m_log.append(message);
    });
}

} // namespace glx::voice
