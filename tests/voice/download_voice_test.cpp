/*
 * Runs the download worker against a local HTTP server and checks the requests it sends, the
 * replies it accepts as speech, and what reaches the slots, the log and the label. A test starts
 * the worker through the fixture and queues sentences. The worker fetches them one by one and puts
 * each slot number, fetched or failed, on the play list, which the tests wait for. Log lines may
 * follow that hand-over and are then waited for separately. At the end the dispatcher is shut down
 * before the worker is stopped.
 */
#include "support/wait_until.h"
#include "fault_server.h"
#include "voice_fixture.h"

#include "core/ui_dispatcher.h"
#include "voice/audio/decoder.h"
#include "voice/download_voice.h"
#include "voice/speech_request.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <httplib.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace glx::voice {
namespace {

using namespace std::chrono_literals;

// Gives the shared helper a default limit of 10 s, so that a condition that never comes true fails
// the test and does not hang it.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    return glx::test::waitUntil(done, limit);
}

// A speech server on 127.0.0.1 whose answer the test chooses per request.
class FakeSpeechServer {
public:
    using Answer = std::function<std::string(const httplib::Request&)>;

    // Returns only when the server is ready for requests, so a test can use the address at once.
    explicit FakeSpeechServer(Answer answer) : m_answer(std::move(answer)) {
        m_http.Get("/server/yandex_speech_3.php",
                   [this](const httplib::Request& req, httplib::Response& res) {
                       {
                           // The lock covers only the recording. The answer is made outside it
                           // because some tests block there for seconds while they poll targets().
                           // Recording first also lets them see a request that is still waiting
                           // for its answer.
                           std::lock_guard lk(m_mutex);
                           m_targets.push_back(req.target);
                       }
                       res.set_content(m_answer(req), "application/octet-stream");
                   });
        // Binding happens before the thread starts, so the port is known before baseUrl() can be
        // called.
        m_port = m_http.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_http.listen_after_bind(); });
        // Waits for the listening loop, which the destructor's stop() has to end; otherwise a very
        // short test could stop a server that was not yet running.
        while (!m_http.is_running())
            std::this_thread::sleep_for(1ms);
    }
    ~FakeSpeechServer() {
        // stop() makes the listening call return, and only then can the join finish.
        m_http.stop();
        m_thread.join();
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/server/").arg(m_port); }
    std::vector<std::string> targets() {
        // Hands out a copy made under the lock, so the caller can read it while further requests
        // arrive.
        std::lock_guard lk(m_mutex);
        return m_targets;
    }

private:
    // Called on the server's threads. Whatever a test's lambda captures by reference must
    // therefore be declared before the server.
    Answer m_answer;
    httplib::Server m_http;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    // Path and query of each request in order of arrival, guarded by m_mutex.
    std::vector<std::string> m_targets;
};

// A WAV of `bytes` bytes, as the fake server sends it.
std::string wav(int bytes) {
    // The conversion keeps the full length, so zero bytes in the sound do not cut it short.
    return test::wavOfSize(bytes).toStdString();
}

// The body size the fake server answers is the sentence itself ("1999"):
// a message below 2000 bytes, a WAV from there on.
std::string sizedBody(const httplib::Request& req) {
    const std::string t = req.get_param_value("text");
    // Takes the leading digits. For pure digits the search finds nothing, and substr() then takes
    // the whole text. A sentence without a leading digit would make stoul() throw.
    const std::size_t n =
        static_cast<std::size_t>(std::stoul(t.substr(0, t.find_first_not_of("0123456789"))));
    if (n >= 2000) return wav(static_cast<int>(n));
    std::string body = "Нет звука: ";
    // Counted in bytes: the Cyrillic prefix takes 19, so "1999" adds 1980 dots.
    body.resize(n, '.');
    return body;
}

// A loopback port with nothing listening on it.
int unusedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    // The port stays 0, which lets the system choose a free one; getsockname() then tells which.
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

struct DownloadFixture : ::testing::Test {
    void startWorker(const QString& baseUrl, DownloadOptions options = {}) {
        // All settings are in place before the worker starts, so its first request already carries
        // them.
        pipeline.request().setBaseUrl(baseUrl);
        pipeline.request().setGameTitle(QStringLiteral("Fallout 4"));
        pipeline.request().setGameId(QStringLiteral("12"));
        pipeline.request().setToken(kToken);
        // A test may call this twice. The new worker is built before the old one is destroyed, so
        // the old one must have been stopped first.
        worker = std::make_unique<DownLoadVoice>(
            pipeline.playSlots(), pipeline.request(), dispatcher, log,
            [this](const QString& l) { labels.append(l); }, options);
        worker->start();
    }
    void TearDown() override {
        dispatcher.shutDown();
        // The worker is null if a test ends before starting one.
        if (worker) worker->stop();
    }
    int queue(const QString& text) { return pipeline.queueSentence(text, "ermil", "Yandex", {}); }
    // Counts failed sentences as well, so it says that they were dealt with and not that they have
    // sound.
    bool handedOver(int count) {
        return waitUntil([&] { return pipeline.playSlots().playList().count() >= count; });
    }

    // An unusual text, so that a search of the log finds it if it ever gets there.
    const QString kToken = QStringLiteral("SECRET-TOKEN-42");
    test::ListLog log;
    core::UiDispatcher dispatcher;
    VoicePipeline pipeline{&log};
    QStringList labels;
    // Declared last and so destroyed first, while the pipeline, dispatcher and log it refers to
    // still exist.
    std::unique_ptr<DownLoadVoice> worker;
};

TEST(SpeechRequest, UrlIsBuiltAndEncodedByteForByte) {
    SpeechRequest r{QStringLiteral("да, стой!"), "ru-RU", "Yandex", "ermil", "Fallout 4", "0123abcdef", "12"};
    // The order of the parameters is part of the check. Cyrillic letters become two escaped UTF-8
    // bytes each, the comma is escaped, "!" stays, and the space in the game title becomes a plus.
    EXPECT_EQ(buildSpeechUrl("http://127.0.0.1:47511/server/", r),
              QByteArray(
                  "http://127.0.0.1:47511/server/yandex_speech_3.php?text=%D0%B4%D0%B0%2C+%D1%81%D1%82%D0%BE"
                  "%D0%B9!&lang=ru-RU&vender=Yandex&voice=ermil&game=Fallout+4&token=0123abcdef&id_game=12"));

    EXPECT_EQ(urlEncode("AZaz09!$'()*-.@_"), QByteArray("AZaz09!$'()*-.@_"));
    // The tilde is escaped here, although many URL encoders leave it alone.
    EXPECT_EQ(urlEncode(" &=#+/%?~\"\t"), QByteArray("+%26%3D%23%2B%2F%25%3F%7E%22%09"));
    // Escaping works on UTF-8 bytes: two for the letter, three for the ellipsis.
    EXPECT_EQ(urlEncode(QStringLiteral("ё…")), QByteArray("%D1%91%E2%80%A6"));
    // A token can no longer smuggle in parameters.
    r.token = "a&id_game=1";
    // "&" and "=" inside the token are escaped, so the query has one real id_game, the 12 at the
    // end.
    EXPECT_TRUE(buildSpeechUrl("b/", r).endsWith("&token=a%26id_game%3D1&id_game=12"));

    // An empty setting means the bundled server. A given address gets its missing slash, because
    // the script name is simply appended to it.
    EXPECT_EQ(speechServerBaseUrl(""), QStringLiteral("http://127.0.0.1:47511/server/"));
    EXPECT_EQ(speechServerBaseUrl("http://tts.example/server"), "http://tts.example/server/");
}

TEST_F(DownloadFixture, SentencesOfOneLineAreFetchedInOrderWithTheGame) {
    FakeSpeechServer server([](const httplib::Request&) { return wav(2500); });
    startWorker(server.baseUrl());
    // Two sentences in one line, so one assignment fills two slots and causes two requests.
    QString line = QStringLiteral("Стой. Кто идёт?");
    test::AssignmentFixture grids;
    ASSERT_EQ(pipeline.assignVoice(QStringLiteral("кто"), line, grids.grids(1), {}, {}).size(), 2);
    ASSERT_TRUE(handedOver(2));
    // The time line and label follow each hand-over.
    ASSERT_TRUE(waitUntil([&] { return log.lines.size() >= 2 && labels.size() >= 4; }));

    const auto targets = server.targets();
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0],
              "/server/yandex_speech_3.php?text=%D0%A1%D1%82%D0%BE%D0%B9.&lang=ru-RU&vender=Yandex"
              "&voice=ermil&game=Fallout+4&token=SECRET-TOKEN-42&id_game=12");
    EXPECT_NE(targets[1].find("game=Fallout+4&"), std::string::npos);
    // Play list order is speaking order: slot 0 holds the first sentence.
    EXPECT_EQ(pipeline.playSlots().playList().snapshot(), QStringList({"0", "1"}));
    for (int n : {0, 1}) {
        EXPECT_EQ(pipeline.playSlots().status(n), kStatusDownloaded);
        EXPECT_EQ(pipeline.playSlots().slot(n).Files, test::wavOfSize(2500));
    }
    // Accepts a point or a comma, since the decimal sign depends on the locale.
    const QRegularExpression logLine(QStringLiteral("^♫ \\[cкачал за = \\d+[.,]\\d\\d сек\\]$"));
    ASSERT_EQ(log.lines.size(), 2);
    for (const QString& l : log.lines) {
        EXPECT_TRUE(logLine.match(l).hasMatch()) << l.toStdString();
        EXPECT_FALSE(l.contains(kToken));
    }
    ASSERT_EQ(labels.size(), 4);
    // Each sentence sets the label twice, first to empty and then to its time, which makes four
    // entries for two.
    EXPECT_EQ(labels[0], "");
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^Cкачал за = \\d+[.,]\\d\\d сек$")).match(labels[1]).hasMatch())
        << labels[1].toStdString();
}

TEST_F(DownloadFixture, BodiesUnder2000BytesAreFailures) {
    FakeSpeechServer server(&sizedBody);
    startWorker(server.baseUrl());
    const int short1 = queue("1999");
    const int full = queue("2000");
    ASSERT_TRUE(handedOver(2));
    // The failed slot keeps its place in front of the good one, so playback can pass over it in
    // order.
    EXPECT_EQ(pipeline.playSlots().playList().snapshot(),
              QStringList({QString::number(short1), QString::number(full)}));
    EXPECT_EQ(pipeline.playSlots().status(short1), kStatusFailed);
    EXPECT_TRUE(pipeline.playSlots().slot(short1).Files.isEmpty());
    EXPECT_EQ(pipeline.playSlots().status(full), kStatusDownloaded);
    EXPECT_EQ(pipeline.playSlots().slot(full).Files.size(), 2000);
    // Four lines: two for the failure, one with the text the server sent in place of sound, and
    // one for the good sentence.
    ASSERT_TRUE(waitUntil([&] { return log.lines.size() >= 4; }));

    ASSERT_EQ(log.lines.size(), 4);
    EXPECT_EQ(log.lines[0], QStringLiteral("♫ ошибка, звуковой файл меньше 2 кб"));
    EXPECT_EQ(log.lines[1], QStringLiteral("[!]1999[!]"));
    EXPECT_TRUE(log.lines[2].startsWith(QStringLiteral("Нет звука: ...")));
    EXPECT_TRUE(log.lines[3].startsWith(QStringLiteral("♫ [cкачал за = ")));
}

TEST_F(DownloadFixture, AServerThatAnswersWithoutSpeechIsLoggedOnceWithItsAddress) {
    // Every sentence starting with "отказ" is refused as a server that does
    // not take the token refuses it; "страница" gets a page of another
    // service; anything else is spoken.
    const std::string refusal = "Ошибка: токен не принят, войдите в аккаунт заново";
    FakeSpeechServer server([&](const httplib::Request& req) {
        const std::string t = req.get_param_value("text");
        // rfind() at position 0 tests for a prefix without searching the rest of the text.
        if (t.rfind("отказ", 0) == 0) return refusal;
        if (t.rfind("страница", 0) == 0) return std::string(3000, 'x');
        return wav(3000);
    });
    startWorker(server.baseUrl());
    const QStringList sentences = {"отказ 1", "отказ 2",    "отказ 3",   "речь",
                                   "отказ 4", "страница 1", "страница 2"};
    for (const QString& s : sentences)
        queue(s);
    ASSERT_TRUE(handedOver(static_cast<int>(sentences.size())));
    // Nine lines for seven sentences: three for the first refusal, none for the next two, one for
    // the speech, three for the fourth refusal, two for the first page and none for the second.
    ASSERT_TRUE(waitUntil([&] { return log.lines.size() >= 9; }));

    // Cuts the path off, leaving scheme, host and port, as the log names the server.
    const QString address = server.baseUrl().chopped(QStringLiteral("/server/").size());
    const QString refused = QString::fromStdString(refusal) +
                            QStringLiteral(" — ответ сервера озвучки %1 (HTTP 200)").arg(address) +
                            kRefusalLoggedOnce;
    ASSERT_EQ(log.lines.size(), 9) << log.lines.join('\n').toStdString();
    // The first refusal names the server; its repeats fail silently ...
    EXPECT_EQ(log.lines.mid(0, 3), QStringList({kDownloadFailedLine, "[!]отказ 1[!]", refused}));
    EXPECT_TRUE(log.lines[3].startsWith(QStringLiteral("♫ [cкачал за = ")));
    // ... until the server has answered with speech in between.
    EXPECT_EQ(log.lines.mid(4, 3), QStringList({kDownloadFailedLine, "[!]отказ 4[!]", refused}));
    // An answer that is no sound at all: once, with the address.
    EXPECT_EQ(log.lines[7],
              kDownloadErrorPrefix +
                  QStringLiteral("ответ %1 (HTTP 200, 3000 байт) не является звуком: ").arg(address) +
                  audio::audioFormatProblem(QByteArray(3000, 'x')) + kRefusalLoggedOnce);
    EXPECT_EQ(log.lines[8], QStringLiteral("[!]страница 1[!]"));
    // Only index 3 was spoken. The repeats that log nothing are still marked as failed.
    for (int n = 0; n < sentences.size(); ++n)
        EXPECT_EQ(pipeline.playSlots().status(n), n == 3 ? kStatusDownloaded : kStatusFailed) << n;
}

TEST_F(DownloadFixture, UnreachableServerFailsEverySentenceWithoutHanging) {
    const int closedPort = unusedPort();
    startWorker(QStringLiteral("http://127.0.0.1:%1/server/").arg(closedPort),
                {std::chrono::milliseconds(20000), 100ms});
    QElapsedTimer t;
    t.start();
    const QStringList sentences = {QStringLiteral("Раз."), QStringLiteral("Два."), QStringLiteral("Три.")};
    for (const QString& s : sentences)
        queue(s);
    ASSERT_TRUE(handedOver(3));
    EXPECT_LT(t.elapsed(), 5000); // refused at once, not after the time-out
    // Each failure says what to check, without the request's token.
    QStringList expected;
    // Two lines for every sentence: unlike refusals with the same text, repeated connection errors
    // are all logged.
    for (const QString& s : sentences)
        expected << QStringLiteral("♫ ошибка загрузки звука: сервер озвучки http://127.0.0.1:%1 не принимает "
                                   "соединения — он не запущен или в настройке SpeechServer неверный адрес")
                        .arg(closedPort)
                 << "[!]" + s + "[!]";
    EXPECT_EQ(log.lines, expected);
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(pipeline.playSlots().status(n), kStatusFailed);
}

TEST_F(DownloadFixture, ServerThatNeverAnswersTimesOutAndStopDoesNotWait) {
    // Declared before the server, so it still exists while a handler may be reading it.
    std::atomic<bool> release{false};
    FakeSpeechServer server([&](const httplib::Request&) {
        // Holds the answer for up to 5 s, far beyond the 400 ms limit of the first worker. The
        // flag lets the handler go sooner.
        for (int i = 0; i < 500 && !release.load(); ++i)
            std::this_thread::sleep_for(10ms);
        return wav(3000);
    });
    startWorker(server.baseUrl(), {std::chrono::milliseconds(400), 100ms});
    QElapsedTimer t;
    t.start();
    const int n = queue(QStringLiteral("Алло?"));
    ASSERT_TRUE(handedOver(1));
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(pipeline.playSlots().status(n), kStatusFailed);

    // The default 90 s limit: stopping the worker abandons the wait at once.
    worker->stop();
    startWorker(server.baseUrl());
    queue(QStringLiteral("Ещё раз?"));
    // The second request must have reached the server; otherwise the worker would be stopped while
    // idle and the time would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return server.targets().size() == 2; }));
    t.restart();
    // TearDown makes both calls again, so each must accept being repeated.
    dispatcher.shutDown();
    worker->stop();
    EXPECT_LT(t.elapsed(), 3000);
    // Frees the handler before the server is destroyed, so the join there has little to wait for.
    release = true;
}

TEST_F(DownloadFixture, SlotsOfOtherVendorsAreFreedWithoutARequest) {
    FakeSpeechServer server([](const httplib::Request&) { return wav(2500); });
    startWorker(server.baseUrl());
    pipeline.queueSentence(QStringLiteral("Чужой голос."), "nova", "Other", {});
    const int ours = queue(QStringLiteral("Свой голос."));
    ASSERT_TRUE(handedOver(1));
    // One request for two sentences: the other vendor's was never sent.
    EXPECT_EQ(server.targets().size(), 1u);
    EXPECT_EQ(pipeline.playSlots().playList().snapshot(), QStringList({QString::number(ours)}));
    // Only our slot is still in use, so the other one was given back without going through the
    // play list.
    EXPECT_EQ(pipeline.playSlots().freeCount(), kPlaySlotCount - 1);
}

TEST_F(DownloadFixture, StopAndClearWhileFetchingLeavesOnlyTheHeldSentence) {
    // The gate is declared before the server because its handler uses all three variables.
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    FakeSpeechServer server([&](const httplib::Request&) {
        std::unique_lock lk(m);
        // The 5 s limit keeps a failed test from leaving the handler blocked for good.
        cv.wait_for(lk, 5s, [&] { return open; });
        return wav(2100);
    });
    startWorker(server.baseUrl());
    const int held = queue(QStringLiteral("Первая."));
    // Makes sure the first sentence has left the queue and is being fetched, so that exactly three
    // remain on the download list.
    ASSERT_TRUE(waitUntil([&] { return server.targets().size() == 1; }));
    for (const char* s : {"Вторая.", "Третья.", "Четвёртая."})
        queue(QString::fromUtf8(s));
    ASSERT_EQ(pipeline.playSlots().downloadList().count(), 3);

    pipeline.stopAndClear();
    // The three queued slots are freed at once. The one being fetched stays taken, since its
    // answer is still to come.
    EXPECT_EQ(pipeline.playSlots().freeCount(), kPlaySlotCount - 1);
    {
        // The flag changes under the mutex, so the handler cannot miss the notification between
        // its check and its wait.
        std::lock_guard lk(m);
        open = true;
    }
    cv.notify_all();
    ASSERT_TRUE(handedOver(1));
    std::this_thread::sleep_for(300ms); // three polls: nothing else is fetched
    EXPECT_EQ(server.targets().size(), 1u);
    // The held sentence finishes normally: clearing does not cancel a fetch that has begun.
    EXPECT_EQ(pipeline.playSlots().status(held), kStatusDownloaded);
    EXPECT_EQ(pipeline.playSlots().playList().snapshot(), QStringList({QString::number(held)}));
}

} // namespace
} // namespace glx::voice
