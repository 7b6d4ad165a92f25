#pragma once

#include "server/speech_service.h"

#include <memory>
#include <string>
#include <thread>

namespace glx::server {

class AccountService;
class HttpFront;
struct HttpRequest;

inline constexpr const char* kSpeechPath = "/server/yandex_speech_3.php";

// The bundled server: the speech endpoint and, once serveAccounts() was
// called, the account endpoints, on the HTTP front (see http_front.h).
// Requests are served concurrently by a thread pool.
class SpeechServer {
public:
    explicit SpeechServer(SpeechService::TokenCheck check = {});
    ~SpeechServer();
    SpeechServer(const SpeechServer&) = delete;
    SpeechServer& operator=(const SpeechServer&) = delete;

    // Adds the account routes; call before serving. `service` outlives the
    // server. Account requests are logged to stderr as method, path and
    // status: their query strings carry passwords and never are.
    void serveAccounts(AccountService& service);

    // Behind a reverse proxy on the same machine: the client's address is
    // taken from the proxy's X-Real-IP header (for counting failed sign-ins).
    void trustProxyHeader(bool on) { m_trustProxy = on; }

    // Binds host:port (port 0: any free port). False when binding failed,
    // also when another process listens on the port; bindError() says why.
    bool bind(const std::string& host, int port);
    const std::string& bindError() const { return m_bindError; }
    int port() const { return m_port; }
    // Serves until stop(); blocks the calling thread.
    bool listen();
    // bind() then serve on an own thread.
    bool start(const std::string& host, int port);
    void stop();

private:
    std::string clientAddress(const HttpRequest& req) const;

    std::unique_ptr<HttpFront> m_http;
    SpeechService m_service;
    std::thread m_thread;
    int m_port = 0;
    int m_listenSocket = -1; // the socket bind() made, while it lives
    std::string m_bindError;
    bool m_trustProxy = false;
};

} // namespace glx::server
