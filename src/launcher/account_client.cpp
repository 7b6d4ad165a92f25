#include "launcher/account_client.h"

#include <QUrl>

#include <curl/curl.h>

#include <mutex>

namespace glx::launcher {

namespace {

size_t appendBody(char* data, size_t size, size_t count, void* user) {
    static_cast<QByteArray*>(user)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

} // namespace

QByteArray accountUrl(const QString& base, const QString& path,
                      const QList<QPair<QString, QString>>& values) {
    QByteArray url = base.toUtf8() + path.toUtf8();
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
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK) {
        body->clear();
        return false;
    }
    return true;
}

} // namespace glx::launcher
