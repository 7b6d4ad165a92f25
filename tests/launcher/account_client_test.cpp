// A server that answers the launcher's account requests, but refuses them or
// is no account server at all: the launcher's log names the address and the
// answer once, not once per request, and never the password.
#include "launcher/account_client.h"

#include <httplib.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace glx::launcher {
namespace {

// A loopback listener that answers every connection with bytes that are
// not HTTP and closes it.
class NotHttpServer {
public:
    // Port 0 in the zeroed address lets the kernel pick a free port, which getsockname() reads
    // back. listen() runs before the thread starts, so a client that connects right after
    // construction is queued and not refused.
    NotHttpServer() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        ::listen(m_fd, 8);
        m_thread = std::thread([this] {
            while (!m_stop) {
                const int c = ::accept(m_fd, nullptr, nullptr);
                if (c < 0) break;
                char buf[512];
                // The request is read before the answer goes out, because closing a socket with
                // unread input can reset the connection and lose the answer.
                [[maybe_unused]] const ssize_t got = ::recv(c, buf, sizeof buf, 0);
                [[maybe_unused]] const ssize_t sent =
                    ::send(c, "\x01\xfe binary chatter\n", 18, MSG_NOSIGNAL);
                ::close(c);
            }
        });
    }
    ~NotHttpServer() {
        // shutdown() makes the blocked accept() return an error, which ends the loop; without it
        // join() could wait for ever on a listener nobody connects to.
        m_stop = true;
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_thread.join();
    }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The two servers are asked in turn, three times each, so repeats must be held back per server
// even with the other's answers in between.
TEST(AccountClient, AServerThatRefusesOrSpeaksAnotherProtocolIsLoggedOnce) {
    // A server without the account routes, as a speech-only server is.
    httplib::Server http;
    http.Get(R"(/server/.*)", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("not found", "text/plain");
    });
    const int port = http.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { http.listen_after_bind(); });
    while (!http.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    NotHttpServer other;

    const QString refusing = QStringLiteral("http://127.0.0.1:%1/server/").arg(port);
    const QString foreign = QStringLiteral("http://127.0.0.1:%1/server/").arg(other.port());
    const QList<QPair<QString, QString>> values = {{"login", "gamer"}, {"password", "p&s#'Яx"}};
    QByteArray body;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
        // A 404 is still an HTTP answer: httpGet() returns true and hands over its body. Bytes
        // that are not HTTP give false, and the body left by the call before is emptied.
        EXPECT_TRUE(httpGet(accountUrl(refusing, "prod_login.php", values), &body));
        EXPECT_EQ(body, "not found");
        EXPECT_FALSE(httpGet(accountUrl(foreign, "prod_login.php", values), &body));
        EXPECT_TRUE(body.isEmpty());
    }
    const std::string said = testing::internal::GetCapturedStderr();
    http.stop();
    serving.join();

    const std::string refused = "glossivox: сервер аккаунтов http://127.0.0.1:" + std::to_string(port) +
                                " отказал в запросе prod_login.php: HTTP 404 «not found»; такие же ответы "
                                "дальше не записываются\n";
    const std::string notAccounts = "glossivox: по адресу http://127.0.0.1:" + std::to_string(other.port()) +
                                    " отвечает не сервер аккаунтов: на prod_login.php пришёл ответ не по "
                                    "протоколу HTTP (";
    // rfind(x, 0) can match only at position 0, so it tests how the log starts. This one is fatal
    // because the substr() below cuts off exactly this message.
    ASSERT_EQ(said.rfind(refused, 0), 0u) << said;
    const std::string rest = said.substr(refused.size());
    EXPECT_EQ(rest.rfind(notAccounts, 0), 0u) << said;
    EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), 1) << said; // each said once
    // '&' is percent-encoded as %26, so "p&s" of the password would read "p%26s" if the query were
    // logged.
    EXPECT_EQ(said.find("p%26s"), std::string::npos);
    EXPECT_EQ(said.find("password"), std::string::npos);
}

} // namespace
} // namespace glx::launcher
