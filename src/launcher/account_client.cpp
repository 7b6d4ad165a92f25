/*
 * Builds the address of an account request and fetches it with libcurl, blocking the calling
 * thread until an answer, an error or a time-out. accountUrl makes the encoded address; httpGet
 * sends it and gathers the body through appendBody. Refusals go to reportOnce, whose set of
 * messages already printed is shared between threads under a mutex.
 */
#include "launcher/account_client.h"

#include <QSet>
#include <QUrl>

#include <curl/curl.h>

#include <cstdio>
#include <mutex>

namespace glx::launcher {

namespace {

size_t appendBody(char* data, size_t size, size_t count, void* user) {
    // libcurl ends the transfer with a write error when the returned number differs from size *
    // count, so the full count is reported back.
    static_cast<QByteArray*>(user)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

// A server that refuses account requests (or is no account server at all,
// such as another service on the port) answers every request alike: the
// launcher's log says so once per server and answer, with the address and
// the answer, never the query (it holds the password).
void reportOnce(const QString& server, const QString& answer) {
    static std::mutex mutex;
    static QSet<QString> said;
    {
        // Lookup and insertion share one lock, so two threads with the same refusal cannot both
        // print it.
        std::lock_guard lock(mutex);
        if (said.contains(server + u'\n' + answer)) return;
        said.insert(server + u'\n' + answer);
    }
    std::fprintf(stderr, "glossivox: %s; такие же ответы дальше не записываются\n", qUtf8Printable(answer));
}

} // namespace

QByteArray accountUrl(const QString& base, const QString& path,
                      const QList<QPair<QString, QString>>& values) {
    QByteArray url = base.toUtf8() + path.toUtf8();
    // The first pair is introduced by "?", later ones by "&": path "a.php" with login "a&b" and
    // ref "c" ends as "a.php?login=a%26b&ref=c". Without pairs no "?" is added.
    char sep = '?';
    for (const auto& [key, value] : values) {
        url += sep + QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
        sep = '&';
    }
    return url;
}

bool httpGet(const QByteArray& url, QByteArray* body, long timeoutMs) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    body->clear();
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, body);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    // Keeps libcurl from using signals for its time-outs, which is needed in a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    const QUrl address(QString::fromUtf8(url));
    const QString server =
        address.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    const QString request = address.fileName();
    if (rc == CURLE_WEIRD_SERVER_REPLY || rc == CURLE_GOT_NOTHING || rc == CURLE_UNSUPPORTED_PROTOCOL) {
        reportOnce(server,
                   QStringLiteral("по адресу %1 отвечает не сервер аккаунтов: на %2 пришёл ответ не по "
                                  "протоколу HTTP (%3)")
                       .arg(server, request, QString::fromUtf8(curl_easy_strerror(rc))));
    } else if (rc == CURLE_OK && status >= 400) {
        reportOnce(server, QStringLiteral("сервер аккаунтов %1 отказал в запросе %2: HTTP %3 «%4»")
                               .arg(server, request, QString::number(status),
                                    QString::fromUtf8(body->left(200)).simplified()));
    }
    // An HTTP error status is not a transfer error: its body is kept and true is returned. A
    // broken transfer may have delivered part of a body, which is dropped.
    if (rc != CURLE_OK) {
        body->clear();
        return false;
    }
    return true;
}

} // namespace glx::launcher
