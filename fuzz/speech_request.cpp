// The speech server's request parsing: raw HTTP requests to the running
// server on 127.0.0.1, with sign-in tokens checked. Any input gets an answer
// or a closed connection, never a hang or a crash.
#include "http_exchange.h"
#include "server/speech_server.h"

#include <cstdint>
#include <memory>

namespace {

std::unique_ptr<glx::server::SpeechServer> g_server;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Only the token "ok" is accepted, so most requests stop before the
    // synthesiser while the seeds still reach it.
    g_server = std::make_unique<glx::server::SpeechServer>([](const std::string& t) { return t == "ok"; });
    if (!g_server->start("127.0.0.1", 0)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string answer = glx::fuzz::exchange(g_server->port(), data, size);
    if (!answer.empty() && answer.rfind("HTTP/1.", 0) != 0) std::abort();
    return 0;
}
