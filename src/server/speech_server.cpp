#include "server/speech_server.h"

#include "server/account_service.h"
#include "server/http_front.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>

#include <sys/socket.h>

namespace glx::server {

namespace {

using QueryParams = std::map<std::string, std::string>;

// Our clients encode a blank as "+", so "+" is decoded as a blank. The
// first of repeated keys wins.
QueryParams parseQuery(const std::string& target) {
    QueryParams out;
    const auto qm = target.find('?');
    if (qm == std::string::npos) return out;
    std::size_t pos = qm + 1;
    while (pos <= target.size()) {
        std::size_t amp = target.find('&', pos);
        if (amp == std::string::npos) amp = target.size();
        const std::string pair = target.substr(pos, amp - pos);
        if (!pair.empty()) {
            const auto eq = pair.find('=');
            const std::string key = httplib::detail::decode_url(pair.substr(0, eq), true);
            const std::string val = eq == std::string::npos
                                        ? std::string()
                                        : httplib::detail::decode_url(pair.substr(eq + 1), true);
            out.emplace(key, val);
        }
        pos = amp + 1;
    }
    return out;
}

std::string value(const QueryParams& q, const char* key) {
    const auto it = q.find(key);
    return it == q.end() ? std::string() : it->second;
}

} // namespace

SpeechServer::SpeechServer(SpeechService::TokenCheck check)
    : m_http(std::make_unique<HttpFront>()), m_service(std::move(check)) {
    // The port is this server's alone: no SO_REUSEPORT, which would let a
    // second server listen on it too and take half of the connections.
    // SO_REUSEADDR only lets a restarted server bind while the old
    // connections linger in TIME_WAIT.
    m_http->set_socket_options([this](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        m_listenSocket = sock;
    });
    m_http->route(kSpeechPath, [this](const HttpRequest& req) {
        const QueryParams q = parseQuery(req.target);
        SpeechParams p;
        p.hasText = q.count("text") > 0;
        p.text = value(q, "text");
        p.lang = value(q, "lang");
        p.vendor = value(q, "vender");
        p.voice = value(q, "voice");
        p.game = value(q, "game");
        p.token = value(q, "token");
        p.idGame = value(q, "id_game");
        SpeechReply reply = m_service.answer(p);
        return HttpAnswer{reply.status, std::move(reply.contentType), std::move(reply.body)};
    });
}

void SpeechServer::serveAccounts(AccountService& service) {
    m_http->route(
        kAccountRoute,
        [this, &service](const HttpRequest& req) {
            AccountReply reply =
                service.answer(req.match[1].str(), parseQuery(req.target), clientAddress(req));
            HttpAnswer a;
            a.status = reply.status;
            a.body = std::move(reply.body);
            return a;
        },
        true);
    // Account requests are logged by path: their query strings carry
    // passwords and never are.
    m_http->setLog([](const HttpRequest& req, int status) {
        std::fprintf(stderr, "glossivox-server: %s %s %d\n", req.method.c_str(), req.path.c_str(), status);
    });
}

std::string SpeechServer::clientAddress(const HttpRequest& req) const {
    // Only a proxy on this machine is believed about whom it forwards.
    if (m_trustProxy && (req.remoteAddress == "127.0.0.1" || req.remoteAddress == "::1")) {
        const auto it = req.headers.find("x-real-ip");
        if (it != req.headers.end() && !it->second.empty() && it->second.size() <= 64) return it->second;
    }
    return req.remoteAddress;
}

SpeechServer::~SpeechServer() {
    stop();
}

bool SpeechServer::bind(const std::string& host, int port) {
    errno = 0;
    const bool ok = port == 0 ? (m_port = m_http->bind_to_any_port(host.c_str())) > 0
                              : m_http->bind_to_port(host.c_str(), port);
    if (!ok) {
        m_bindError = errno == EADDRINUSE ? std::string("the port is already in use")
                      : errno != 0        ? std::string(std::strerror(errno))
                                          : std::string("the address is not available");
        return false;
    }
    if (port != 0) m_port = port;
    // The HTTP library listens with a backlog of 5: when many players'
    // clients connect at once, the rest wait for the kernel to retry their
    // handshakes, seconds later. Listening again only enlarges the queue.
    if (m_listenSocket >= 0) ::listen(m_listenSocket, SOMAXCONN);
    return true;
}

bool SpeechServer::listen() {
    return m_http->listen_after_bind();
}

bool SpeechServer::start(const std::string& host, int port) {
    if (!bind(host, port)) return false;
    // The socket already listens after bind(): early clients wait in its backlog.
    m_thread = std::thread([this] { m_http->listen_after_bind(); });
    // stop() only reaches a server that is already running: wait for that,
    // so that a quick start/stop pair never leaves the thread blocked.
    for (int i = 0; i < 2000 && !m_http->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void SpeechServer::stop() {
    m_http->halt();
    if (m_thread.joinable()) m_thread.join();
}

} // namespace glx::server
