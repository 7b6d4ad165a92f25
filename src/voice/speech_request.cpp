/*
 * Builds the GET URL of the bundled server's request and keeps the request values that two threads
 * share. The port gives the default server address, and buildSpeechUrl joins a base address with
 * the values, each passed through urlEncode. SpeechRequestParams starts with the bundled server as
 * both main and fallback server; its setters and values() take the same mutex.
 */
#include "voice/speech_request.h"

#include <QtGlobal>

namespace glx::voice {

int bundledServerPort() {
    bool ok = false;
    const int port = qEnvironmentVariableIntValue("GLOSSIVOX_SERVER_PORT", &ok);
    // An unset or non-numeric variable leaves `ok` false; numbers outside 1..65535, such as 0 or
    // 65536, also give the default port.
    return ok && port > 0 && port < 65536 ? port : kBundledServerPort;
}

QString bundledSpeechServerUrl() {
    return QStringLiteral("http://127.0.0.1:%1/server/").arg(bundledServerPort());
}

QString speechServerBaseUrl(const QString& setting) {
    const QString s = setting.trimmed();
    if (s.isEmpty()) return bundledSpeechServerUrl();
    return s.endsWith(u'/') ? s : s + u'/';
}

QByteArray urlEncode(const QString& value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray utf8 = value.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3);
    for (const char ch : utf8) {
        // Plain char may be signed; without the cast a byte such as 0xC3 could turn negative and
        // index before kHex. Cyrillic "Ж" is the bytes D0 96 and comes out as "%D0%96".
        const auto c = static_cast<unsigned char>(ch);
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '!' || c == '$' || c == '\'' || c == '(' || c == ')' || c == '*' || c == '-' ||
                          c == '.' || c == '@' || c == '_';
        if (keep) {
            out.append(static_cast<char>(c));
        } else if (c == ' ') {
            out.append('+');
        } else {
            out.append('%');
            out.append(kHex[c >> 4]);
            out.append(kHex[c & 0x0F]);
        }
    }
    return out;
}

QByteArray buildSpeechUrl(const QString& baseUrl, const SpeechRequest& r) {
    QByteArray url = baseUrl.toUtf8();
    url += "yandex_speech_3.php?";
    url += "text=" + urlEncode(r.text);
    url += "&lang=" + urlEncode(r.lang);
    url += "&vender=" + urlEncode(r.vendor);
    url += "&voice=" + urlEncode(r.voice);
    url += "&game=" + urlEncode(r.game);
    url += "&token=" + urlEncode(r.token);
    url += "&id_game=" + urlEncode(r.idGame);
    return url;
}

SpeechRequestParams::SpeechRequestParams() {
    m_values.backend.server.baseUrl = bundledSpeechServerUrl();
    m_values.fallbackBaseUrl = bundledSpeechServerUrl();
}

void SpeechRequestParams::setBaseUrl(const QString& url) {
    std::lock_guard lk(m_mutex);
    // Replaces the server only; the speech settings stored beside it stay, whereas setBackend
    // replaces both.
    m_values.backend.server = SpeechServerSetting{SpeechBackendKind::Classic, url};
}

void SpeechRequestParams::setBackend(const SpeechBackendConfig& backend) {
    std::lock_guard lk(m_mutex);
    m_values.backend = backend;
}

void SpeechRequestParams::setFallbackBaseUrl(const QString& url) {
    std::lock_guard lk(m_mutex);
    m_values.fallbackBaseUrl = url;
}

void SpeechRequestParams::setGameTitle(const QString& title) {
    std::lock_guard lk(m_mutex);
    m_values.gameTitle = title;
}

void SpeechRequestParams::setGameId(const QString& id) {
    std::lock_guard lk(m_mutex);
    m_values.idGame = id;
}

void SpeechRequestParams::setToken(const QString& token) {
    std::lock_guard lk(m_mutex);
    m_values.token = token;
}

SpeechRequestParams::Values SpeechRequestParams::values() const {
    std::lock_guard lk(m_mutex);
    // The copy is made before the lock is released, so no setter can change a string halfway
    // through it. Each setter locks separately, so a copy may fall between two related calls.
    return m_values;
}

} // namespace glx::voice
