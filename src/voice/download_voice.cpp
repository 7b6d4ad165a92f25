#include "voice/download_voice.h"

#include "core/log_sink.h"
#include "core/ui_dispatcher.h"

#include "voice/audio/decoder.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QUrl>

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
    std::chrono::steady_clock::time_point deadline;
    std::chrono::milliseconds receiveTimeout{};
    const std::atomic<bool>* abort = nullptr;
    FetchResult::Error why = FetchResult::Error::None; // set by the callbacks
};

size_t onData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (static_cast<qsizetype>(n) > kMaxAudioBytes - t->body.size()) {
        t->why = FetchResult::Error::TooLarge;
        return 0; // ends the transfer with a write error
    }
    t->body.append(data, static_cast<qsizetype>(n));
    t->lastData = std::chrono::steady_clock::now();
    return n;
}

size_t onHeader(char*, size_t size, size_t count, void* user) {
    static_cast<Transfer*>(user)->lastData = std::chrono::steady_clock::now();
    return size * count;
}

// Ends the transfer on stop, when the server has sent nothing for the
// receive time-out (each wait for data) or when the whole transfer has
// outlasted its limit.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    const auto now = std::chrono::steady_clock::now();
    if (t->abort && t->abort->load())
        t->why = FetchResult::Error::Aborted;
    else if (now - t->lastData > t->receiveTimeout)
        t->why = FetchResult::Error::NoAnswer;
    else if (now > t->deadline)
        t->why = FetchResult::Error::TooSlow;
    return t->why == FetchResult::Error::None ? 0 : 1;
}

FetchResult::Error errorOf(CURLcode rc, const Transfer& t) {
    if (t.why != FetchResult::Error::None) return t.why;
    switch (rc) {
    case CURLE_COULDNT_CONNECT:
        return FetchResult::Error::Refused;
    case CURLE_OPERATION_TIMEDOUT:
        return FetchResult::Error::NoAnswer;
    case CURLE_FILESIZE_EXCEEDED:
        return FetchResult::Error::TooLarge;
    case CURLE_PARTIAL_FILE:
        return FetchResult::Error::Truncated;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return FetchResult::Error::BadReply;
    default:
        return FetchResult::Error::Network;
    }
}

// "http://host:port" of a request URL; the path and query are left out.
QString serverOf(const QByteArray& url) {
    const QUrl u(QString::fromUtf8(url));
    if (!u.isValid() || u.host().isEmpty()) return QStringLiteral("(неверный адрес)");
    return u.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}

QString seconds(std::chrono::milliseconds ms) {
    return QLocale::system().toString(static_cast<double>(ms.count()) / 1000.0, 'f',
                                      ms.count() % 1000 ? 1 : 0);
}

} // namespace

FetchResult DownLoadVoice::fetchResult(const QByteArray& url, std::chrono::milliseconds receiveTimeout,
                                       std::chrono::milliseconds transferTimeout,
                                       const std::atomic<bool>* abort) {
    initCurlOnce();
    FetchResult result;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        result.error = FetchResult::Error::Network;
        result.detail = QStringLiteral("curl_easy_init");
        return result;
    }
    if (transferTimeout.count() <= 0) transferTimeout = receiveTimeout;
    Transfer t;
    t.lastData = std::chrono::steady_clock::now();
    t.deadline = t.lastData + transferTimeout;
    t.receiveTimeout = receiveTimeout;
    t.abort = abort;
    char errorText[CURL_ERROR_SIZE] = {};
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(receiveTimeout.count()));
    // A declared length over the cap is refused before any byte is stored.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxAudioBytes));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &onData);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    // The status code is not examined here: an error page is a body like
    // any other, and a short one is the server's message.
    const CURLcode rc = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.httpStatus);
    if (rc != CURLE_OK) {
        result.error = errorOf(rc, t);
        result.detail = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(rc)).trimmed();
        return result;
    }
    result.body = std::move(t.body);
    return result;
}

QByteArray DownLoadVoice::fetch(const QByteArray& url, std::chrono::milliseconds receiveTimeout,
                                const std::atomic<bool>* abort) {
    return fetchResult(url, receiveTimeout, std::chrono::milliseconds(0), abort).body;
}

QString DownLoadVoice::failureReason(const FetchResult& r, const QByteArray& url, const QString& audioProblem,
                                     const DownloadOptions& options) {
    const QString server = serverOf(url);
    const auto transferLimit =
        options.transferTimeout.count() > 0 ? options.transferTimeout : options.receiveTimeout;
    using E = FetchResult::Error;
    switch (r.error) {
    case E::None:
        return QStringLiteral("ответ %1 (HTTP %2, %3 байт) не является звуком: %4")
            .arg(server)
            .arg(r.httpStatus)
            .arg(r.body.size())
            .arg(audioProblem);
    case E::Refused:
        return QStringLiteral("сервер озвучки %1 не принимает соединения — он не запущен или в настройке "
                              "SpeechServer неверный адрес")
            .arg(server);
    case E::NoAnswer:
        return QStringLiteral("сервер озвучки %1 не прислал данных за %2 с")
            .arg(server, seconds(options.receiveTimeout));
    case E::TooSlow:
        return QStringLiteral(
                   "загрузка с %1 не уложилась в %2 с и прервана: сервер или сеть слишком медленные")
            .arg(server, seconds(transferLimit));
    case E::TooLarge:
        return QStringLiteral("ответ %1 больше %2 МБ, загрузка прервана")
            .arg(server)
            .arg(kMaxAudioBytes >> 20);
    case E::Truncated:
        return QStringLiteral("ответ %1 оборван: соединение закрыто до конца звукового файла").arg(server);
    case E::BadReply:
        return QStringLiteral("%1 ответил не по протоколу HTTP (%2) — это не сервер озвучки?")
            .arg(server, r.detail);
    case E::Aborted:
        return QStringLiteral("загрузка остановлена");
    case E::Network:
        return QStringLiteral("ошибка сети при обращении к %1: %2").arg(server, r.detail);
    }
    return {};
}

DownLoadVoice::DownLoadVoice(PlaySlots& playSlots, const SpeechRequestParams& request,
                             core::UiDispatcher& dispatcher, core::LogSink& log, LabelSetter setLabel,
                             DownloadOptions options)
    : m_slots(playSlots), m_request(request), m_dispatcher(dispatcher), m_log(log),
      m_setLabel(std::move(setLabel)), m_options(options) {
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
    const SpeechRequest request{record.Text,      record.Lang,  record.Vendor, record.Voice,
                                values.gameTitle, values.token, values.idGame};
    const QByteArray url = buildSpeechUrl(values.baseUrl, request);
    const FetchResult result = fetchResult(url, m_options.receiveTimeout, m_options.transferTimeout, &m_stop);
    if (m_stop.load()) return;
    const QByteArray& body = result.body;

    PlaySlots& queue = m_slots;
    core::LogSink& log = m_log;
    const auto fail = [&](const QStringList& lines) {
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
    };
    const QString marked = QStringLiteral("[!]") + record.Text + QStringLiteral("[!]");
    const QString server = serverOf(url);
    // A server that answers, but not with speech, mostly answers every
    // sentence alike (a token it does not accept, another service on the
    // port): that answer is logged once, with the server's address, and
    // its repeats only fail their sentences.
    const auto answered = [&](const QString& what, QStringList lines, qsizetype answerLine) {
        const QString key = server + u'\n' + what;
        if (key == m_lastRefusal) {
            lines.clear();
        } else {
            m_lastRefusal = key;
            lines[answerLine] += kRefusalLoggedOnce;
        }
        fail(lines);
    };
    if (!result.ok()) {
        const QString reason = failureReason(result, url, {}, m_options);
        if (result.error == FetchResult::Error::BadReply) {
            answered(reason, {kDownloadErrorPrefix + reason, marked}, 0);
            return;
        }
        m_lastRefusal.clear();
        fail({kDownloadErrorPrefix + reason, marked});
        return;
    }
    if (body.size() < kMinAudioBytes) {
        const QString text = QString::fromUtf8(body);
        answered(
            QString::number(result.httpStatus) + u' ' + text,
            {kDownloadFailedLine, marked,
             (text.isEmpty() ? QStringLiteral("(пустой ответ)") : text) +
                 QStringLiteral(" — ответ сервера озвучки %1 (HTTP %2)").arg(server).arg(result.httpStatus)},
            2);
        return;
    }
    // Checked here, off the UI thread: a body the engine cannot play is
    // reported with its reason instead of passing on as a silent sentence.
    const QString problem = audio::audioFormatProblem(body);
    if (!problem.isEmpty()) {
        const QString reason = failureReason(result, url, problem, m_options);
        answered(reason, {kDownloadErrorPrefix + reason, marked}, 0);
        return;
    }
    m_lastRefusal.clear();

    m_dispatcher.invoke([&queue, slot, body] {
        queue.updateSlot(slot, [&body](TPlayRecord& r) {
            r.Files = body;
            r.Status = kStatusDownloaded;
        });
        queue.playList().append(slot);
    });
    const QString seconds =
        QLocale::system().toString(static_cast<double>(clock.nsecsElapsed()) / 1e9, 'f', 2);
    const LabelSetter setLabel = m_setLabel;
    m_dispatcher.post([&log, setLabel, seconds] {
        if (setLabel) setLabel(QStringLiteral("Cкачал за = ") + seconds + QStringLiteral(" сек"));
        log.append(QStringLiteral("♫ [cкачал за = ") + seconds + QStringLiteral(" сек]"));
    });
}

} // namespace glx::voice
