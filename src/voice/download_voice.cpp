#include "voice/download_voice.h"

#include "core/log_sink.h"
#include "core/ui_dispatcher.h"

#include <QElapsedTimer>
#include <QLocale>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace glx::voice {

namespace {

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    QByteArray body;
    std::chrono::steady_clock::time_point lastData;
    std::chrono::milliseconds receiveTimeout{};
    const std::atomic<bool>* abort = nullptr;
};

size_t onData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    t->body.append(data, static_cast<qsizetype>(n));
    t->lastData = std::chrono::steady_clock::now();
    return n;
}

// Ends the transfer when the server has sent nothing for the receive
// time-out (each wait for data, not the whole transfer) or on stop.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (t->abort && t->abort->load()) return 1;
    return std::chrono::steady_clock::now() - t->lastData > t->receiveTimeout ? 1 : 0;
}

} // namespace

QByteArray DownLoadVoice::fetch(const QByteArray& url, std::chrono::milliseconds receiveTimeout,
                                const std::atomic<bool>* abort) {
    initCurlOnce();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) return {};
    Transfer t;
    t.lastData = std::chrono::steady_clock::now();
    t.receiveTimeout = receiveTimeout;
    t.abort = abort;
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(receiveTimeout.count()));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &onData);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    // The status code is not examined: an error page is a body like any other.
    const CURLcode rc = curl_easy_perform(h);
    if (rc != CURLE_OK) return {};
    return t.body;
}

DownLoadVoice::DownLoadVoice(PlaySlots& playSlots, const SpeechRequestParams& request, core::UiDispatcher& dispatcher,
                             core::LogSink& log, LabelSetter setLabel, DownloadOptions options)
    : m_slots(playSlots), m_request(request), m_dispatcher(dispatcher), m_log(log), m_setLabel(std::move(setLabel)),
      m_options(options) {
    initCurlOnce();
}

DownLoadVoice::~DownLoadVoice() {
    stop();
}

void DownLoadVoice::start() {
    if (m_thread.joinable()) return;
    m_stop.store(false);
    m_thread = std::thread([this] { run(); });
}

void DownLoadVoice::stop() {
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
    clock.start();
    // Log lines and labels are queued in order; only the hand-over waits.
    if (m_setLabel) m_dispatcher.post([set = m_setLabel] { set(QString()); });

    const TPlayRecord record = m_slots.slot(slot);
    const SpeechRequestParams::Values values = m_request.values();
    const SpeechRequest request{record.Text, record.Lang,  record.Vendor, record.Voice,
                                values.gameTitle, values.token, values.idGame};
    const QByteArray body = fetch(buildSpeechUrl(values.baseUrl, request), m_options.receiveTimeout, &m_stop);
    if (m_stop.load()) return;

    PlaySlots& queue = m_slots;
    core::LogSink& log = m_log;
    if (body.size() < kMinAudioBytes) {
        const QString text = record.Text;
        const QString message = QString::fromUtf8(body);
        m_dispatcher.post([&log, text, message] {
            log.append(kDownloadFailedLine);
            log.append(QStringLiteral("[!]") + text + QStringLiteral("[!]"));
            log.append(message);
        });
        m_dispatcher.invoke([&queue, slot] {
            queue.updateSlot(slot, [](TPlayRecord& r) {
                r.Files = QByteArray();
                r.Status = kStatusFailed;
            });
            queue.playList().append(slot);
        });
        return;
    }

    m_dispatcher.invoke([&queue, slot, body] {
        queue.updateSlot(slot, [&body](TPlayRecord& r) {
            r.Files = body;
            r.Status = kStatusDownloaded;
        });
        queue.playList().append(slot);
    });
    const QString seconds = QLocale::system().toString(static_cast<double>(clock.nsecsElapsed()) / 1e9, 'f', 2);
    const LabelSetter setLabel = m_setLabel;
    m_dispatcher.post([&log, setLabel, seconds] {
        if (setLabel) setLabel(QStringLiteral("Cкачал за = ") + seconds + QStringLiteral(" сек"));
        log.append(QStringLiteral("♫ [cкачал за = ") + seconds + QStringLiteral(" сек]"));
    });
}

} // namespace glx::voice
