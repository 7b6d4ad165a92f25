// Speech backends against stand-ins of their servers on loopback: the
// request each one sends, how each answer is read, and the download
// worker's fallback to the bundled voices when a backend fails.
#include "support/wait_until.h"
#include "voice_fixture.h"

#include "core/ui_dispatcher.h"
#include "support/speech_stand_ins.h"
#include "voice/audio/decoder.h"
#include "voice/download_voice.h"
#include "voice/speech_backend.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace glx::voice {
namespace {

using namespace std::chrono_literals;
using glx::test::SpeechStandIn;
using Protocol = SpeechStandIn::Protocol;
using Answer = SpeechStandIn::Answer;

using glx::test::waitUntil;

// A setting that is refused fails the test here, yet an empty config is still returned: the
// function has a result, so ASSERT, which returns without one, can't be used.
SpeechBackendConfig configFor(const SpeechStandIn& server, const core::SpeechSettings& settings = {}) {
    QString error;
    const std::optional<SpeechBackendConfig> config = speechBackendConfig(server.setting(), settings, &error);
    EXPECT_TRUE(config) << error.toStdString();
    return config.value_or(SpeechBackendConfig{});
}

// The token is a recognisable string so that tests can find it in the request and prove it absent
// from the log.
SpeechRequest sentence(const QString& text, const QString& voice = QStringLiteral("zahar")) {
    return SpeechRequest{text, "ru-RU", "Yandex", voice, "Fallout 4", "SECRET-TOKEN-42", "12"};
}

DownloadOptions quick() {
    DownloadOptions o;
    o.receiveTimeout = 1500ms;
    o.poll = 5ms;
    return o;
}

TEST(SpeechServerSetting, FormsAreReadAndWrittenBack) {
    struct Case {
        QString setting;
        std::optional<SpeechBackendKind> kind; // nothing: refused
        QString baseUrl;
        QString writtenBack;
    };
    const QString bundled = bundledSpeechServerUrl();
    // Reading normalises: the http address loses its blanks and gains a closing slash, while the
    // OpenAI-compatible one loses its slash. Writing back doesn't restore the input exactly:
    // bundled becomes the empty setting, and a bare yandex-cloud comes back with its address
    // spelled out.
    const Case cases[] = {
        {"", SpeechBackendKind::Classic, bundled, ""},
        {"bundled", SpeechBackendKind::Classic, bundled, ""},
        {" http://tts.lan:8080/server ", SpeechBackendKind::Classic, "http://tts.lan:8080/server/",
         "http://tts.lan:8080/server/"},
        {"openai-compatible:http://127.0.0.1:8880/v1/", SpeechBackendKind::OpenAiCompatible,
         "http://127.0.0.1:8880/v1", "openai-compatible:http://127.0.0.1:8880/v1"},
        {"yandex-cloud", SpeechBackendKind::Cloud, "https://tts.api.cloud.yandex.net",
         "yandex-cloud:https://tts.api.cloud.yandex.net"},
        {"yandex-cloud:http://127.0.0.1:9", SpeechBackendKind::Cloud, "http://127.0.0.1:9",
         "yandex-cloud:http://127.0.0.1:9"},
        {"openai-compatible", std::nullopt, {}, {}}, // an OpenAI-compatible server has no default address
        {"openai-compatible:ftp://host/v1", std::nullopt, {}, {}},
        {"yandex-cloud:not an address", std::nullopt, {}, {}},
        {"espeak", std::nullopt, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting.toStdString());
        QString error;
        const std::optional<SpeechServerSetting> parsed = parseSpeechServer(c.setting, &error);
        // An ASSERT, because going on after a mismatch could read *c.kind from an empty optional.
        ASSERT_EQ(parsed.has_value(), c.kind.has_value());
        if (!parsed) {
            // The message must quote the refused setting, compared without its outer blanks.
            EXPECT_TRUE(error.contains(c.setting.trimmed())) << error.toStdString();
            continue;
        }
        EXPECT_EQ(parsed->kind, *c.kind);
        EXPECT_EQ(parsed->baseUrl, c.baseUrl);
        EXPECT_EQ(speechServerText(*parsed), c.writtenBack);
    }
}

// The request each backend sends: the catalogue voice mapped through the
// voice table, the speed, the key in its header, and text that holds
// Cyrillic, quotes, an ampersand, a line break and a plus arriving intact.
TEST(SpeechBackends, RequestCarriesMappedVoiceSpeedKeyAndExactText) {
    const QString text = QStringLiteral("Стой, \"путник\" & друг!\nЦена: 5+5 = 10? Ёж…");
    core::SpeechSettings settings;
    settings.openAiApiKey = QStringLiteral("sk-local-123");
    settings.cloudApiKey = QStringLiteral("AQVN-cloud-key");
    settings.cloudFolderId = QStringLiteral("b1gfolder");
    settings.cloudFormat = QStringLiteral("lpcm");
    // Both tables map the same catalogue id, ermil, to different names, so a mix-up between the
    // backends shows in the voice each server receives.
    settings.setVoice(kOpenAiCompatibleName, "ermil", {"ru_dmitri", "kokoro-ru", 1.25});
    settings.setVoice(kCloudName, "ermil", {"madirus", "", 0.8});

    SpeechStandIn openAi(Protocol::OpenAi);
    SpeechStandIn cloud(Protocol::Cloud, Answer::AsAsked);
    SpeechStandIn classic(Protocol::Classic);
    // The three servers get the same sentence. One request each proves there was no retry and
    // makes the at(0) lookups below valid.
    for (SpeechStandIn* server : {&openAi, &cloud, &classic}) {
        const SpeechOutcome out =
            synthesise(*makeSpeechBackend(configFor(*server, settings)), sentence(text, "ermil"), quick());
        EXPECT_TRUE(out.ok()) << out.reason.toStdString();
        EXPECT_EQ(server->requests().size(), 1u);
    }

    const glx::test::ReceivedRequest o = openAi.requests().at(0);
    EXPECT_EQ(o.method, "POST");
    EXPECT_EQ(o.header("Authorization"), "Bearer sk-local-123");
    EXPECT_EQ(o.header("Content-Type"), "application/json");
    const QJsonObject body = o.json();
    EXPECT_EQ(body.value("input").toString(), text);
    EXPECT_EQ(body.value("voice").toString(), "ru_dmitri");
    EXPECT_EQ(body.value("model").toString(), "kokoro-ru");
    EXPECT_DOUBLE_EQ(body.value("speed").toDouble(), 1.25);
    EXPECT_EQ(body.value("response_format").toString(), "wav");

    const glx::test::ReceivedRequest c = cloud.requests().at(0);
    EXPECT_EQ(c.method, "POST");
    EXPECT_EQ(c.header("Authorization"), "Api-Key AQVN-cloud-key");
    EXPECT_EQ(c.header("Content-Type"), "application/x-www-form-urlencoded");
    // Compared as a whole map, so an extra parameter fails the test as a missing one does. The
    // speed goes out as the text 0.8, and the empty model of the voice entry sends no parameter.
    const std::map<std::string, std::string> expected{
        {"text", text.toStdString()}, {"lang", "ru-RU"},
        {"voice", "madirus"},         {"speed", "0.8"},
        {"format", "lpcm"},           {"sampleRateHertz", "48000"},
        {"folderId", "b1gfolder"},
    };
    EXPECT_EQ(c.params, expected);

    // The bundled server's request is unchanged: the catalogue id, the token.
    const glx::test::ReceivedRequest b = classic.requests().at(0);
    EXPECT_EQ(b.method, "GET");
    EXPECT_EQ(b.params.at("voice"), "ermil");
    EXPECT_EQ(b.params.at("text"), text.toStdString());
    EXPECT_EQ(b.params.at("token"), "SECRET-TOKEN-42");

    // Without a key no Authorization header goes out; an unmapped voice
    // keeps its catalogue id, the default model and speed 1.
    settings.openAiApiKey.clear();
    // A backend built from the changed settings, with a voice that has no table entry. This is the
    // second request to the same server, hence at(1) below.
    synthesise(*makeSpeechBackend(configFor(openAi, settings)), sentence(text, "alena"), quick());
    const glx::test::ReceivedRequest plain = openAi.requests().at(1);
    EXPECT_FALSE(plain.hasHeader("Authorization"));
    EXPECT_EQ(plain.json().value("voice").toString(), "alena");
    EXPECT_EQ(plain.json().value("model").toString(), kDefaultOpenAiModel);
    EXPECT_DOUBLE_EQ(plain.json().value("speed").toDouble(), 1.0);
}

// Every answer of both HTTP APIs, read into audio the engine decodes or into
// one reason that names the backend; keys never show in it.
TEST(SpeechBackends, AnswersAreAudioOrOneReasonNamingTheBackend) {
    struct Case {
        Protocol protocol;
        Answer answer;
        QString format; // the cloud's format setting
        int rateHz;     // of the decoded audio; 0: a failure
        QString reasonHas;
        // True for the two HTTP 401 rows; garbage and silence count as failures without a refusal.
        bool refused;
    };
    // The expected rate is that of the bytes the server sends: an mp3 row decodes at 24000 Hz,
    // while oggopus and lpcm give 48000.
    const Case cases[] = {
        {Protocol::OpenAi, Answer::Wav, "", 24000, "", false},
        {Protocol::OpenAi, Answer::Mp3, "", 24000, "", false},
        {Protocol::OpenAi, Answer::Error, "", 0, "ключ API не принят (HTTP 401: Incorrect API key provided)",
         true},
        {Protocol::OpenAi, Answer::Garbage, "", 0, "не является звуком", false},
        {Protocol::OpenAi, Answer::Stall, "", 0, "не прислал данных", false},
        {Protocol::Cloud, Answer::AsAsked, "oggopus", 48000, "", false},
        {Protocol::Cloud, Answer::AsAsked, "lpcm", 48000, "", false},
        {Protocol::Cloud, Answer::AsAsked, "mp3", 24000, "", false},
        {Protocol::Cloud, Answer::Error, "oggopus", 0, "(HTTP 401: UNAUTHORIZED: Unknown api key)", true},
        {Protocol::Cloud, Answer::Garbage, "mp3", 0, "не является звуком", false},
        {Protocol::Cloud, Answer::Stall, "oggopus", 0, "не прислал данных", false},
    };
    core::SpeechSettings settings;
    settings.openAiApiKey = QStringLiteral("sk-local-123");
    settings.cloudApiKey = QStringLiteral("AQVN-cloud-key");
    DownloadOptions options = quick();
    // Each stall row waits this long before it fails, so 400 ms keeps the table quick.
    options.receiveTimeout = 400ms;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << int(c.protocol) << "/" << int(c.answer) << "/" << c.format.toStdString());
        SpeechStandIn server(c.protocol, c.answer);
        settings.cloudFormat = c.format;
        const std::unique_ptr<SpeechBackend> backend = makeSpeechBackend(configFor(server, settings));
        const SpeechOutcome out = synthesise(*backend, sentence(QStringLiteral("Привет")), options);
        if (c.rateHz) {
            ASSERT_TRUE(out.ok()) << out.reason.toStdString();
            // decodeAudio() gets nothing but the returned audio, so even for lpcm that has to
            // carry its own sample rate.
            const audio::DecodedAudio decoded = audio::decodeAudio(out.audio);
            EXPECT_EQ(decoded.sampleRate, c.rateHz);
            EXPECT_GT(decoded.samples.size(), 0u);
            continue;
        }
        EXPECT_FALSE(out.ok());
        EXPECT_EQ(out.refused, c.refused);
        EXPECT_TRUE(out.reason.startsWith(backend->title() + ": ")) << out.reason.toStdString();
        EXPECT_TRUE(out.reason.contains(c.reasonHas)) << out.reason.toStdString();
        // A failure brings two log lines: the prefixed reason, and the lost sentence between [!]
        // marks, which the fallback tests count. The size is an ASSERT because both lines are
        // indexed next.
        ASSERT_EQ(out.failLines.size(), 2);
        EXPECT_EQ(out.failLines[0], kDownloadErrorPrefix + out.reason);
        EXPECT_EQ(out.failLines[1], "[!]Привет[!]");
        // Both keys are looked for whichever backend ran; the lines include the reason, so this
        // covers it too.
        for (const QString& secret : {settings.openAiApiKey, settings.cloudApiKey})
            EXPECT_FALSE(out.failLines.join('\n').contains(secret));
    }
}

TEST(SpeechBackends, ServerEchoingTheKeyHasItMaskedAndOddPcmIsRefused) {
    // A server that quotes the key back in its refusal.
    httplib::Server http;
    http.Post("/v1/audio/speech", [](const httplib::Request& req, httplib::Response& res) {
        res.status = 403;
        // Drops the 7 characters of the Bearer prefix, so the answer quotes the bare key: key
        // sk-very-secret is revoked.
        res.set_content(R"({"detail":"key )" + req.get_header_value("Authorization").substr(7) +
                            R"( is revoked"})",
                        "application/json");
    });
    http.Post("/speech/v1/tts:synthesize", [](const httplib::Request&, httplib::Response& res) {
        // Samples of lpcm take 2 bytes, so 4001 bytes are 2000 samples and a stray byte.
        res.set_content(std::string(4001, '\x10'), "audio/x-pcm");
    });
    // Binding comes before the thread so that the port is known here; listen_after_bind() then
    // blocks in the thread until stop().
    const int port = http.bind_to_any_port("127.0.0.1");
    std::thread t([&] { http.listen_after_bind(); });
    // stop() acts on a running server, so the test goes on only once this one runs.
    while (!http.is_running())
        std::this_thread::sleep_for(1ms);

    core::SpeechSettings settings;
    settings.openAiApiKey = QStringLiteral("sk-very-secret");
    settings.cloudFormat = QStringLiteral("lpcm");
    const QString host = QStringLiteral("http://127.0.0.1:%1").arg(port);
    const auto openAi =
        makeSpeechBackend(*speechBackendConfig("openai-compatible:" + host + "/v1", settings));
    // The checks from here on are EXPECTs: returning early would skip the join, and destroying a
    // joinable thread ends the process.
    const SpeechOutcome echoed = synthesise(*openAi, sentence("Да"), quick());
    EXPECT_TRUE(echoed.reason.contains("key *** is revoked")) << echoed.reason.toStdString();
    EXPECT_FALSE(echoed.reason.contains("sk-very-secret"));

    // No cloud key is set, yet the request goes out, so the failure checked below is about the
    // body.
    const auto cloud = makeSpeechBackend(*speechBackendConfig("yandex-cloud:" + host, settings));
    const SpeechOutcome odd = synthesise(*cloud, sentence("Да"), quick());
    EXPECT_FALSE(odd.ok());
    EXPECT_TRUE(odd.reason.contains("нечётное число байт")) << odd.reason.toStdString();
    // stop() makes listen_after_bind() return; joining first would wait for ever.
    http.stop();
    t.join();
}

struct FallbackFixture : ::testing::Test {
    void start(const SpeechBackendConfig& backend, DownloadOptions options) {
        pipeline.request().setBackend(backend);
        pipeline.request().setFallbackBaseUrl(bundled.setting());
        pipeline.request().setGameTitle(QStringLiteral("Fallout 4"));
        pipeline.request().setToken(QStringLiteral("SECRET-TOKEN-42"));
        worker = std::make_unique<DownLoadVoice>(pipeline.playSlots(), pipeline.request(), dispatcher, log,
                                                 DownLoadVoice::LabelSetter{}, options);
        worker->start();
    }
    // Runs after the test body's locals are gone, its preferred server among them, so a test has
    // to wait for its sentences before it ends. A test that didn't call start() has no worker to
    // stop.
    void TearDown() override {
        dispatcher.shutDown();
        if (worker) worker->stop();
    }
    // Queues the sentences and waits until each is handed over; the sample
    // rates of their audio tell which server voiced them.
    std::vector<int> voice(const QStringList& texts) {
        std::vector<int> queued;
        for (const QString& t : texts)
            queued.push_back(pipeline.queueSentence(t, "zahar", "Yandex", {}));
        // Counts over the whole test, since nothing here takes entries off the play list: after
        // two sentences and then one more, the second call waits for 3.
        handed += static_cast<int>(texts.size());
        EXPECT_TRUE(waitUntil([&] { return pipeline.playSlots().playList().count() >= handed; }));
        std::vector<int> rates;
        for (int i = 0; i < texts.size(); ++i) {
            // Looked up by the slot number that queueing returned, so the rates follow the order
            // of texts.
            const TPlayRecord r = pipeline.playSlots().slot(queued[static_cast<size_t>(i)]);
            EXPECT_EQ(r.Status, kStatusDownloaded) << texts[i].toStdString();
            rates.push_back(audio::decodeAudio(r.Files).sampleRate);
        }
        return rates;
    }
    int linesWith(const QString& part) const {
        return static_cast<int>(std::count_if(log.lines.begin(), log.lines.end(),
                                              [&](const QString& l) { return l.contains(part); }));
    }

    SpeechStandIn bundled{Protocol::Classic, Answer::Wav, 22050};
    test::ListLog log;
    core::UiDispatcher dispatcher;
    VoicePipeline pipeline{&log};
    // Declared after the log, dispatcher and pipeline it is given, so it is destroyed before them.
    std::unique_ptr<DownLoadVoice> worker;
    int handed = 0;
};

// A refusing backend: every line is still voiced (by the bundled voices),
// the log says so once, the backend is left alone while it rests, and its
// return is said too.
TEST_F(FallbackFixture, RefusingBackendFallsBackSaidOnceAndReturns) {
    SpeechStandIn openAi(Protocol::OpenAi, Answer::Wav, 24000);
    // The first two requests get HTTP 401, later ones the WAV.
    openAi.answerNext(2, Answer::Error);
    DownloadOptions options = quick();
    // No rest between attempts, so the second sentence tries the backend again and is refused too;
    // the third then succeeds. That makes 3 requests to it and 2 to the bundled server.
    options.backendRetryInterval = 0ms;
    start(configFor(openAi), options);

    EXPECT_EQ(voice({"Раз.", "Два."}), (std::vector<int>{22050, 22050}));
    // Two sentences fell back, but the notice and the reason are logged for the first alone.
    EXPECT_EQ(linesWith(kFallbackNotice), 1) << log.lines.join('\n').toStdString();
    EXPECT_EQ(linesWith("ключ API не принят (HTTP 401"), 1);
    EXPECT_EQ(linesWith("[!]"), 0) << "no sentence was lost";
    EXPECT_EQ(bundled.requests().size(), 2u);
    EXPECT_EQ(bundled.requests().at(0).params.at("voice"), "zahar");

    EXPECT_EQ(voice({"Три."}), std::vector<int>{24000});
    EXPECT_EQ(linesWith(kBackendBackNotice), 1);
    EXPECT_EQ(openAi.requests().size(), 3u);
}

// A stalled cloud costs one receive time-out; while it rests the following
// sentences go straight to the bundled voices and are not held up.
TEST_F(FallbackFixture, StalledBackendCostsOneWaitThenRests) {
    SpeechStandIn cloud(Protocol::Cloud, Answer::Stall);
    DownloadOptions options = quick();
    options.receiveTimeout = 300ms;
    // backendRetryInterval keeps its default here, unlike in the test above, so the backend does
    // rest: one request in all for three sentences.
    start(configFor(cloud), options);

    EXPECT_EQ(voice({"Раз.", "Два.", "Три."}), (std::vector<int>{22050, 22050, 22050}));
    EXPECT_EQ(cloud.requests().size(), 1u);
    EXPECT_EQ(linesWith(kFallbackNotice), 1);
    EXPECT_EQ(linesWith("не прислал данных"), 1);
}

// When the bundled server fails too, the sentence fails as any other: its
// log lines, status "ошибка", and the next sentence still comes.
TEST_F(FallbackFixture, FailingFallbackCostsOnlyThatSentence) {
    SpeechStandIn openAi(Protocol::OpenAi, Answer::Garbage);
    // One error is enough: it meets the first sentence after the preferred backend has returned
    // garbage, and the second sentence gets the bundled server's usual WAV.
    bundled.answerNext(1, Answer::Error);
    start(configFor(openAi), quick());

    // Queued directly, because voice() expects a downloaded status for each sentence.
    const int first = pipeline.queueSentence("Раз.", "zahar", "Yandex", {});
    const int second = pipeline.queueSentence("Два.", "zahar", "Yandex", {});
    // A failed sentence goes to the play list as well, so both are counted.
    ASSERT_TRUE(waitUntil([&] { return pipeline.playSlots().playList().count() >= 2; }));
    EXPECT_EQ(pipeline.playSlots().slot(first).Status, kStatusFailed);
    EXPECT_EQ(pipeline.playSlots().slot(second).Status, kStatusDownloaded);
    EXPECT_EQ(linesWith(kDownloadFailedLine), 1);
    EXPECT_EQ(linesWith("[!]Раз.[!]"), 1);
    // This reason comes from the bundled server, the last one tried.
    EXPECT_EQ(linesWith("Ошибка: токен не принят"), 1);
    EXPECT_EQ(linesWith(kFallbackNotice), 1);
    EXPECT_FALSE(log.lines.join('\n').contains("SECRET-TOKEN-42"));
}

} // namespace
} // namespace glx::voice
