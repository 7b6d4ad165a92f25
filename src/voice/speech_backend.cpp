/*
 * Turns a sentence into audio through one of three kinds of HTTP speech service. A setting text is
 * parsed into a kind and a base address, and makeSpeechBackend() picks the class for it.
 * synthesise() then has that backend build the request, sends it with fetchHttp() and lets the
 * same backend judge the answer, because what counts as a refusal differs between them. The
 * outcome carries either audio or a reason, and failure reasons built from an answer pass
 * redactSecrets() before they go into log lines.
 */
#include "voice/speech_backend.h"

#include "core/log_sink.h"
#include "voice/audio/decoder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace glx::voice {

namespace {

// Counted without the ellipsis, so a cut message has 301 characters.
constexpr qsizetype kMaxMessageChars = 300;

// A URL the transfer library can use: http or https with a host.
bool isHttpUrl(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") && !url.host().isEmpty();
}

// Request paths are appended with a leading slash, so a base address that kept its own would give
// a double one.
QString withoutTrailingSlash(QString url) {
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

// The words of an error answer: the usual JSON shapes of speech services
// ({"error":{"message"}}, {"detail"}, {"error_message"}, {"message"}), else
// the text itself, on one line and cut to a readable length.
QString answerMessage(const QByteArray& body) {
    // Text that is not JSON gives a null document, so the object branch is skipped and the raw
    // text is used below.
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    QString message;
    if (doc.isObject()) {
        const QJsonObject o = doc.object();
        const QJsonValue error = o.value(QStringLiteral("error"));
        const QJsonValue detail = o.value(QStringLiteral("detail"));
        // The shapes are tried in turn, and a later one counts only while the message is still
        // empty. toString() gives an empty text for a missing or non-text value, so an unexpected
        // type simply moves on to the next shape.
        if (error.isObject())
            message = error.toObject().value(QStringLiteral("message")).toString();
        else if (error.isString())
            message = error.toString();
        if (message.isEmpty() && detail.isString()) message = detail.toString();
        if (message.isEmpty() && detail.isArray() && !detail.toArray().isEmpty())
            message = detail.toArray().first().toObject().value(QStringLiteral("msg")).toString();
        if (message.isEmpty()) message = o.value(QStringLiteral("error_message")).toString();
        if (message.isEmpty()) message = o.value(QStringLiteral("message")).toString();
        // Put in front of the words found so far: code "BAD" with message "no voice" reads "BAD:
        // no voice". A numeric code is ignored, as toString() does not convert numbers.
        const QString code = o.value(QStringLiteral("error_code")).toString();
        if (!code.isEmpty()) message = message.isEmpty() ? code : code + QStringLiteral(": ") + message;
    }
    if (message.isEmpty()) message = QString::fromUtf8(body);
    message = message.simplified();
    if (message.size() > kMaxMessageChars) message = message.left(kMaxMessageChars) + u'…';
    return message;
}

// Checks a complete answer of the two HTTP APIs: a status outside 2xx is a
// refusal with the server's words; a 2xx body must decode.
SpeechAnswer readApiAnswer(const FetchResult& r, const HttpRequest& request, const DownloadOptions& options,
                           const QString& refusedKeyWords) {
    SpeechAnswer a;
    if (!r.ok()) {
        a.reason = fetchFailureReason(r, request.url, {}, options);
        return a;
    }
    if (r.httpStatus < 200 || r.httpStatus > 299) {
        // Separates a server that said no from a transfer that failed or a body that is not audio;
        // those leave `refused` unset.
        a.refused = true;
        const QString message = answerMessage(r.body);
        const QString said = message.isEmpty() ? QString() : QStringLiteral(": ") + message;
        // These two statuses concern credentials, so the caller's own wording names what to check.
        // The server's words are filled in last, so a "%1" inside them is not taken for a
        // placeholder.
        if (r.httpStatus == 401 || r.httpStatus == 403)
            a.reason = refusedKeyWords + QStringLiteral(" (HTTP %1%2)").arg(r.httpStatus).arg(said);
        else
            a.reason = QStringLiteral("запрос отклонён (HTTP %1%2)").arg(r.httpStatus).arg(said);
        return a;
    }
    const QString problem = audio::audioFormatProblem(r.body);
    if (!problem.isEmpty()) {
        a.reason = fetchFailureReason(r, request.url, problem, options);
        return a;
    }
    a.audio = r.body;
    return a;
}

// Asks with a plain GET: the whole sentence travels in the URL, and no headers or body are set.
// The answer is judged by its size and format alone.
class ClassicBackend final : public SpeechBackend {
public:
    explicit ClassicBackend(QString baseUrl) : m_baseUrl(std::move(baseUrl)) {}
    SpeechBackendKind kind() const override { return SpeechBackendKind::Classic; }
    QString title() const override {
        return m_baseUrl == bundledSpeechServerUrl() ? QStringLiteral("встроенный сервер озвучки")
                                                     : QStringLiteral("сервер озвучки ") + m_baseUrl;
    }
    HttpRequest request(const SpeechRequest& sentence) const override {
        HttpRequest r;
        r.url = buildSpeechUrl(m_baseUrl, sentence);
        r.http10 = true;
        return r;
    }
    // The status code is not examined: an error page is a body like any
    // other, and a short one is the server's message.
    SpeechAnswer readAnswer(const FetchResult& r, const HttpRequest& request,
                            const DownloadOptions& options) const override {
        SpeechAnswer a;
        if (!r.ok()) {
            a.reason = fetchFailureReason(r, request.url, {}, options);
        } else if (r.body.size() < kMinAudioBytes) {
            // A body below kMinAudioBytes is taken as a message, not as damaged audio. An empty
            // one leaves an empty reason, which synthesise() replaces with its own words.
            a.refused = true;
            a.reason = QString::fromUtf8(r.body);
        } else if (const QString problem = audio::audioFormatProblem(r.body); !problem.isEmpty()) {
            a.reason = fetchFailureReason(r, request.url, problem, options);
        } else {
            a.audio = r.body;
        }
        return a;
    }

private:
    QString m_baseUrl;
};

// Posts the sentence as JSON. The settings row for the sentence's voice supplies the server's own
// voice name, model and speed. The settings are held as a copy, so later changes to the caller's
// object do not reach this backend.
class OpenAiBackend final : public SpeechBackend {
public:
    explicit OpenAiBackend(const SpeechBackendConfig& c)
        : m_baseUrl(c.server.baseUrl), m_settings(c.settings) {}
    SpeechBackendKind kind() const override { return SpeechBackendKind::OpenAiCompatible; }
    QString title() const override { return QStringLiteral("OpenAI-совместимый сервер ") + m_baseUrl; }
    HttpRequest request(const SpeechRequest& sentence) const override {
        const core::BackendVoice row = m_settings.voice(kOpenAiCompatibleName, sentence.voice);
        QJsonObject body;
        body.insert(QStringLiteral("model"), row.model.isEmpty() ? kDefaultOpenAiModel : row.model);
        body.insert(QStringLiteral("input"), sentence.text);
        // Without a mapped name the sentence's voice identifier goes out unchanged, so a server
        // that knows it needs no row.
        body.insert(QStringLiteral("voice"), row.name.isEmpty() ? sentence.voice : row.name);
        body.insert(QStringLiteral("speed"), row.speed);
        body.insert(QStringLiteral("response_format"), QStringLiteral("wav"));
        HttpRequest r;
        r.url = (m_baseUrl + QStringLiteral("/audio/speech")).toUtf8();
        r.method = "POST";
        r.headers << "Content-Type: application/json"
                  << "Accept: audio/wav, audio/mpeg, */*";
        // No key, no header: a server that works without keys is not sent an empty credential.
        if (!m_settings.openAiApiKey.isEmpty())
            r.headers << "Authorization: Bearer " + m_settings.openAiApiKey.toUtf8();
        r.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
        return r;
    }
    SpeechAnswer readAnswer(const FetchResult& r, const HttpRequest& request,
                            const DownloadOptions& options) const override {
        return readApiAnswer(r, request, options, QStringLiteral("ключ API не принят"));
    }
    QStringList secrets() const override { return {m_settings.openAiApiKey}; }

private:
    QString m_baseUrl;
    core::SpeechSettings m_settings;
};

// Posts the sentence as a URL-encoded form. In the "lpcm" format the service returns bare samples,
// so readAnswer() gives them a WAV header before the common check.
class CloudBackend final : public SpeechBackend {
public:
    explicit CloudBackend(const SpeechBackendConfig& c)
        : m_baseUrl(c.server.baseUrl), m_settings(c.settings) {}
    SpeechBackendKind kind() const override { return SpeechBackendKind::Cloud; }
    QString title() const override { return QStringLiteral("облачный синтез Yandex ") + m_baseUrl; }
    HttpRequest request(const SpeechRequest& sentence) const override {
        const core::BackendVoice row = m_settings.voice(kCloudName, sentence.voice);
        // Values that are free text are encoded, since a bare "&" or "=" in a sentence would split
        // the form into other fields.
        QByteArray form = "text=" + urlEncode(sentence.text);
        form += "&lang=" + urlEncode(sentence.lang.isEmpty() ? QStringLiteral("ru-RU") : sentence.lang);
        form += "&voice=" + urlEncode(row.name.isEmpty() ? sentence.voice : row.name);
        // Up to four significant digits with a point whatever the system locale: 1.0 goes out as
        // "1", 1.25 as "1.25".
        form += "&speed=" + QByteArray::number(row.speed, 'g', 4);
        form += "&format=" + urlEncode(m_settings.cloudFormat);
        // The same constant goes into the WAV header in readAnswer(). The two must stay equal, or
        // the sound plays at the wrong speed and pitch.
        if (m_settings.cloudFormat == u"lpcm")
            form += "&sampleRateHertz=" + QByteArray::number(kCloudPcmRateHz);
        if (!m_settings.cloudFolderId.isEmpty()) form += "&folderId=" + urlEncode(m_settings.cloudFolderId);
        HttpRequest r;
        r.url = (m_baseUrl + QStringLiteral("/speech/v1/tts:synthesize")).toUtf8();
        r.method = "POST";
        r.headers << "Content-Type: application/x-www-form-urlencoded";
        if (!m_settings.cloudApiKey.isEmpty())
            r.headers << "Authorization: Api-Key " + m_settings.cloudApiKey.toUtf8();
        r.body = form;
        return r;
    }
    SpeechAnswer readAnswer(const FetchResult& r, const HttpRequest& request,
                            const DownloadOptions& options) const override {
        FetchResult answer = r;
        // Raw PCM carries no header: it gets the one the request implies.
        // An error page is left as it is, to be read as one.
        const bool pcm = m_settings.cloudFormat == u"lpcm" && r.ok() && r.httpStatus >= 200 &&
                         r.httpStatus <= 299 && !r.contentType.startsWith("application/json") &&
                         !r.contentType.startsWith("text/");
        // The content type has to be tested before wrapping: behind a WAV header, the bytes of a
        // JSON or text answer would look like samples to the format check.
        if (pcm) {
            // A 16-bit sample takes two bytes, so an odd length means a sample is incomplete. This
            // is reported as unusable audio, not as a refusal.
            if (r.body.size() % 2 != 0) {
                SpeechAnswer a;
                a.reason = fetchFailureReason(
                    r, request.url, QStringLiteral("нечётное число байт 16-битного звука"), options);
                return a;
            }
            answer.body = wavFromPcm16(r.body, kCloudPcmRateHz);
        }
        return readApiAnswer(answer, request, options, QStringLiteral("ключ API или каталог не приняты"));
    }
    // The folder identifier is masked in log lines like the key, since a server may repeat either
    // in its error text.
    QStringList secrets() const override { return {m_settings.cloudApiKey, m_settings.cloudFolderId}; }

private:
    QString m_baseUrl;
    core::SpeechSettings m_settings;
};

} // namespace

// Tries the empty or bundled setting first, then the two typed forms, then a plain address. On
// failure it returns nothing and writes the reason to `error`, which may be null. The kind keeps
// its default for the bundled server and for a plain address.
std::optional<SpeechServerSetting> parseSpeechServer(const QString& setting, QString* error) {
    const QString s = setting.trimmed();
    SpeechServerSetting out;
    if (s.isEmpty() || s == kBundledName) {
        out.baseUrl = bundledSpeechServerUrl();
        return out;
    }
    const auto bad = [&](const QString& why) -> std::optional<SpeechServerSetting> {
        if (error) *error = why;
        return std::nullopt;
    };
    const auto typed = [&](SpeechBackendKind kind, const QString& name,
                           const QString& defaultUrl) -> std::optional<SpeechServerSetting> {
        // What follows the name: nothing, or a colon and an address, with blanks after the colon
        // allowed.
        QString url = s.mid(name.size());
        if (url.startsWith(u':')) url = url.mid(1).trimmed();
        // The cloud kind has a default address, so its bare name is enough. The OpenAI-compatible
        // kind passes an empty default, which fails the next test and makes the address
        // compulsory.
        if (url.isEmpty()) url = defaultUrl;
        if (!isHttpUrl(url))
            return bad(QStringLiteral("SpeechServer «%1»: после «%2:» нужен адрес http://… или https://…")
                           .arg(s, name));
        out.kind = kind;
        out.baseUrl = withoutTrailingSlash(url);
        return out;
    };
    // The name must stand alone or be followed by a colon; a longer word that merely begins with
    // it falls through to the address test.
    if (s == kOpenAiCompatibleName || s.startsWith(kOpenAiCompatibleName + u':'))
        return typed(SpeechBackendKind::OpenAiCompatible, kOpenAiCompatibleName, QString());
    if (s == kCloudName || s.startsWith(kCloudName + u':'))
        return typed(SpeechBackendKind::Cloud, kCloudName, kCloudDefaultUrl);
    if (isHttpUrl(s)) {
        out.baseUrl = speechServerBaseUrl(s);
        return out;
    }
    return bad(
        QStringLiteral("SpeechServer «%1» не понят: ожидается адрес http://…, «%2:АДРЕС» или «%3[:АДРЕС]»")
            .arg(s, kOpenAiCompatibleName, kCloudName));
}

// The reverse of parseSpeechServer(): the text returned reads back as the same kind and address.
// The bundled server is written as an empty text, so its address does not end up in the setting.
QString speechServerText(const SpeechServerSetting& server) {
    switch (server.kind) {
    case SpeechBackendKind::Classic:
        return server.baseUrl == bundledSpeechServerUrl() ? QString() : server.baseUrl;
    case SpeechBackendKind::OpenAiCompatible:
        return kOpenAiCompatibleName + u':' + server.baseUrl;
    case SpeechBackendKind::Cloud:
        return kCloudName + u':' + server.baseUrl;
    }
    return {};
}

QString backendName(SpeechBackendKind kind) {
    switch (kind) {
    case SpeechBackendKind::Classic:
        return {};
    case SpeechBackendKind::OpenAiCompatible:
        return kOpenAiCompatibleName;
    case SpeechBackendKind::Cloud:
        return kCloudName;
    }
    return {};
}

// Does not return null: the classic kind, and a value outside the enumeration, leave the switch
// and get a ClassicBackend.
std::unique_ptr<SpeechBackend> makeSpeechBackend(const SpeechBackendConfig& config) {
    switch (config.server.kind) {
    case SpeechBackendKind::OpenAiCompatible:
        return std::make_unique<OpenAiBackend>(config);
    case SpeechBackendKind::Cloud:
        return std::make_unique<CloudBackend>(config);
    case SpeechBackendKind::Classic:
        break;
    }
    return std::make_unique<ClassicBackend>(config.server.baseUrl.isEmpty() ? bundledSpeechServerUrl()
                                                                            : config.server.baseUrl);
}

std::optional<SpeechBackendConfig> speechBackendConfig(const QString& setting,
                                                       const core::SpeechSettings& settings, QString* error) {
    const std::optional<SpeechServerSetting> server = parseSpeechServer(setting, error);
    if (!server) return std::nullopt;
    return SpeechBackendConfig{*server, settings};
}

// Yields a setting that a classic-only caller can use. A typed setting becomes empty, which parses
// as the bundled server; a classic address, and also a text that does not parse, comes back
// unchanged.
QString bundledServerSetting(const QString& setting) {
    const std::optional<SpeechServerSetting> server = parseSpeechServer(setting);
    return server && server->kind != SpeechBackendKind::Classic ? QString() : setting;
}

void applySpeechBackend(const core::IniFile& ini, const QString& setting, SpeechRequestParams& request,
                        core::LogSink& log) {
    core::SpeechSettings speech;
    core::readSpeechSettings(ini, speech);
    QString error;
    std::optional<SpeechBackendConfig> config = speechBackendConfig(setting, speech, &error);
    if (!config) {
        log.append(error + QStringLiteral(" — фразы озвучивает встроенный сервер"));
        // An empty setting takes the first branch of parseSpeechServer() and cannot fail, so
        // `config` holds a value when it is dereferenced below.
        config = speechBackendConfig(QString(), speech);
    }
    request.setBackend(*config);
}

QString redactSecrets(QString text, const QStringList& secrets) {
    // The length floor must stay above zero. A key that is not set arrives here as an empty text,
    // and replacing an empty text would put "***" between all characters. It also keeps a very
    // short secret from blanking ordinary words.
    for (const QString& secret : secrets)
        if (secret.size() >= kMinRedactedChars) text.replace(secret, QStringLiteral("***"));
    return text;
}

SpeechOutcome synthesise(const SpeechBackend& backend, const SpeechRequest& sentence,
                         const DownloadOptions& options, const std::atomic<bool>* abort) {
    const HttpRequest request = backend.request(sentence);
    const FetchResult result = fetchHttp(request, options.receiveTimeout, options.transferTimeout, abort);
    SpeechOutcome out;
    out.transfer = result.error;
    // Handled before the answer is read, so a requested stop is not mistaken for a server failure
    // and leaves no failure lines.
    if (result.error == FetchResult::Error::Aborted) {
        out.aborted = true;
        out.reason = QStringLiteral("загрузка остановлена");
        return out;
    }
    SpeechAnswer answer = backend.readAnswer(result, request, options);
    // Audio alone decides success; from here on the outcome is a failure and the rest builds its
    // explanation.
    if (!answer.audio.isEmpty()) {
        out.audio = std::move(answer.audio);
        return out;
    }
    QStringList secrets = backend.secrets();
    // The sentence's token is masked too: it belongs to the request, not to the backend, so
    // secrets() does not list it.
    secrets << sentence.token;
    const QString marked = QStringLiteral("[!]") + sentence.text + QStringLiteral("[!]");
    out.refused = answer.refused;
    if (backend.kind() == SpeechBackendKind::Classic) {
        out.reason = redactSecrets(answer.reason, secrets);
        const QString server = serverOf(request.url);
        if (answer.refused) {
            // A short body is the server's own message, logged as it came.
            out.failLines = {kDownloadFailedLine, marked,
                             (out.reason.isEmpty() ? QStringLiteral("(пустой ответ)") : out.reason) +
                                 QStringLiteral(" — ответ сервера озвучки %1 (HTTP %2)")
                                     .arg(server)
                                     .arg(result.httpStatus)};
            // Two identical answers from one server give the same key, and the sentence is left
            // out of it, so they can be recognised as repeats. `answerLine` is the index in
            // `failLines` of the line with the server's words, here the third.
            out.answerKey = server + u'\n' + QString::number(result.httpStatus) + u' ' + out.reason;
            out.answerLine = 2;
        } else {
            out.failLines = {kDownloadErrorPrefix + out.reason, marked};
            // Only cases where the server did answer get a key: a complete body that is not audio,
            // or a reply that is not HTTP. A time-out or refused connection has no answer to
            // compare. The reason is in the first line here, hence index 0.
            if (result.ok() || result.error == FetchResult::Error::BadReply) {
                out.answerKey = server + u'\n' + out.reason;
                out.answerLine = 0;
            }
        }
        return out;
    }
    // The title names the service and its address, and is joined before masking so that a secret
    // within the address is covered as well.
    out.reason = redactSecrets(backend.title() + QStringLiteral(": ") + answer.reason, secrets);
    out.failLines = {kDownloadErrorPrefix + out.reason, marked};
    return out;
}

// Puts a 44-byte header before the samples: 12 bytes of RIFF, 24 of format and 8 of data heading.
// The caller ensures an even length; a body within kMaxAudioBytes fits the 32-bit size fields
// easily.
QByteArray wavFromPcm16(const QByteArray& pcm, int rateHz) {
    QByteArray w;
    w.reserve(44 + pcm.size());
    // WAV numbers are little-endian; shifting writes the low byte first on any host. 48000
    // (0xBB80) becomes 80 BB 00 00.
    const auto u32 = [&w](quint32 v) {
        for (int i = 0; i < 4; ++i)
            w.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    const auto u16 = [&w](quint16 v) {
        w.append(static_cast<char>(v & 0xFF));
        w.append(static_cast<char>(v >> 8));
    };
    w.append("RIFF");
    // Counts what follows this field, so the first 8 of the 44 header bytes are left out: 4 bytes
    // of samples give 40 here and 48 in total.
    u32(static_cast<quint32>(36 + pcm.size()));
    w.append("WAVEfmt ");
    // Length of the format block, which is the six fields up to the "data" mark.
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(static_cast<quint32>(rateHz));
    // Bytes per second: one channel of two-byte samples, so 48000 Hz gives 96000. The next two
    // fields, bytes per frame and bits per sample, must agree with it.
    u32(static_cast<quint32>(rateHz * 2));
    u16(2);
    u16(16);
    w.append("data");
    u32(static_cast<quint32>(pcm.size()));
    w.append(pcm);
    return w;
}

} // namespace glx::voice
