#pragma once

#include "voice/speech_server_setting.h"

#include <QByteArray>
#include <QString>

#include <mutex>

namespace glx::voice {

// Port of the bundled speech server on loopback.
inline constexpr int kBundledServerPort = 47511;
// The port both programs use for the bundled server: $GLOSSIVOX_SERVER_PORT
// when it holds a port number (a program folder run beside another, as
// the tests do), else kBundledServerPort.
int bundledServerPort();

// "http://127.0.0.1:<bundledServerPort()>/server/"
QString bundledSpeechServerUrl();
// The base URL for the "SpeechServer" setting: empty means the bundled
// server; a value without a trailing "/" gets one.
QString speechServerBaseUrl(const QString& setting);

// URL encoding of one value: UTF-8 bytes; A-Z a-z 0-9 and ! $ ' ( ) * - . @ _
// stay, a blank becomes "+", every other byte becomes %XX (upper-case hex).
QByteArray urlEncode(const QString& value);

// The values of one speech request, as texts.
struct SpeechRequest {
    QString text;
    QString lang;
    QString vendor;
    QString voice;
    QString game;
    QString token;
    QString idGame;
};

// base + "yandex_speech_3.php?" + text=…&lang=…&vender=…&voice=…&game=…&token=…&id_game=…
// Every value is encoded; the fixed values (language, vendor, voice, game
// id, a hexadecimal token) come out unchanged, while a value holding "&",
// "#" or a blank can no longer add or cut parameters. The result holds the
// token: never log it.
QByteArray buildSpeechUrl(const QString& baseUrl, const SpeechRequest& request);

// The request values that the UI thread changes while the download worker
// runs: the game title parameter (the selected game's title in every scan
// cycle, "none" for test plays), the selected game's GG_idGame, the account
// token, the speech backend with its settings, and the server that voices a
// line when that backend fails. Written on the UI thread, read by the worker
// when it builds a request; one lock guards them.
class SpeechRequestParams {
public:
    struct Values {
        SpeechBackendConfig backend;
        // A server speaking the bundled server's request; used when another
        // backend fails.
        QString fallbackBaseUrl;
        QString gameTitle;
        QString idGame;
        QString token;
    };

    SpeechRequestParams();
    // A server speaking the bundled server's request at `url`.
    void setBaseUrl(const QString& url);
    void setBackend(const SpeechBackendConfig& backend);
    void setFallbackBaseUrl(const QString& url);
    void setGameTitle(const QString& title);
    void setGameId(const QString& id);
    void setToken(const QString& token);
    Values values() const;

private:
    mutable std::mutex m_mutex;
    Values m_values;
};

} // namespace glx::voice
