#include "core/paths.h"
#include "server/account_service.h"
#include "server/account_store.h"
#include "server/espeak_synth.h"
#include "server/mail_outbox.h"
#include "server/speech_server.h"
#include "voice/speech_request.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>
#include <string>
#include <string_view>

namespace {

glx::server::SpeechServer* g_server = nullptr;

void onSignal(int) {
    // httplib's stop() only closes the listening socket: safe enough here.
    if (g_server) g_server->stop();
}

void usage() {
    std::fprintf(stderr,
                 "usage: glossivox-server [--host ADDRESS] [--port N] [--accounts] [--data FOLDER]\n"
                 "  serves the speech and account endpoints on ADDRESS:N (default 127.0.0.1:%d)\n"
                 "  --accounts     speech requests need a token of a signed-in account\n"
                 "                 (also when GLOSSIVOX_ACCOUNTS=1)\n"
                 "  --data FOLDER  account database and mail outbox (default: the program\n"
                 "                 folder's server/, the program folder being GLOSSIVOX_HOME or\n"
                 "                 the folder of this executable)\n",
                 glx::voice::kBundledServerPort);
}

} // namespace

int main(int argc, char** argv) {
    // Only for the program folder: no event loop runs.
    QCoreApplication app(argc, argv);
    std::string host = "127.0.0.1";
    int port = glx::voice::kBundledServerPort;
    bool accounts = qEnvironmentVariable("GLOSSIVOX_ACCOUNTS") == QLatin1String("1");
    std::string dataFolder;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--accounts") {
            accounts = true;
        } else if ((a == "--host" || a == "--port" || a == "--data") && i + 1 < argc) {
            const std::string v = argv[++i];
            if (a == "--host") {
                host = v;
            } else if (a == "--data") {
                dataFolder = v;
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

    // The accounts live below the program folder; an installed program
    // folder that is not writable falls back to the user's data folder.
    std::vector<std::string> folders;
    if (!dataFolder.empty()) {
        folders.push_back(dataFolder);
    } else {
        folders.push_back(glx::core::programPath(QStringLiteral("/server")).toStdString());
        folders.push_back((QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/glossivox/server"))
                              .toStdString());
    }
    glx::server::AccountStore store;
    glx::server::MailOutbox outbox;
    bool haveAccounts = false;
    std::string error;
    for (const std::string& folder : folders) {
        outbox = glx::server::MailOutbox(folder + "/outbox");
        error = "cannot create the folder";
        if (QDir().mkpath(QString::fromStdString(folder)) && outbox.prepare(&error) &&
            store.open(folder + "/accounts.sqlite", &error)) {
            dataFolder = folder;
            haveAccounts = true;
            break;
        }
        std::fprintf(stderr, "glossivox-server: no account data in %s: %s\n", folder.c_str(), error.c_str());
    }
    // Speech goes on without accounts, unless it must check tokens.
    if (!haveAccounts && accounts) return 1;

    glx::server::SpeechService::TokenCheck check;
    if (accounts) check = [&store](const std::string& token) { return store.isTokenValid(token); };
    glx::server::SpeechServer server(check);
    const std::string linkHost = host == "0.0.0.0" || host == "::" ? std::string("127.0.0.1") : host;
    std::unique_ptr<glx::server::AccountService> service;
    if (!server.bind(host, port)) {
        std::fprintf(stderr, "glossivox-server: cannot listen on %s:%d\n", host.c_str(), port);
        return 1;
    }
    if (haveAccounts) {
        service = std::make_unique<glx::server::AccountService>(
            store, outbox, "http://" + linkHost + ":" + std::to_string(server.port()) + "/server/");
        server.serveAccounts(*service);
    }
    // After binding: espeak-ng's first load takes a moment, and clients
    // already wait in the socket's backlog meanwhile.
    if (!glx::server::EspeakSynth::instance().available())
        std::fprintf(stderr,
                     "glossivox-server: espeak-ng could not be initialised; speech requests will fail\n");
    g_server = &server;
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    std::printf("glossivox-server: listening on %s:%d%s; accounts in %s\n", host.c_str(), server.port(),
                accounts ? " (speech needs a token)" : "", haveAccounts ? dataFolder.c_str() : "(none)");
    std::fflush(stdout);
    server.listen();
    g_server = nullptr;
    return 0;
}
