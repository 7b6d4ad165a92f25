/*
 * Builds WAV bytes of a chosen size and runs a small TCP server whose answers a test scripts
 * itself. One thread accepts connections and hands each to a thread of its own, which reads the
 * request head, picks a behaviour by the raw text parameter and lets it drive the socket through
 * two callbacks. Both loops and both callbacks check one shared stop flag, which the destructor
 * sets before it joins the threads.
 */
#pragma once

// A speech server on 127.0.0.1 that misbehaves on purpose, over plain
// sockets so that it can do what no HTTP library would: stall after the
// headers, trickle, cut the body short, answer with garbage or stream half a
// gigabyte. The behaviour is the request's "text" value.

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace glx::voice::test {

// A mono 16-bit WAV of exactly `totalBytes` (at least 44) bytes at `rateHz`.
inline QByteArray wavOfSize(int totalBytes, int rateHz = 22050, int channels = 1) {
    // Rounds the samples down to whole frames: 4001 bytes in mono leave 3957 after the 44-byte
    // header, so 3956 become samples and one is left for padding.
    const int dataBytes = (totalBytes - 44) / (2 * channels) * (2 * channels);
    QByteArray w;
    auto u32 = [&w](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            w.append(static_cast<char>(v >> (8 * i)));
    };
    auto u16 = [&w](uint16_t v) {
        for (int i = 0; i < 2; ++i)
            w.append(static_cast<char>(v >> (8 * i)));
    };
    w.append("RIFF");
    u32(static_cast<uint32_t>(36 + dataBytes));
    w.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(rateHz));
    u32(static_cast<uint32_t>(rateHz * channels * 2));
    u16(static_cast<uint16_t>(channels * 2));
    u16(16);
    w.append("data");
    u32(static_cast<uint32_t>(dataBytes));
    // A square wave with a period of 40 samples, about 551 Hz at 22050 Hz in mono; the cast keeps
    // the two's complement bits of -6000.
    for (int i = 0; i < dataBytes / 2; ++i)
        u16(static_cast<uint16_t>((i % 40 < 20 ? 6000 : -6000)));
    w.append(QByteArray(totalBytes - w.size(), '\0')); // odd padding of a size that is not whole frames
    return w;
}

class FaultServer {
public:
    // What the server does with one connection: `send` writes bytes (false
    // once the client is gone), `wait` sleeps unless the server stops.
    struct Io {
        std::function<bool(const QByteArray&)> send;
        std::function<bool(std::chrono::milliseconds)> wait;
    };
    using Behaviour = std::function<void(Io&)>;

    explicit FaultServer(std::map<std::string, Behaviour> behaviours) : m_behaviours(std::move(behaviours)) {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // The zeroed port lets the kernel pick a free one, which getsockname() reads back below.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(m_listen, 16);
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_accept = std::thread([this] { acceptLoop(); });
    }
    // The accept thread is joined first, so m_connections can't grow while its threads are joined.
    // The socket is closed after that, since the accept loop polls it.
    ~FaultServer() {
        m_stop = true;
        m_accept.join();
        std::lock_guard lk(m_mutex);
        for (std::thread& t : m_connections)
            t.join();
        ::close(m_listen);
    }
    int port() const { return m_port; }
    // Body bytes written so far by every connection.
    long long bytesSent() const { return m_sent.load(); }

    // Full answers.
    static QByteArray response(const QByteArray& body, int status = 200, bool withLength = true) {
        QByteArray head = "HTTP/1.0 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error") +
                          "\r\nContent-Type: audio/wav\r\n";
        // Without a length the client can tell the end of the body only by the close that serve()
        // makes once the behaviour returns.
        if (withLength) head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        return head + "Connection: close\r\n\r\n" + body;
    }

private:
    void acceptLoop() {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::lock_guard lk(m_mutex);
            m_connections.emplace_back([this, fd] { serve(fd); });
        }
    }

    void serve(int fd) {
        std::string request;
        char buf[4096];
        while (request.find("\r\n\r\n") == std::string::npos && !m_stop) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, static_cast<size_t>(n));
        }
        std::string text;
        const auto at = request.find("text=");
        // For GET /?text=stall&voice=x the value starts 5 characters after the match and ends at
        // the ampersand, giving stall. Percent escapes stay as sent, so behaviour keys have to be
        // written that way.
        if (at != std::string::npos) text = request.substr(at + 5, request.find_first_of("& ", at) - at - 5);
        Io io;
        io.send = [this, fd](const QByteArray& bytes) {
            qsizetype done = 0;
            while (done < bytes.size() && !m_stop) {
                // The kernel may take fewer bytes than offered, hence the loop; MSG_NOSIGNAL turns
                // a vanished client into an error return instead of a SIGPIPE that would end the
                // test process.
                const ssize_t n = ::send(fd, bytes.constData() + done,
                                         static_cast<size_t>(bytes.size() - done), MSG_NOSIGNAL);
                if (n <= 0) return false;
                done += n;
                m_sent += n;
            }
            return !m_stop;
        };
        io.wait = [this](std::chrono::milliseconds ms) {
            const auto end = std::chrono::steady_clock::now() + ms;
            // Sleeps in 5 ms slices so that a long stall doesn't hold up the destructor.
            while (!m_stop && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return !m_stop;
        };
        const auto it = m_behaviours.find(text);
        // An unknown text gets no answer, just the close.
        if (it != m_behaviours.end()) it->second(io);
        ::close(fd);
    }

    std::map<std::string, Behaviour> m_behaviours;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_sent{0};
    std::thread m_accept;
    // Guards m_connections; serve() doesn't take it, so the destructor can hold it while joining.
    std::mutex m_mutex;
    std::vector<std::thread> m_connections;
};

} // namespace glx::voice::test
