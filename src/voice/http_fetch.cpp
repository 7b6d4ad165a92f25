/*
 * Performs one blocking HTTP request with libcurl and puts failures into words. fetchHttp keeps a
 * Transfer on its stack and passes its address to the callbacks: arriving headers and data refresh
 * lastData, and onProgress checks it together with the stop flag and the overall deadline. A
 * callback that ends the transfer leaves its reason in Transfer::why, which errorOf prefers to
 * curl's own code. fetchFailureReason is a separate step that builds a message from the finished
 * result.
 */
#include "voice/http_fetch.h"

#include <QLocale>
#include <QUrl>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace glx::voice {

namespace {

void initCurlOnce() {
    static std::once_flag once;
    // Threads that arrive together wait here until the first has finished the global set-up, which
    // has to come before any other use of libcurl.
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
    // Compares with the room left. With a cap of 100 and 90 bytes stored, a chunk of 10 still fits
    // and one of 11 is refused. This also covers answers that declare no length, which
    // CURLOPT_MAXFILESIZE_LARGE cannot stop in advance.
    if (static_cast<qsizetype>(n) > kMaxAudioBytes - t->body.size()) {
        t->why = FetchResult::Error::TooLarge;
        return 0; // ends the transfer with a write error
    }
    t->body.append(data, static_cast<qsizetype>(n));
    t->lastData = std::chrono::steady_clock::now();
    return n;
}

size_t onHeader(char*, size_t size, size_t count, void* user) {
    // Headers count as activity, so a server that sends them and then takes its time over the body
    // gets a fresh receive time-out.
    static_cast<Transfer*>(user)->lastData = std::chrono::steady_clock::now();
    return size * count;
}

// Ends the transfer on stop, when the server has sent nothing for the
// receive time-out (each wait for data) or when the whole transfer has
// outlasted its limit.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    const auto now = std::chrono::steady_clock::now();
    // The order decides which reason is reported when several hold. If both limits are equal and
    // nothing has arrived, silence is reported rather than slowness. On an idle connection libcurl
    // calls this about once a second, so a stop or time-out can be noticed that much late.
    if (t->abort && t->abort->load())
        t->why = FetchResult::Error::Aborted;
    else if (now - t->lastData > t->receiveTimeout)
        t->why = FetchResult::Error::NoAnswer;
    else if (now > t->deadline)
        t->why = FetchResult::Error::TooSlow;
    return t->why == FetchResult::Error::None ? 0 : 1;
}

FetchResult::Error errorOf(CURLcode rc, const Transfer& t) {
    // When a callback ends the transfer, curl reports just a write error or an abort, and both
    // would fall to Network below.
    if (t.why != FetchResult::Error::None) return t.why;
    switch (rc) {
    case CURLE_COULDNT_CONNECT:
        return FetchResult::Error::Refused;
    // The connect time-out is the only time limit given to curl itself; the other limits come from
    // onProgress through t.why.
    case CURLE_OPERATION_TIMEDOUT:
        return FetchResult::Error::NoAnswer;
    case CURLE_FILESIZE_EXCEEDED:
        return FetchResult::Error::TooLarge;
    case CURLE_PARTIAL_FILE:
        return FetchResult::Error::Truncated;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    // libcurl also returns this for a reply without an HTTP status line, when it will not accept
    // it as HTTP/0.9.
    case CURLE_UNSUPPORTED_PROTOCOL:
        return FetchResult::Error::BadReply;
    default:
        return FetchResult::Error::Network;
    }
}

QString seconds(std::chrono::milliseconds ms) {
    // Whole seconds are shown without decimals, others with one: 5000 ms gives 5, and 1500 ms
    // gives 1.5 with the system's decimal sign.
    return QLocale::system().toString(static_cast<double>(ms.count()) / 1000.0, 'f',
                                      ms.count() % 1000 ? 1 : 0);
}

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

QString serverOf(const QByteArray& url) {
    const QUrl u(QString::fromUtf8(url));
    if (!u.isValid() || u.host().isEmpty()) return QStringLiteral("(неверный адрес)");
    // Leaves scheme, host and port. The query and user info are cut so that what a request carries
    // there does not end up in a message.
    return u.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}

FetchResult fetchHttp(const HttpRequest& request, std::chrono::milliseconds receiveTimeout,
                      std::chrono::milliseconds transferTimeout, const std::atomic<bool>* abort) {
    initCurlOnce();
    FetchResult result;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        result.error = FetchResult::Error::Network;
        result.detail = QStringLiteral("curl_easy_init");
        return result;
    }
    // fetchFailureReason repeats this rule for its message; change both together.
    if (transferTimeout.count() <= 0) transferTimeout = receiveTimeout;
    Transfer t;
    // Both limits run from here, before the connection is made, so connecting counts as silence
    // too.
    t.lastData = std::chrono::steady_clock::now();
    t.deadline = t.lastData + transferTimeout;
    t.receiveTimeout = receiveTimeout;
    t.abort = abort;
    char errorText[CURL_ERROR_SIZE] = {};
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, request.url.constData());
    std::unique_ptr<curl_slist, SlistDeleter> headers;
    for (const QByteArray& header : request.headers)
        headers.reset(curl_slist_append(headers.release(), header.constData()));
    // libcurl's own "Expect: 100-continue" would cost a round trip per
    // sentence on servers that do not answer it.
    if (request.method == "POST") headers.reset(curl_slist_append(headers.release(), "Expect:"));
    // curl keeps only the pointer, so the list must live until curl_easy_perform has returned.
    if (headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    if (request.method == "POST") {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        // The explicit size lets the body contain zero bytes. The data itself is not copied by
        // curl, so request.body must stay unchanged during the transfer.
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.constData());
    } else {
        // Every method other than POST is sent as GET, and its body is ignored.
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, request.http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
    // Keeps libcurl from using signals for its time-outs, which is needed when requests run on
    // worker threads.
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
    // Progress calls are off by default; without this line neither the stop flag nor the two
    // limits in onProgress would take effect.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    const CURLcode rc = curl_easy_perform(h);
    // Read before rc is examined, so a failed transfer can report its status too. A status such as
    // 404 is no error to curl here: the result keeps Error::None and the caller has to judge it.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.httpStatus);
    const char* type = nullptr;
    // The pointer is null when the answer has no such header, and the text belongs to the handle,
    // hence the copy. "Audio/WAV; rate=8000" becomes "audio/wav".
    if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) {
        QByteArray contentType(type);
        const qsizetype semicolon = contentType.indexOf(';');
        if (semicolon >= 0) contentType.truncate(semicolon);
        result.contentType = contentType.trimmed().toLower();
    }
    if (rc != CURLE_OK) {
        result.error = errorOf(rc, t);
        result.detail = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(rc)).trimmed();
        return result;
    }
    // Reached only on success, so a partly received body is never passed on.
    result.body = std::move(t.body);
    return result;
}

QString fetchFailureReason(const FetchResult& r, const QByteArray& url, const QString& audioProblem,
                           const DownloadOptions& options) {
    // Pass the options the fetch was made with, since the limits named in the messages are taken
    // from them. audioProblem is used only when the transfer itself succeeded.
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
        // The shift by 20 turns bytes into whole mebibytes: 67108864 would be shown as 64.
        return QStringLiteral("ответ %1 больше %2 МБ, загрузка прервана")
            .arg(server)
            .arg(kMaxAudioBytes >> 20);
    case E::Truncated:
        return QStringLiteral("ответ %1 оборван: соединение закрыто до конца звукового файла").arg(server);
    case E::BadReply:
        // Both texts go in with a single arg() call, so a percent marker inside the detail is not
        // replaced in turn.
        return QStringLiteral("%1 ответил не по протоколу HTTP (%2) — это не сервер озвучки?")
            .arg(server, r.detail);
    case E::Aborted:
        return QStringLiteral("загрузка остановлена");
    case E::Network:
        return QStringLiteral("ошибка сети при обращении к %1: %2").arg(server, r.detail);
    }
    // Reached only if r.error holds none of the values listed above, as each case returns.
    return {};
}

} // namespace glx::voice
