// The HTTP layer as clients that misbehave meet it, over raw sockets on
// 127.0.0.1: slow heads, oversized and ambiguous requests, pipelining, and
// the program's stop on SIGTERM.
#include "server/http_front.h"
#include "server/speech_server.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <future>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace glx::server;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class Socket {
public:
    explicit Socket(int port) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(m_fd);
            // After a failed connect, -1 makes ok() false and keeps the destructor from closing
            // the descriptor a second time.
            m_fd = -1;
        }
    }
    ~Socket() {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }
    // False once the server has closed or reset the connection.
    bool send(const std::string& bytes) {
        // Without MSG_NOSIGNAL, writing to a connection the server has closed would raise SIGPIPE
        // and end the whole test program. A partly sent string counts as failure too.
        return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Everything the server sends until it closes (or `limit` passes).
    std::string readToClose(std::chrono::milliseconds limit = 20s, bool* closed = nullptr) {
        std::string out;
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{m_fd, POLLIN, 0};
            // Waiting in slices of 100 ms brings the loop back to its deadline check even when the
            // server sends nothing, so the limit is overrun by about one slice at most.
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[65536];
            const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
            // 0 is an orderly close and -1 an error such as a reset. Both count as closed, and
            // what arrived before is still returned.
            if (n <= 0) {
                if (closed) *closed = true;
                return out;
            }
            out.append(buf, static_cast<std::size_t>(n));
        }
        if (closed) *closed = false;
        return out;
    }

private:
    int m_fd = -1;
};

// The status codes and bodies of the answers in `raw`, in order.
std::vector<std::pair<int, std::string>> answers(const std::string& raw) {
    std::vector<std::pair<int, std::string>> out;
    std::size_t pos = 0;
    const std::regex status(R"(^HTTP/1\.1 (\d{3}) )");
    const std::regex length(R"(Content-Length: (\d+))", std::regex::icase);
    while (pos < raw.size()) {
        const std::size_t end = raw.find("\r\n\r\n", pos);
        if (end == std::string::npos) break;
        const std::string head = raw.substr(pos, end - pos);
        std::smatch s, l;
        // Parsing stops at the first head that is incomplete or has no Content-Length, so callers
        // check the number of answers before they look at one.
        if (!std::regex_search(head, s, status) || !std::regex_search(head, l, length)) break;
        const std::size_t n = std::stoul(l[1].str());
        // If the blank line starts at 40 and the length is 5, the body is bytes 44 to 48 and the
        // next answer starts at 49. A body cut short is returned as far as it goes, and pos then
        // lies past the end and stops the loop.
        out.emplace_back(std::stoi(s[1].str()), raw.substr(end + 4, n));
        pos = end + 4 + n;
    }
    return out;
}

std::string percent(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The bytes must be unsigned: the high bytes of UTF-8 could otherwise be negative and index
    // outside hex. Each byte becomes three characters, so "ж", bytes D0 B6, gives %D0%B6.
    for (unsigned char c : s) {
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

class HttpFrontTest : public ::testing::Test {
protected:
    // Each test gets a new server on a free port, so connections left by one test cannot affect
    // another.
    void SetUp() override { ASSERT_TRUE(server.start("127.0.0.1", 0)); }
    std::string speech(const std::string& query) const {
        // The head is left open after the Host line. The caller adds further header lines if it
        // wants them, and then the empty line that ends the head.
        return std::string("GET ") + kSpeechPath + "?" + query + " HTTP/1.1\r\nHost: x\r\n";
    }
    SpeechServer server;
};

TEST_F(HttpFrontTest, RequestsBeyondTheLimitsAreRefusedAndTheConnectionClosed) {
    const std::string get = speech("voice=zahar");
    struct Case {
        const char* name;
        std::string bytes;
        int status;
    };
    std::string manyHeaders = get;
    // The loop runs to kMaxHeaderCount inclusive, so these lines alone are one over the limit,
    // before Host is counted.
    for (std::size_t i = 0; i <= kMaxHeaderCount; ++i)
        manyHeaders += "X-H" + std::to_string(i) + ": v\r\n";
    // The first case declares 314572800 bytes but sends only 1 MiB, so the refusal has to come
    // from the declared length, not from counting what arrives. Only the POST case asks for the
    // connection to be closed; in the others the server must close it by itself.
    const Case cases[] = {
        {"a 300 MB body", get + "Content-Length: 314572800\r\n\r\n" + std::string(1 << 20, 'b'), 413},
        {"two Content-Length values", get + "Content-Length: 5\r\nContent-Length: 6\r\n\r\nhello!", 400},
        {"Content-Length beside Transfer-Encoding",
         get + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
        {"a chunked body", get + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 501},
        {"one header too many", manyHeaders + "\r\n", 431},
        {"one 20 KB header", get + "X-Big: " + std::string(kMaxHeaderBytes, 'h') + "\r\n\r\n", 431},
        {"a 30 KB address", speech("text=" + std::string(30000, 'a')) + "\r\n", 414},
        {"a folded header line", get + "X-A: 1\r\n continued\r\n\r\n", 400},
        {"HTTP/2.0", "GET / HTTP/2.0\r\n\r\n", 505},
        {"a request line without a version", "GET /\r\n\r\n", 400},
        {"POST", "POST " + std::string(kSpeechPath) + " HTTP/1.1\r\nConnection: close\r\n\r\n", 405},
    };
    for (const Case& c : cases) {
        Socket s(server.port());
        ASSERT_TRUE(s.ok());
        // The result is not checked, because the server may refuse and close before it has taken
        // all the bytes.
        s.send(c.bytes);
        bool closed = false;
        const auto got = answers(s.readToClose(20s, &closed));
        // One answer only: the rest of a refused request, such as a body, must not be taken for
        // another request and answered.
        ASSERT_EQ(got.size(), 1u) << c.name;
        EXPECT_EQ(got[0].first, c.status) << c.name;
        EXPECT_THAT(got[0].second, StartsWith("Ошибка")) << c.name;
        EXPECT_TRUE(closed) << c.name;
    }
}

TEST_F(HttpFrontTest, PipelinedRequestsAreAnsweredInOrder) {
    // The second request's body is the four bytes "GET ", directly followed by the third request.
    // If the body were left unread, the third request line would begin with "GET GET" and fail to
    // parse.
    Socket s(server.port());
    ASSERT_TRUE(s.ok());
    // Three requests in one packet; the second carries a small body that
    // must not be read as a request of its own.
    s.send(speech("voice=zahar") + "\r\n" + speech("text=a&voice=nobody") + "Content-Length: 4\r\n\r\nGET " +
           speech("text=" + std::string(kMaxTextBytes + 1, 'a') + "&voice=zahar") +
           "Connection: close\r\n\r\n");
    bool closed = false;
    const auto got = answers(s.readToClose(20s, &closed));
    ASSERT_EQ(got.size(), 3u);
    // Each request has a different mistake, so the three messages show the order of the answers as
    // well as their number.
    EXPECT_EQ(got[0], std::make_pair(400, std::string(kMsgNoText)));
    EXPECT_EQ(got[1], std::make_pair(400, std::string(kMsgUnknownVoice)));
    EXPECT_EQ(got[2], std::make_pair(400, std::string(kMsgTooLong)));
    EXPECT_TRUE(closed);
}

TEST_F(HttpFrontTest, TheLongestSpeechTextFitsTheAddress) {
    // Cyrillic letters are two bytes each, six characters once encoded.
    const std::string longest = [] {
        std::string t;
        // This stops at the largest even size within the limit: a limit of 10 or 11 bytes gives
        // five letters. One more letter makes 12 bytes, which is over the limit either way.
        while (t.size() + 2 <= kMaxTextBytes)
            t += "ж";
        return t;
    }();
    for (const auto& [text, expected] :
         {std::pair{longest, kMsgUnknownVoice}, {longest + "ж", kMsgTooLong}}) {
        Socket s(server.port());
        // The unknown voice shows that the longest text passed the length check, since the answer
        // is about the voice, and no speech has to be produced.
        s.send(speech("text=" + percent(text) + "&voice=nobody") + "Connection: close\r\n\r\n");
        const auto got = answers(s.readToClose());
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].second, expected) << text.size();
    }
}

// Clients that send their head one line a second.
struct Tricklers {
    explicit Tricklers(int port, int count) {
        for (int i = 0; i < count; ++i)
            done.push_back(std::async(std::launch::async, [port, this] {
                Socket s(port);
                // The empty line that ends a head is never sent, so the server keeps waiting for
                // more until its own time limit ends the request.
                bool open = s.send(std::string("GET ") + kSpeechPath + "?voice=zahar HTTP/1.1\r\n");
                for (int line = 0; open && line < 20 && !stop; ++line) {
                    std::this_thread::sleep_for(1s);
                    // Once the server has closed the connection a later send fails, which ends the
                    // loop before its 20 lines are used up.
                    open = s.send("X-Line-" + std::to_string(line) + ": slow\r\n");
                }
                const auto got = answers(s.readToClose(2s));
                // 0 stands for no complete answer and cannot be mistaken for a status code.
                return got.empty() ? 0 : got[0].first;
            }));
    }
    // Declared before done and so destroyed after it. A future from std::async waits for its
    // thread when destroyed, so the threads can read stop until the last one has ended.
    std::atomic<bool> stop{false};
    std::vector<std::future<int>> done;
};

TEST_F(HttpFrontTest, SlowHeadsNeitherBlockOthersNorStayForever) {
    Tricklers slow(server.port(), 50);
    // Gives the 50 slow clients time to connect and start their heads, so the requests below
    // really compete with them.
    std::this_thread::sleep_for(2s);
    for (int i = 0; i < 5; ++i) {
        Socket s(server.port());
        ASSERT_TRUE(s.ok());
        s.send(speech("voice=zahar") + "Connection: close\r\n\r\n");
        // The 5 s limit makes a request stuck behind the slow clients fail here, even if it would
        // be answered later.
        const auto got = answers(s.readToClose(5s));
        ASSERT_EQ(got.size(), 1u) << "request " << i << " was not answered beside the slow clients";
        EXPECT_EQ(got[0].second, kMsgNoText);
    }
    // Every slow head is cut off with a 408 once its time is up.
    for (auto& f : slow.done)
        EXPECT_EQ(f.get(), 408);
}

TEST(HttpFrontProgram, SigtermEndsTheServerWhileClientsHoldConnections) {
    QTemporaryDir data;
    QProcess p;
    p.start(QStringLiteral(GLX_DIST_DIR "/glossivox-server"), {"--port", "0", "--data", data.path()});
    // The port is chosen by the system, so the test has to wait for the line on standard output
    // that names it.
    ASSERT_TRUE(p.waitForReadyRead(20000)) << p.readAllStandardError().toStdString();
    const std::string banner = p.readAllStandardOutput().toStdString();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(banner, m, std::regex(R"(127\.0\.0\.1:(\d+))"))) << banner;
    const int port = std::stoi(m[1].str());
    Tricklers slow(port, 10);
    Socket idle(port); // a kept-alive connection between requests
    // HTTP/1.1 keeps a connection open unless told otherwise, so after this request the server
    // still holds it and waits for the next one.
    ASSERT_TRUE(idle.send(std::string("GET ") + kSpeechPath + " HTTP/1.1\r\n\r\n"));
    std::this_thread::sleep_for(1500ms);
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    // The slow clients would keep it for another 18 s.
    EXPECT_TRUE(p.waitForFinished(5000));
    // A process killed by the signal's default action would be reported as a crash. A normal exit
    // with 0 means the program handled SIGTERM and finished by itself.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    // The threads see this after their current one-second sleep, which shortens the wait when slow
    // is destroyed.
    slow.stop = true;
    if (p.state() != QProcess::NotRunning) p.kill();
}

} // namespace
