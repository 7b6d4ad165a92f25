// The speech download against a server that fails in every way a network
// can: each fault costs one sentence at most, is reported in a line a person
// can act on, and the next sentence still arrives.
#include "support/wait_until.h"
#include "fault_server.h"
#include "voice_fixture.h"

#include "core/ui_dispatcher.h"
#include "voice/download_voice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

namespace glx::voice {
namespace {

using namespace std::chrono_literals;
using test::FaultServer;
using test::wavOfSize;

using glx::test::waitUntil;

// The fixed seed gives the same bytes on every run, so a failure can be repeated.
QByteArray noise(int n) {
    std::mt19937 rng(11);
    QByteArray out(n, '\0');
    for (char& c : out)
        c = static_cast<char>(rng() & 0x7f); // no MPEG sync bytes
    return out;
}

// Promises `length` bytes without sending one. The caller decides how many follow: none for a
// stall, too few for a cut transfer.
QByteArray headersOnly(long long length) {
    return "HTTP/1.0 200 OK\r\nContent-Type: audio/wav\r\nContent-Length: " + QByteArray::number(length) +
           "\r\n\r\n";
}

// Zeros until the client stops reading.
void stream(FaultServer::Io& io) {
    // Up to 500 pieces of 1 MiB. A failed send means the client has closed the connection, and the
    // loop ends there.
    const QByteArray chunk(1 << 20, '\0');
    for (int i = 0; i < 500 && io.send(chunk); ++i) {
    }
}

// The key is the sentence the test queues, so the text alone chooses the fault. The handlers hold
// `good` by copy because they outlive this function.
std::map<std::string, FaultServer::Behaviour> behaviours() {
    const QByteArray good = wavOfSize(4000);
    return {
        {"ok", [good](FaultServer::Io& io) { io.send(FaultServer::response(good)); }},
        {"slow", [good](FaultServer::Io& io) { io.wait(700ms) && io.send(FaultServer::response(good)); }},
        {"stall", [](FaultServer::Io& io) { io.send(headersOnly(5000)) && io.wait(30s); }},
        {"trickle",
         [good](FaultServer::Io& io) {
             // 64 bytes every 300 ms: never silent for a receive time-out.
             if (!io.send(headersOnly(100000))) return;
             // The offset stays below 3900, so each piece is a full 64 bytes out of 4000. At this
             // pace the promised 100000 bytes would take almost eight minutes, and only the limit
             // on the whole transfer can end it.
             for (int i = 0; io.send(good.mid((i * 64) % 3900, 64)) && io.wait(300ms); ++i) {
             }
         }},
        {"truncated", [good](FaultServer::Io& io) { io.send(headersOnly(5000) + good.left(3000)); }},
        {"garbage", [](FaultServer::Io& io) { io.send("\x01\xfe" + noise(600)); }},
        {"noise", [](FaultServer::Io& io) { io.send(FaultServer::response(noise(3000))); }},
        {"b1999", [](FaultServer::Io& io) { io.send(FaultServer::response(wavOfSize(1999))); }},
        {"b2000", [](FaultServer::Io& io) { io.send(FaultServer::response(wavOfSize(2000))); }},
        {"t2000", [](FaultServer::Io& io) { io.send(FaultServer::response(QByteArray(2000, 'x'))); }},
        {"http500",
         [](FaultServer::Io& io) {
             QByteArray page;
             // Well above the 2000-byte minimum, so the page cannot be turned away merely for
             // being short.
             while (page.size() < 3000)
                 page += "<html><body>Internal Server Error</body></html>\n";
             io.send(FaultServer::response(page, 500));
         }},
        {"rate500", [](FaultServer::Io& io) { io.send(FaultServer::response(wavOfSize(4000, 500))); }},
        {"huge", [](FaultServer::Io& io) { io.send(headersOnly(500LL << 20)) && (stream(io), true); }},
        {"hugestream",
         [](FaultServer::Io& io) {
             // No length is announced here, so the size limit has to act on the bytes as they
             // arrive. In "huge" the header already gives the size away.
             if (io.send("HTTP/1.0 200 OK\r\nContent-Type: audio/wav\r\n\r\n")) stream(io);
         }},
    };
}

// Port 0 lets the system pick a free port. Closing the socket gives it up again, so a connection
// to it is refused.
int unusedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    // The address holds the port in network byte order.
    return ntohs(addr.sin_port);
}

TEST(DownloadFaults, EachFaultCostsOneSentenceWithAReasonAndTheQueueGoesOn) {
    struct Row {
        const char* text;
        bool downloaded;
        QString logged; // in the first line the fault adds
    };
    // The log writes the 1.5 s limit with the decimal sign of the system locale, so the expected
    // text is built the same way.
    const QString receive = QLocale::system().toString(1.5, 'f', 1);
    const std::vector<Row> rows{
        {"refused", false, QStringLiteral("не принимает соединения")},
        {"slow", true, QStringLiteral("♫ [cкачал за = ")},
        {"stall", false, QStringLiteral("не прислал данных за ") + receive + QStringLiteral(" с")},
        {"trickle", false, QStringLiteral("не уложилась в 3 с")},
        {"truncated", false, QStringLiteral("оборван")},
        {"garbage", false, QStringLiteral("не по протоколу HTTP")},
        {"noise", false, QStringLiteral("не является звуком: формат не распознан")},
        {"b1999", false, kDownloadFailedLine},
        {"b2000", true, QStringLiteral("♫ [cкачал за = ")},
        {"t2000", false, QStringLiteral("(HTTP 200, 2000 байт) не является звуком")},
        {"http500", false, QStringLiteral("(HTTP 500, ")},
        {"rate500", false, QStringLiteral("частота 500 Гц вне 1000–384000 Гц")},
        {"huge", false, QStringLiteral("больше 32 МБ")},
        {"hugestream", false, QStringLiteral("больше 32 МБ")},
    };

    FaultServer server(behaviours());
    const QString base = QStringLiteral("http://127.0.0.1:%1/server/").arg(server.port());
    // "refused" has no entry among the behaviours: its sentence is sent to this closed port
    // instead.
    const QString closed = QStringLiteral("http://127.0.0.1:%1/server/").arg(unusedPort());
    test::ListLog log;
    core::UiDispatcher dispatcher;
    VoicePipeline pipeline{&log};
    DownloadOptions options;
    // The two limits are told apart by the rows. "stall" is silent for longer than 1.5 s,
    // "trickle" pauses only 0.3 s and runs into the 3 s limit, and "slow" answers after 0.7 s and
    // passes both.
    options.receiveTimeout = 1500ms;
    options.transferTimeout = 3000ms;
    options.poll = 20ms;
    DownLoadVoice worker(pipeline.playSlots(), pipeline.request(), dispatcher, log, {}, options);
    worker.start();

    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        pipeline.request().setBaseUrl(QString::fromUtf8(row.text) == "refused" ? closed : base);
        // Log and play list grow through all rows, so each row counts from where it began.
        const qsizetype logBefore = log.lines.size();
        const int before = pipeline.playSlots().playList().count();
        QElapsedTimer clock;
        clock.start();
        const int fault = pipeline.queueSentence(QString::fromUtf8(row.text), "ermil", "Yandex", {});
        // A failed sentence is put on the play list too, so one more entry is expected whatever
        // the outcome.
        ASSERT_TRUE(waitUntil([&] { return pipeline.playSlots().playList().count() == before + 1; }, 20s));
        const qint64 faultMs = clock.elapsed();
        // Back to the working server before the next sentence, which matters after "refused".
        pipeline.request().setBaseUrl(base);
        const int next = pipeline.queueSentence(QStringLiteral("ok"), "ermil", "Yandex", {});
        ASSERT_TRUE(waitUntil([&] { return pipeline.playSlots().playList().count() == before + 2; }, 20s));
        // The log line can come after the play list entry, so it needs its own wait. Two new lines
        // are the least: one for the fault row and one for "ok".
        ASSERT_TRUE(waitUntil(
            [&] { return log.lines.size() > logBefore + 1 && log.lines.last().startsWith("♫ [c"); }, 5s));

        const QStringList added = log.lines.mid(logBefore);
        // The slot's status follows the row: a failure is marked in the slot as well as in the
        // log.
        EXPECT_EQ(pipeline.playSlots().status(fault), row.downloaded ? kStatusDownloaded : kStatusFailed);
        EXPECT_TRUE(added.first().contains(row.logged)) << added.join('\n').toStdString();
        if (!row.downloaded) {
            EXPECT_TRUE(pipeline.playSlots().slot(fault).Files.isEmpty());
            // The second line of a failure repeats the sentence between marks. value() gives an
            // empty string if that line is absent, so the check fails without reading past the
            // end.
            EXPECT_EQ(added.value(1), QStringLiteral("[!]") + row.text + QStringLiteral("[!]"));
        }
        for (const QString& l : added)
            EXPECT_FALSE(l.contains(QStringLiteral("token="))) << l.toStdString();
        EXPECT_EQ(pipeline.playSlots().status(next), kStatusDownloaded);
        // The next sentence gets exactly its own bytes, with nothing left over from the broken
        // transfer.
        EXPECT_EQ(pipeline.playSlots().slot(next).Files, wavOfSize(4000));
        // Bounded by the limits, never by the fault: 1.5 s receive, 3 s whole.
        EXPECT_LT(faultMs, 6000);
        std::printf("[ fault    ] %-10s %-10s %5lld ms  %s\n", row.text,
                    qPrintable(pipeline.playSlots().status(fault)), static_cast<long long>(faultMs),
                    qPrintable(added.first()));
    }
    // The cap held: the client stopped reading long before 500 MB.
    EXPECT_LT(server.bytesSent(), 200LL << 20);
    dispatcher.shutDown();
    worker.stop();
}

} // namespace
} // namespace glx::voice
