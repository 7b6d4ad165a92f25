#pragma once

#include <httplib.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace glx::server {

// Limits of the HTTP layer. A request line must hold the longest speech
// text URL-encoded (4000 bytes, each byte up to "%XX") with its other values.
inline constexpr std::size_t kMaxRequestLineBytes = 20 * 1024;
inline constexpr std::size_t kMaxHeaderBytes = 16 * 1024; // all header lines together
inline constexpr std::size_t kMaxHeaderCount = 64;
inline constexpr std::size_t kMaxBodyBytes = 16 * 1024; // no route reads a body
inline constexpr int kHeadTimeoutMs = 10000;            // the whole request head, from its first byte
inline constexpr int kIdleTimeoutMs = 5000; // a kept-alive connection waiting for the next request
inline constexpr int kWriteTimeoutMs = 10000;
inline constexpr int kMaxRequestsPerConnection = 1000;
inline constexpr std::size_t kWorkerThreads = 64;

struct HttpRequest {
    std::string method;
    std::string target; // as sent: path and query
    std::string path;
    std::string remoteAddress;
    std::map<std::string, std::string> headers; // names in lower case
    std::smatch match;                          // of the route's pattern on `path`
};

struct HttpAnswer {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
};

// The server's HTTP/1.1 front: cpp-httplib accepts the connections and runs
// them on its thread pool; each connection is read here, with limits that a
// service open to many clients needs:
//  - the request head must arrive whole within kHeadTimeoutMs, so clients
//    that trickle header lines give a worker back within that time;
//  - request line, header size and count, and body are capped (414, 431,
//    413); a repeated Content-Length or one beside Transfer-Encoding is
//    refused (400), a chunked body is not taken (501);
//  - pipelined requests are answered one after the other, in order;
//  - stop() ends every connection within a fraction of a second.
// GET and HEAD are served; routes match the path with a regular expression.
class HttpFront : public httplib::Server {
public:
    using Route = std::function<HttpAnswer(const HttpRequest&)>;
    using Log = std::function<void(const HttpRequest&, int status)>;

    HttpFront();
    void route(const std::string& pattern, Route handler, bool logged = false);
    void setLog(Log log) { m_log = std::move(log); }
    // Ends the listening socket and every open connection.
    void halt();

private:
    bool process_and_close_socket(socket_t sock) override;
    HttpAnswer dispatch(HttpRequest& req, bool* logged);

    struct Entry {
        std::regex pattern;
        Route handler;
        bool logged;
    };
    std::vector<Entry> m_routes;
    Log m_log;
    std::atomic<bool> m_halting{false};
};

// The value of a header as the front's messages name it (e.g. 413's text).
const char* httpStatusText(int status);

} // namespace glx::server
