// The account requests of the speech server: raw HTTP requests to a running
// server with accounts, over an SQLite store in a scratch folder.
#include "http_exchange.h"
#include "server/account_service.h"
#include "server/account_store.h"
#include "server/mail_outbox.h"
#include "server/speech_server.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <unistd.h>

namespace {

// One set serves the whole run: it is allocated once and never deleted. Accounts that one input
// creates stay in the store for the next, so a failure can depend on the inputs before it.
struct Accounts {
    glx::server::AccountStore store;
    std::unique_ptr<glx::server::AccountService> service;
    std::unique_ptr<glx::server::SpeechServer> server;
};
Accounts* g_accounts = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The process id keeps fuzzers running side by side in separate folders. Removing the folder
    // first clears what an earlier process with the same id may have left.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("glx-fuzz-accounts-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    g_accounts = new Accounts;
    if (!g_accounts->store.open((dir / "accounts.sqlite").string())) std::abort();
    glx::server::MailOutbox outbox((dir / "outbox").string());
    if (!outbox.prepare()) std::abort();
    // Tokens are looked up in the same store the account requests work on, at the time of each
    // request.
    g_accounts->server = std::make_unique<glx::server::SpeechServer>(
        [](const std::string& t) { return g_accounts->store.isTokenValid(t); });
    g_accounts->service =
        std::make_unique<glx::server::AccountService>(g_accounts->store, outbox, "http://127.0.0.1/server/");
    g_accounts->server->serveAccounts(*g_accounts->service);
    if (!g_accounts->server->start("127.0.0.1", 0)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string answer = glx::fuzz::exchange(g_accounts->server->port(), data, size);
    // An empty answer passes, as the server may close without replying. rfind with position 0
    // tests the prefix only.
    if (!answer.empty() && answer.rfind("HTTP/1.", 0) != 0) std::abort();
    return 0;
}
