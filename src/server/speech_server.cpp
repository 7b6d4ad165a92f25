#include "server/speech_server.h"

#include <httplib.h>

#include <chrono>

namespace glx::server {

SpeechServer::SpeechServer(SpeechService::TokenCheck check)
    : m_http(std::make_unique<httplib::Server>()), m_service(std::move(check)) {
    // Headers and body go out in separate writes: without this a short answer
    // waits for the client's delayed acknowledgement (about 40 ms).
    m_http->set_tcp_nodelay(true);
    m_http->Get(kSpeechPath, [this](const httplib::Request& req, httplib::Response& res) {
        SpeechParams p;
        p.hasText = req.has_param("text");
        p.text = req.get_param_value("text");
        p.lang = req.get_param_value("lang");
        p.vendor = req.get_param_value("vender");
        p.voice = req.get_param_value("voice");
        p.game = req.get_param_value("game");
        p.token = req.get_param_value("token");
        p.idGame = req.get_param_value("id_game");
        SpeechReply reply = m_service.answer(p);
        res.status = reply.status;
        res.set_content(std::move(reply.body), reply.contentType.c_str());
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
