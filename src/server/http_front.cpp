/*
 * Serves HTTP/1.x connections on cpp-httplib's worker pool, but reads and parses the requests
 * itself. process_and_close_socket owns one socket: it collects bytes in a Connection until
 * headEnd finds a blank line, has parseHead check the head, drops any small body and calls
 * dispatch, which runs the first route that matches. The answer leaves through responseBytes and
 * writeAll, and the loop repeats while the connection is kept. Routes must be registered before
 * serving starts, because dispatch reads m_routes without a lock. halt raises the flag that the
 * waiting loops look at.
 */
#include "server/http_front.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace glx::server {

namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting connection looks whether the server is stopping.
constexpr int kStopCheckMs = 100;

HttpAnswer message(int status, const char* text) {
    HttpAnswer a;
    a.status = status;
    a.body = text;
    return a;
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Strips blanks and tabs at both ends; a value of nothing else becomes empty.
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Gives the address without the port, or an empty string when the peer cannot be read or is
// neither IPv4 nor IPv6.
std::string peerAddress(int sock) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (::getpeername(sock, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return {};
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&addr)->sin_addr, text, sizeof text);
    else if (addr.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&addr)->sin6_addr, text, sizeof text);
    return text;
}

// One client connection: bytes read ahead stay in `m_buffer`, so a request
// that follows in the same packet (pipelining) is the next one read.
class Connection {
public:
    // Ready means that at least one byte was added to the buffer. Closed covers both the client's
    // end of stream and a socket error.
    enum class Wait { Ready, Closed, TimedOut, Stopped };

    Connection(int sock, const std::atomic<bool>& halting) : m_sock(sock), m_halting(halting) {}

    std::string& buffer() { return m_buffer; }

    // Reads more bytes, waiting until `deadline`.
    Wait readMore(Clock::time_point deadline) {
        for (;;) {
            if (m_halting) return Wait::Stopped;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return Wait::TimedOut;
            pollfd p{m_sock, POLLIN, 0};
            // The wait is cut into slices so that the stop flag is seen soon: with 250 ms left it
            // polls for 100, 100 and about 50 ms. A slice without data, or one interrupted by a
            // signal, goes round the loop again.
            const int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), kStopCheckMs)));
            if (r < 0 && errno != EINTR) return Wait::Closed;
            if (r <= 0) continue;
            char chunk[8192];
            const ssize_t n = ::recv(m_sock, chunk, sizeof chunk, 0);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) return Wait::Closed;
            m_buffer.append(chunk, static_cast<std::size_t>(n));
            return Wait::Ready;
        }
    }

    bool writeAll(const std::string& bytes) {
        // One deadline for the whole answer, not one for each send, so a client that takes a few
        // bytes at a time does not extend it.
        const auto deadline = Clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
        std::size_t done = 0;
        while (done < bytes.size()) {
            if (m_halting || Clock::now() > deadline) return false;
            pollfd p{m_sock, POLLOUT, 0};
            const int r = ::poll(&p, 1, kStopCheckMs);
            if (r < 0 && errno != EINTR) return false;
            if (r <= 0) continue;
            // MSG_NOSIGNAL turns a write to a closed connection into an error; without it SIGPIPE
            // could end the whole process. send may take only part of the bytes, so `done` marks
            // where the next one starts.
            const ssize_t n = ::send(m_sock, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Ends the connection without losing the last answer: stop sending,
    // then read what the client still sends (briefly), so that closing with
    // unread bytes does not reset the connection under the answer.
    void closeGently() {
        ::shutdown(m_sock, SHUT_WR);
        const auto deadline = Clock::now() + std::chrono::milliseconds(500);
        char sink[4096];
        while (!m_halting && Clock::now() < deadline) {
            pollfd p{m_sock, POLLIN, 0};
            if (::poll(&p, 1, kStopCheckMs) <= 0) continue;
            // Zero means the client has closed its side as well, so there is nothing left to wait
            // for.
            if (::recv(m_sock, sink, sizeof sink, 0) <= 0) break;
        }
    }

private:
    int m_sock;
    // Refers to the server's own flag, so the server must outlive the connection.
    const std::atomic<bool>& m_halting;
    std::string m_buffer;
};

struct Head {
    HttpRequest request;
    std::size_t headBytes = 0;
    std::size_t bodyBytes = 0;
    bool keepAlive = false;
};

// Parses the head at the start of `buf` (which holds it whole, ending at
// `end`). Returns 0, or the status to refuse the request with.
int parseHead(const std::string& buf, std::size_t end, Head& head) {
    std::vector<std::string> lines;
    for (std::size_t pos = 0; pos < end;) {
        std::size_t nl = buf.find('\n', pos);
        if (nl == std::string::npos || nl > end) nl = end;
        std::size_t stop = nl;
        // Lines may end in CRLF or in a bare LF; both give the same text.
        if (stop > pos && buf[stop - 1] == '\r') --stop;
        lines.push_back(buf.substr(pos, stop - pos));
        pos = nl + 1;
    }
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    if (lines.empty()) return 400;

    const std::string& first = lines.front();
    // The first and the last blank split the line, so extra blanks end up inside the target and
    // are refused below. A line with a single blank, such as "GET /", has no version and gets 400.
    const auto sp1 = first.find(' ');
    const auto sp2 = first.rfind(' ');
    if (sp1 == std::string::npos || sp2 == sp1) return 400;
    HttpRequest& req = head.request;
    req.method = first.substr(0, sp1);
    req.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string version = first.substr(sp2 + 1);
    if (req.method.empty() || req.target.empty() || req.target.find(' ') != std::string::npos) return 400;
    // Another HTTP version, such as "HTTP/2.0", gets 505; a word that is no HTTP version gets 400.
    if (version != "HTTP/1.1" && version != "HTTP/1.0") return version.rfind("HTTP/", 0) == 0 ? 505 : 400;
    // Routes are matched on the path alone: "/a?b=1" gives "/a", while the target keeps the query.
    req.path = req.target.substr(0, req.target.find('?'));
    if (req.path.empty() || req.path.front() != '/') return 400;

    if (lines.size() - 1 > kMaxHeaderCount) return 431;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const auto colon = line.find(':');
        // No folded lines, no blank before the colon, no nameless fields.
        if (colon == std::string::npos || colon == 0 || line.front() == ' ' || line.front() == '\t' ||
            line[colon - 1] == ' ' || line[colon - 1] == '\t')
            return 400;
        // Names are kept in lower case, and the lookups below depend on it.
        const std::string name = lower(line.substr(0, colon));
        const std::string value = trim(line.substr(colon + 1));
        if (name == "content-length" || name == "transfer-encoding" || name == "host") {
            // One of each: two lengths that disagree are a request smuggled
            // past whatever stands in front of the server.
            if (req.headers.count(name)) return 400;
        }
        // A repeated header is joined into one value in order of arrival: "a" and then "b" become
        // "a, b".
        auto it = req.headers.find(name);
        if (it == req.headers.end())
            req.headers.emplace(name, value);
        else
            it->second += ", " + value;
    }
    const auto te = req.headers.find("transfer-encoding");
    const auto cl = req.headers.find("content-length");
    // A chunked body is not decoded, so its end, and the start of the next request, would be
    // unknown. With a length beside it the request contradicts itself and gets 400, not 501.
    if (te != req.headers.end()) return cl != req.headers.end() ? 400 : 501;
    if (cl != req.headers.end()) {
        const std::string& v = cl->second;
        // Digits only, so signs and lists are refused. At most 18 of them stay below 10^18, which
        // fits in 64 bits, so stoull cannot throw.
        if (v.empty() || v.size() > 18 ||
            !std::all_of(v.begin(), v.end(), [](unsigned char c) { return std::isdigit(c); }))
            return 400;
        head.bodyBytes = std::stoull(v);
        if (head.bodyBytes > kMaxBodyBytes) return 413;
    }
    const auto conn = req.headers.find("connection");
    const std::string connection = conn == req.headers.end() ? std::string() : lower(conn->second);
    // HTTP/1.1 keeps the connection unless told to close it; HTTP/1.0 closes it unless asked to
    // keep it.
    head.keepAlive = version == "HTTP/1.1" ? connection.find("close") == std::string::npos
                                           : connection.find("keep-alive") != std::string::npos;
    return 0;
}

// Where the head ends (just past its blank line), or npos.
std::size_t headEnd(const std::string& buf) {
    const std::size_t a = buf.find("\r\n\r\n");
    const std::size_t b = buf.find("\n\n");
    if (a == std::string::npos && b == std::string::npos) return std::string::npos;
    // The earlier of the two blank lines wins, so a later one in a body or a following request is
    // not taken for it. For "GET / HTTP/1.1\r\n\r\n" a is 14 and the result 18.
    if (b == std::string::npos || (a != std::string::npos && a + 2 < b)) return a + 4;
    return b + 2;
}

std::string responseBytes(const HttpAnswer& a, bool keepAlive, bool head) {
    std::string out = "HTTP/1.1 " + std::to_string(a.status) + " " + httpStatusText(a.status) + "\r\n";
    out += "Content-Type: " + a.contentType + "\r\n";
    // A HEAD answer states the length of the body that GET would send, though the body itself is
    // left out.
    out += "Content-Length: " + std::to_string(a.body.size()) + "\r\n";
    if (a.status == 405) out += "Allow: GET, HEAD\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    if (!head) out += a.body;
    return out;
}

} // namespace

const char* httpStatusText(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Payload Too Large";
    case 414:
        return "URI Too Long";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        // A status not listed above still needs some text for the status line.
        return "Status";
    }
}

HttpFront::HttpFront() {
    // The pool has a fixed number of threads, and a connection holds one of them until it closes,
    // idle time included.
    new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
}

// The pattern is compiled here, so a malformed one throws std::regex_error at registration and not
// during a request.
void HttpFront::route(const std::string& pattern, Route handler, bool logged) {
    m_routes.push_back({std::regex(pattern), std::move(handler), logged});
}

// The flag goes up before stop(), so open connections begin to wind down at once: their waits look
// at it every kStopCheckMs. A handler already running is not interrupted.
void HttpFront::halt() {
    m_halting = true;
    stop();
}

HttpAnswer HttpFront::dispatch(HttpRequest& req, bool* logged) {
    *logged = false;
    if (req.method != "GET" && req.method != "HEAD")
        return message(405, "Ошибка: сервер принимает только запросы GET");
    for (const Entry& e : m_routes) {
        // The pattern must match the whole path, and the first route registered wins. req.match
        // points into req.path, so a handler must not change the path while it uses the match.
        if (std::regex_match(req.path, req.match, e.pattern)) {
            *logged = e.logged;
            return e.handler(req);
        }
    }
    return message(404, "Ошибка: нет такой страницы");
}

bool HttpFront::process_and_close_socket(socket_t sock) {
    // Closes the socket on every way out, exceptions included. It is declared before `conn`, so it
    // is destroyed after it.
    struct Closer {
        int sock;
        ~Closer() { ::close(sock); }
    } closer{sock};
    // Headers and body go out in one write, but a kept-alive client's next
    // request must not wait for a delayed acknowledgement either.
    int yes = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    Connection conn(sock, m_halting);
    const std::string remote = peerAddress(sock);
    std::string& buf = conn.buffer();
    for (int served = 0; served < kMaxRequestsPerConnection && !m_halting; ++served) {
        // The first byte within the idle time, the whole head within the
        // head time (counted from the connection's start for its first request).
        const auto start = Clock::now();
        auto deadline = start + std::chrono::milliseconds(served == 0 ? kHeadTimeoutMs : kIdleTimeoutMs);
        bool begun = served == 0 || !buf.empty();
        // A pipelined request has bytes in the buffer already, so it gets the head time at once
        // and not the idle time.
        if (begun && served > 0) deadline = start + std::chrono::milliseconds(kHeadTimeoutMs);
        std::size_t end = headEnd(buf);
        int refusal = 0;
        while (end == std::string::npos) {
            const std::size_t lineEnd = buf.find('\n');
            // Without a newline yet, the whole buffer is the request line so far. Checking here
            // bounds the memory a client can fill before its head is complete.
            if ((lineEnd == std::string::npos ? buf.size() : lineEnd) > kMaxRequestLineBytes) {
                refusal = 414;
                break;
            }
            if (buf.size() > kMaxRequestLineBytes + kMaxHeaderBytes) {
                refusal = 431;
                break;
            }
            const Connection::Wait w = conn.readMore(deadline);
            if (w == Connection::Wait::Ready) {
                if (!begun) {
                    begun = true;
                    // The first byte ends the idle wait and starts the head time. Later bytes do
                    // not move the deadline, so a slowly sent head still runs out.
                    deadline = Clock::now() + std::chrono::milliseconds(kHeadTimeoutMs);
                }
                end = headEnd(buf);
                continue;
            }
            // A half-sent head is told why it was dropped; an idle
            // connection is just closed.
            if (w == Connection::Wait::TimedOut && !buf.empty()) refusal = 408;
            if (refusal == 0) {
                conn.closeGently();
                return true;
            }
            break;
        }
        Head head;
        if (refusal == 0) {
            // The limits are checked again because a head that arrives whole, or was read ahead,
            // leaves or skips the loop above without meeting them.
            const std::size_t lineEnd = buf.find('\n');
            if (lineEnd > kMaxRequestLineBytes)
                refusal = 414;
            else if (end - lineEnd > kMaxHeaderBytes)
                refusal = 431;
            else
                refusal = parseHead(buf, end, head);
        }
        if (refusal != 0) {
            HttpAnswer a;
            a.status = refusal;
            a.body = refusal == 414   ? "Ошибка: слишком длинный запрос"
                     : refusal == 413 ? "Ошибка: слишком большое тело запроса"
                     : refusal == 431 ? "Ошибка: слишком много или слишком длинные заголовки"
                     : refusal == 408 ? "Ошибка: запрос не пришёл вовремя"
                     : refusal == 501 ? "Ошибка: тело запроса частями не принимается"
                                      : "Ошибка: неверный запрос";
            // After a refusal the place where the next request would start is not known, so the
            // connection ends here. Such requests never reach dispatch or m_log.
            conn.writeAll(responseBytes(a, false, false));
            conn.closeGently();
            return true;
        }
        // A small body is read and set aside: no route takes one.
        while (buf.size() < end + head.bodyBytes) {
            if (conn.readMore(Clock::now() + std::chrono::milliseconds(kHeadTimeoutMs)) !=
                Connection::Wait::Ready) {
                conn.closeGently();
                return true;
            }
        }
        // Leaves just what was read ahead: with 120 bytes buffered, a head of 80 and a body of 5,
        // the last 35 open the next request.
        buf.erase(0, end + head.bodyBytes);

        HttpRequest& req = head.request;
        req.remoteAddress = remote;
        bool logged = false;
        const HttpAnswer answer = dispatch(req, &logged);
        // Worked out before the answer is written, so that its Connection header tells the client
        // the truth. The last request allowed on a connection is answered with "close".
        const bool keep = head.keepAlive && served + 1 < kMaxRequestsPerConnection && !m_halting;
        const bool sent = conn.writeAll(responseBytes(answer, keep, req.method == "HEAD"));
        // Logged after the write, and also when the write failed; the status is the one the route
        // chose.
        if (logged && m_log) m_log(req, answer.status);
        if (!sent || !keep) break;
    }
    conn.closeGently();
    return true;
}

} // namespace glx::server
