/*
 * Turns queued slot numbers into audio on a worker thread. run() takes a number, fetchSlot gets
 * the sentence from the chosen backend or the fallback, and handOver or reportFailure writes the
 * result into the slot through the dispatcher. Changes to slots use invoke, which the worker waits
 * for, while log lines and labels are posted. m_stop ends both the loop and a request in flight.
 */
#include "voice/download_voice.h"

#include "core/log_sink.h"
#include "core/ui_dispatcher.h"

#include <QElapsedTimer>
#include <QLocale>

namespace glx::voice {

QByteArray DownLoadVoice::fetch(const QByteArray& url, std::chrono::milliseconds receiveTimeout,
                                const std::atomic<bool>* abort) {
    HttpRequest request;
    request.url = url;
    request.http10 = true;
    // A transfer limit of 0 makes fetchHttp apply receiveTimeout to the whole transfer as well.
    // The HTTP status is dropped here, so the body of an error page is returned like any other.
    return fetchHttp(request, receiveTimeout, std::chrono::milliseconds(0), abort).body;
}

DownLoadVoice::DownLoadVoice(PlaySlots& playSlots, const SpeechRequestParams& request,
                             core::UiDispatcher& dispatcher, core::LogSink& log, LabelSetter setLabel,
                             DownloadOptions options)
    : m_slots(playSlots), m_request(request), m_dispatcher(dispatcher), m_log(log),
      m_setLabel(std::move(setLabel)), m_options(options) {}

DownLoadVoice::~DownLoadVoice() {
    stop();
}

void DownLoadVoice::start() {
    if (m_thread.joinable()) return;
    // Cleared before the thread exists; a flag left set by an earlier stop() would end the new
    // loop at once.
    m_stop.store(false);
    m_thread = std::thread([this] { run(); });
}

void DownLoadVoice::stop() {
    // Set before the wake, so that a loop coming back from waitTakeFirst already sees it.
    m_stop.store(true);
    m_slots.downloadList().wake();
    if (m_thread.joinable()) m_thread.join();
}

void DownLoadVoice::run() {
    while (!m_stop.load()) {
        const std::optional<int> slot = m_slots.downloadList().waitTakeFirst(m_options.poll);
        if (!slot) continue;
        if (m_slots.slot(*slot).Vendor == kVendorYandex) {
            fetchSlot(*slot);
        } else {
            // Never fetched, never played: free it rather than lose the slot.
            PlaySlots& queue = m_slots;
            m_dispatcher.invoke([&queue, n = *slot] { queue.release(n); });
        }
    }
}

void DownLoadVoice::fetchSlot(int slot) {
    QElapsedTimer clock;
    // Started before the first attempt, so the time shown includes a failed try at the chosen
    // backend.
    clock.start();
    // Log lines and labels are queued in order; only the hand-over waits.
    if (m_setLabel) m_dispatcher.post([set = m_setLabel] { set(QString()); });

    // The record and the request values are copied once, so the fallback attempt speaks the same
    // text with the same settings.
    const TPlayRecord record = m_slots.slot(slot);
    const SpeechRequestParams::Values values = m_request.values();
    const SpeechRequest request{record.Text,      record.Lang,  record.Vendor, record.Voice,
                                values.gameTitle, values.token, values.idGame};
    const std::unique_ptr<SpeechBackend> backend = makeSpeechBackend(values.backend);
    const bool classic = backend->kind() == SpeechBackendKind::Classic;
    const QString title = backend->title();

    SpeechOutcome outcome;
    const bool ask = classic || !backendResting(title);
    if (ask) outcome = synthesise(*backend, request, m_options, &m_stop);
    // Checked before the outcome is judged: an attempt cut short by stop() must not count as a
    // failure of the backend.
    if (m_stop.load()) return;
    if (!classic) {
        if (outcome.ok()) {
            noteBackendAnswered(title);
        } else {
            // Only a real attempt may move the retry time. If skipped sentences moved it too, a
            // steady flow of them would keep the backend from ever being asked again.
            if (ask) noteBackendFailed(outcome, title);
            // The bundled voices speak the line instead; they know the
            // catalogue's voice ids.
            SpeechBackendConfig fallback;
            fallback.server.baseUrl = values.fallbackBaseUrl;
            outcome = synthesise(*makeSpeechBackend(fallback), request, m_options, &m_stop);
            if (m_stop.load()) return;
        }
    }
    if (!outcome.ok()) {
        reportFailure(slot, outcome);
        return;
    }
    m_lastRefusal.clear();
    handOver(slot, outcome.audio, clock.nsecsElapsed());
}

void DownLoadVoice::reportFailure(int slot, const SpeechOutcome& outcome) {
    QStringList lines = outcome.failLines;
    // A server that answers, but not with speech, mostly answers every
    // sentence alike (a token it does not accept, another service on the
    // port): that answer is logged once, with the server's address, and its
    // repeats only fail their sentences.
    if (outcome.answerKey.isEmpty()) {
        // A failure without an answer key ends the run of repeats. For the answers A, A, none, A,
        // only the second A goes unlogged.
        m_lastRefusal.clear();
    } else if (outcome.answerKey == m_lastRefusal) {
        lines.clear();
    } else {
        m_lastRefusal = outcome.answerKey;
        if (outcome.answerLine >= 0 && outcome.answerLine < lines.size())
            lines[outcome.answerLine] += kRefusalLoggedOnce;
    }
    PlaySlots& queue = m_slots;
    core::LogSink& log = m_log;
    m_dispatcher.post([&log, lines] {
        for (const QString& l : lines)
            log.append(l);
    });
    m_dispatcher.invoke([&queue, slot] {
        queue.updateSlot(slot, [](TPlayRecord& r) {
            r.Files = QByteArray();
            r.Status = kStatusFailed;
        });
        queue.playList().append(slot);
    });
}

void DownLoadVoice::handOver(int slot, const QByteArray& audio, qint64 elapsedNs) {
    PlaySlots& queue = m_slots;
    // The record is filled before its number is appended, all in one call, so whoever takes the
    // number from the play list finds the audio and status in place.
    m_dispatcher.invoke([&queue, slot, audio] {
        queue.updateSlot(slot, [&audio](TPlayRecord& r) {
            r.Files = audio;
            r.Status = kStatusDownloaded;
        });
        queue.playList().append(slot);
    });
    const QString seconds = QLocale::system().toString(static_cast<double>(elapsedNs) / 1e9, 'f', 2);
    // Copied because the posted call is not waited for and may run when this object is gone; it
    // captures nothing of the object itself.
    const LabelSetter setLabel = m_setLabel;
    core::LogSink& log = m_log;
    m_dispatcher.post([&log, setLabel, seconds] {
        if (setLabel) setLabel(QStringLiteral("Cкачал за = ") + seconds + QStringLiteral(" сек"));
        log.append(QStringLiteral("♫ [cкачал за = ") + seconds + QStringLiteral(" сек]"));
    });
}

bool DownLoadVoice::backendResting(const QString& title) const {
    // The title is compared too, so switching to another backend ends the rest at once.
    return m_failingBackend == title && std::chrono::steady_clock::now() < m_retryBackendAt;
}

void DownLoadVoice::noteBackendFailed(const SpeechOutcome& outcome, const QString& title) {
    // Moved on at each failed attempt, while the log line below appears only for the first. With
    // an interval of 30 s, a failure at 0 s sends a sentence at 10 s straight to the fallback; one
    // at 31 s is tried again, and its failure extends the rest to 61 s silently.
    m_retryBackendAt = std::chrono::steady_clock::now() + m_options.backendRetryInterval;
    if (m_failingBackend == title) return;
    m_failingBackend = title;
    core::LogSink& log = m_log;
    const QString line = QStringLiteral("♫ ") + outcome.reason + kFallbackNotice;
    m_dispatcher.post([&log, line] { log.append(line); });
}

void DownLoadVoice::noteBackendAnswered(const QString& title) {
    if (m_failingBackend.isEmpty()) return;
    m_failingBackend.clear();
    core::LogSink& log = m_log;
    const QString line = QStringLiteral("♫ ") + title + kBackendBackNotice;
    m_dispatcher.post([&log, line] { log.append(line); });
}

} // namespace glx::voice
