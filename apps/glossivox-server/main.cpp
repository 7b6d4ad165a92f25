#include "server/espeak_synth.h"
#include "server/speech_server.h"
#include "voice/speech_request.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

glx::server::SpeechServer* g_server = nullptr;

void onSignal(int) {
    // httplib's stop() only closes the listening socket: safe enough here.
    if (g_server) g_server->stop();
}

void usage() {
    std::fprintf(stderr, "usage: glossivox-server [--host ADDRESS] [--port N]\n"
                         "  serves the speech endpoint on ADDRESS:N (default 127.0.0.1:%d)\n",
                 glx::voice::kBundledServerPort);
}

} // namespace

int main(int argc, char** argv) {
    std::string host = "127.0.0.1";
    int port = glx::voice::kBundledServerPort;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if ((a == "--host" || a == "--port") && i + 1 < argc) {
            const std::string v = argv[++i];
            if (a == "--host") {
                host = v;
            } else {
                char* end = nullptr;
                const long p = std::strtol(v.c_str(), &end, 10);
                if (!end || *end != '\0' || p < 0 || p > 65535) {
                    std::fprintf(stderr, "glossivox-server: bad port: %s\n", v.c_str());
                    return 2;
                }
                port = static_cast<int>(p);
            }
        } else if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else {
            usage();
            return 2;
        }
    }

    if (!glx::server::EspeakSynth::instance().available())
        std::fprintf(stderr, "glossivox-server: espeak-ng could not be initialised; speech requests will fail\n");

    glx::server::SpeechServer server;
    if (!server.bind(host, port)) {
        std::fprintf(stderr, "glossivox-server: cannot listen on %s:%d\n", host.c_str(), port);
        return 1;
    }
    g_server = &server;
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    std::printf("glossivox-server: listening on %s:%d\n", host.c_str(), server.port());
    std::fflush(stdout);
    server.listen();
    g_server = nullptr;
    return 0;
}
