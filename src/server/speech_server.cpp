#include "server/speech_server.h"

#include "server/account_service.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <map>

namespace glx::server {

namespace {

using QueryParams = std::map<std::string, std::string>;

// The library's own parameter parsing keeps "+" as it is; our clients
// encode a blank as "+", so the query is decoded here. The first of
// repeated keys wins.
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
    : m_http(std::make_unique<httplib::Server>()), m_service(std::move(check)) {
    // Headers and body go out in separate writes: without this a short answer
    // waits for the client's delayed acknowledgement (about 40 ms).
    m_http->set_tcp_nodelay(true);
    m_http->Get(kSpeechPath, [this](const httplib::Request& req, httplib::Response& res) {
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
        res.status = reply.status;
        res.set_content(std::move(reply.body), reply.contentType.c_str());
    });
}

void SpeechServer::serveAccounts(AccountService& service) {
    m_http->Get(kAccountRoute, [&service](const httplib::Request& req, httplib::Response& res) {
        const AccountReply reply = service.answer(req.matches[1].str(), parseQuery(req.target));
        res.status = reply.status;
        res.set_content(reply.body, "text/plain; charset=utf-8");
    });
    m_http->set_logger([](const httplib::Request& req, const httplib::Response& res) {
        if (req.path.find(".php") == std::string::npos || req.path.find(kSpeechPath) != std::string::npos)
            return;
        std::fprintf(stderr, "glossivox-server: %s %s %d\n", req.method.c_str(), req.path.c_str(),
                     res.status);
    });
    // An over-long request line is refused by the library before any route
    // runs; say so in words the launcher can show.
    m_http->set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.status == 414) res.set_content("Ошибка: слишком длинный запрос", "text/plain; charset=utf-8");
    });
}

SpeechServer::~SpeechServer() {
    stop();
}

bool SpeechServer::bind(const std::string& host, int port) {
    if (port == 0) {
        m_port = m_http->bind_to_any_port(host.c_str());
        return m_port > 0;
    }
    if (!m_http->bind_to_port(host.c_str(), port)) return false;
    m_port = port;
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
    m_http->stop();
    if (m_thread.joinable()) m_thread.join();
}

} // namespace glx::server
