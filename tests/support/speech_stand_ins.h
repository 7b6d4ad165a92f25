/*
 * Runs a small HTTP server on its own thread that plays one of three speech protocols for a client
 * under test. The constructor prepares the audio, registers the protocol's single route and
 * returns once the server is running; setting() then gives the value to configure the client with.
 * Each request that reaches the route is first recorded and then answered, by the queue from
 * answerNext if it holds anything, otherwise by the standing answer. Handlers run on the server's
 * threads, so what they share with the test is atomic or guarded by a mutex.
 */
#pragma once

// Stand-ins for the speech servers Murmurix can use, on 127.0.0.1: the
// bundled server's request (GET …/yandex_speech_3.php), an OpenAI-compatible
// endpoint (POST …/v1/audio/speech) and the cloud synthesis API (POST
// …/speech/v1/tts:synthesize). Each records what it received and answers as
// told: WAV, MP3, the protocol's error, garbage, or a stall. Audio is a real
// sine, encoded by libsndfile where a compressed format is asked for.

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <httplib.h>
#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace glx::test {

// 16-bit mono little-endian PCM of a sine.
inline QByteArray sinePcm16(int rateHz, double seconds, double toneHz = 220.0, int amplitude = 8000) {
    // 24000 Hz for 0.5 seconds gives 12000 frames, or 24000 bytes.
    const int frames = static_cast<int>(rateHz * seconds);
    QByteArray pcm(frames * 2, '\0');
    for (int i = 0; i < frames; ++i) {
        // The amplitude must not exceed 32767, or the peaks no longer fit 16 bits.
        const auto v =
            static_cast<qint16>(std::lround(amplitude * std::sin(2.0 * M_PI * toneHz * i / rateHz)));
        // Low byte first: 8000 is 0x1F40 and is stored as 0x40, 0x1F.
        pcm[2 * i] = static_cast<char>(v & 0xFF);
        pcm[2 * i + 1] = static_cast<char>((v >> 8) & 0xFF);
    }
    return pcm;
}

// The PCM in a file of libsndfile's `format` (SF_FORMAT_WAV | SF_FORMAT_PCM_16,
// SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, SF_FORMAT_OGG | SF_FORMAT_OPUS).
inline QByteArray encodePcm16(const QByteArray& pcm, int rateHz, int format) {
    // The encoder writes a real file, which is then read back; the folder and the file vanish on
    // return.
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("audio")));
    SF_INFO info{};
    info.samplerate = rateHz;
    info.channels = 1;
    info.format = format;
    SNDFILE* f = sf_open(path.constData(), SFM_WRITE, &info);
    // libsndfile returns null for a format it cannot write, for example when built without that
    // codec. The caller then gets an empty array.
    if (!f) return {};
    sf_write_short(f, reinterpret_cast<const short*>(pcm.constData()), pcm.size() / 2);
    // Closing completes the header and writes out buffered audio, so it has to come before the
    // file is read.
    sf_close(f);
    QFile file(QString::fromLocal8Bit(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QByteArray wavBytes(int rateHz, double seconds, double toneHz = 220.0) {
    return encodePcm16(sinePcm16(rateHz, seconds, toneHz), rateHz, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
}

inline QByteArray mp3Bytes(int rateHz, double seconds, double toneHz = 220.0) {
    return encodePcm16(sinePcm16(rateHz, seconds, toneHz), rateHz, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
}

// What one request looked like.
struct ReceivedRequest {
    std::string method;
    std::string path;
    std::string target; // path and query as sent
    // Repeated headers are all kept. Names are compared by exact case here, unlike in HTTP itself,
    // so hasHeader and header need the spelling the client sent.
    std::multimap<std::string, std::string> headers;
    std::string body;
    // If a name occurs more than once, the last value stays.
    std::map<std::string, std::string> params; // query or form values, decoded
    bool hasHeader(const std::string& name) const { return headers.count(name) > 0; }
    std::string header(const std::string& name) const {
        const auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
    // A body that is not a JSON object gives an empty object.
    QJsonObject json() const { return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object(); }
};

class SpeechStandIn {
public:
    enum class Protocol { Classic, OpenAi, Cloud };
    enum class Answer {
        Wav,     // 200, a WAV sine
        Mp3,     // 200, an MP3 sine
        AsAsked, // the cloud: the format the request names (lpcm, oggopus, mp3); others: Wav
        Error,   // the protocol's refusal: HTTP 401 with its JSON, or the bundled server's short message
        Garbage, // 200 with bytes that are no audio
        Stall,   // the answer never comes
    };

    explicit SpeechStandIn(Protocol protocol, Answer answer = Answer::Wav, int rateHz = 24000)
        : m_protocol(protocol), m_answer(answer), m_rateHz(rateHz),
          m_wav(wavBytes(rateHz, 0.5).toStdString()), m_mp3(mp3Bytes(rateHz, 0.5).toStdString()) {
        // The handler holds this pointer, which is why the class can be neither copied nor moved.
        const auto handle = [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); };
        switch (protocol) {
        case Protocol::Classic:
            m_http.Get("/server/yandex_speech_3.php", handle);
            break;
        case Protocol::OpenAi:
            m_http.Post("/v1/audio/speech", handle);
            break;
        case Protocol::Cloud:
            m_http.Post("/speech/v1/tts:synthesize", handle);
            break;
        }
        // Binding comes before the thread starts, so m_port is set before anything else can use
        // it.
        m_port = m_http.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_http.listen_after_bind(); });
        // Waits until the server loop is running, so the test can connect at once and a later
        // stop() takes effect.
        while (!m_http.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~SpeechStandIn() {
        // Set before stop(), so that a handler in Stall leaves its loop early; otherwise join()
        // would wait for it to finish.
        m_stopping = true;
        m_http.stop();
        m_thread.join();
    }
    SpeechStandIn(const SpeechStandIn&) = delete;
    SpeechStandIn& operator=(const SpeechStandIn&) = delete;

    void setAnswer(Answer answer) { m_answer = answer; }
    // The next `count` requests get `answer`, the later ones the standing answer.
    void answerNext(int count, Answer answer) {
        std::lock_guard lk(m_mutex);
        // Replaces whatever is still queued and does not add to it. With Wav standing,
        // answerNext(2, Answer::Error) gives two errors and then WAV again.
        m_queued.assign(static_cast<size_t>(count), answer);
    }
    int port() const { return m_port; }
    // The value of the SpeechServer setting that names this stand-in.
    QString setting() const {
        const QString host = QStringLiteral("http://127.0.0.1:%1").arg(m_port);
        switch (m_protocol) {
        case Protocol::Classic:
            return host + QStringLiteral("/server/");
        case Protocol::OpenAi:
            return QStringLiteral("openai-compatible:") + host + QStringLiteral("/v1");
        case Protocol::Cloud:
            return QStringLiteral("yandex-cloud:") + host;
        }
        return {};
    }
    // Returns a copy in order of arrival, so the test can go through it while further requests
    // come in.
    std::vector<ReceivedRequest> requests() const {
        std::lock_guard lk(m_mutex);
        return m_requests;
    }

private:
    void serve(const httplib::Request& req, httplib::Response& res) {
        ReceivedRequest r;
        r.method = req.method;
        r.path = req.path;
        r.target = req.target;
        r.body = req.body;
        for (const auto& [k, v] : req.headers)
            r.headers.emplace(k, v);
        for (const auto& [k, v] : req.params)
            r.params[k] = v;
        if (m_protocol == Protocol::Cloud) {
            // application/x-www-form-urlencoded: "+" is a blank, %XX a byte.
            for (const QByteArray& pair : QByteArray::fromStdString(req.body).split('&')) {
                // Only the first "=" separates, so "text=a=b" gives the value "a=b"; a pair
                // without one gets an empty value.
                const qsizetype eq = pair.indexOf('=');
                QByteArray key = eq < 0 ? pair : pair.left(eq);
                QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
                // Plus signs are replaced before percent-decoding, so that an encoded plus
                // survives: "a%2Bb+c" becomes "a+b c".
                key.replace('+', ' ');
                value.replace('+', ' ');
                r.params[QByteArray::fromPercentEncoding(key).toStdString()] =
                    QByteArray::fromPercentEncoding(value).toStdString();
            }
        }
        Answer answer = m_answer.load();
        {
            // Recording happens before any answer, so stalled and refused requests show up in
            // requests() too. The lock ends with this block; held during a stall, it would block
            // requests() and the other handlers.
            std::lock_guard lk(m_mutex);
            m_requests.push_back(r);
            if (!m_queued.empty()) {
                answer = m_queued.front();
                m_queued.erase(m_queued.begin());
            }
        }
        switch (answer) {
        case Answer::Wav:
            res.set_content(m_wav, "audio/wav");
            return;
        case Answer::Mp3:
            res.set_content(m_mp3, "audio/mpeg");
            return;
        case Answer::AsAsked:
            answerAsAsked(r, res);
            return;
        case Answer::Error:
            answerError(res);
            return;
        case Answer::Garbage: {
            // The fixed seed makes the same bytes on every run. The content type still claims
            // audio, so a client can notice only from the body.
            std::mt19937 rng(7);
            std::string noise(3000, '\0');
            for (char& c : noise)
                c = static_cast<char>(rng() & 0x7f);
            res.set_content(noise, "audio/wav");
            return;
        }
        case Answer::Stall:
            // Holds the request for about ten seconds at most, then answers 504, unless the
            // destructor ends the wait sooner.
            for (int i = 0; i < 1000 && !m_stopping; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.status = 504;
            return;
        }
    }

    void answerAsAsked(const ReceivedRequest& r, httplib::Response& res) const {
        if (m_protocol != Protocol::Cloud) {
            res.set_content(m_wav, "audio/wav");
            return;
        }
        const auto param = [&r](const std::string& key) {
            const auto it = r.params.find(key);
            return it == r.params.end() ? std::string() : it->second;
        };
        // A missing or empty format means oggopus, and an unknown name also ends in the Opus
        // branch below.
        const std::string format = param("format").empty() ? "oggopus" : param("format");
        if (format == "lpcm") {
            // Raw samples carry no header, so the client must know the rate it asked for. A rate
            // of 8000 gives 4000 frames, or 8000 bytes.
            const int rate = param("sampleRateHertz").empty() ? 48000 : std::stoi(param("sampleRateHertz"));
            res.set_content(sinePcm16(rate, 0.5).toStdString(), "audio/x-pcm");
        } else if (format == "mp3") {
            res.set_content(m_mp3, "audio/mpeg");
        } else {
            // The rate is fixed because Opus accepts only a few, 48000 among them.
            const QByteArray opus = encodePcm16(sinePcm16(48000, 0.5), 48000, SF_FORMAT_OGG | SF_FORMAT_OPUS);
            res.set_content(opus.toStdString(), "audio/ogg");
        }
    }

    void answerError(httplib::Response& res) const {
        switch (m_protocol) {
        case Protocol::Classic:
            // The status stays 200 here, so a client can recognise this refusal only by its
            // content, unlike the 401 of the other two.
            res.set_content("Ошибка: токен не принят", "text/plain; charset=utf-8");
            return;
        case Protocol::OpenAi:
            res.status = 401;
            res.set_content(
                R"({"error":{"message":"Incorrect API key provided","type":"invalid_request_error"}})",
                "application/json");
            return;
        case Protocol::Cloud:
            res.status = 401;
            res.set_content(R"({"error_code":"UNAUTHORIZED","error_message":"Unknown api key"})",
                            "application/json");
            return;
        }
    }

    Protocol m_protocol;
    std::atomic<Answer> m_answer;
    int m_rateHz;
    std::string m_wav; // made once: the stand-in answers at once
    std::string m_mp3;
    std::atomic<bool> m_stopping{false};
    httplib::Server m_http;
    int m_port = 0;
    std::thread m_thread;
    // Guards m_requests and m_queued. It is mutable so that the const requests() can lock it.
    mutable std::mutex m_mutex;
    std::vector<ReceivedRequest> m_requests;
    std::vector<Answer> m_queued;
};

} // namespace glx::test
