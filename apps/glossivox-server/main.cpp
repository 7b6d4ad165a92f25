/*
 * Runs the speech and account server as a headless process: reads the options, binds the port,
 * prepares the data folder, mail outbox and account database, and then serves requests until a
 * signal stops it. SignalStop is created first, so that threads started later inherit its signal
 * mask; its own thread waits for the signal and calls stop() on the server, which lets listen()
 * return to main(). The account store is shared: the token check holds a reference to it, and the
 * account service works on it too. Wrong options end with status 2, a failed start with status 1.
 */
#include "server/account_service.h"
#include "server/account_store.h"
#include "server/data_folder.h"
#include "server/espeak_synth.h"
#include "server/mail_outbox.h"
#include "server/speech_server.h"
#include "voice/speech_request.h"

#include <QCoreApplication>
#include <QDir>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include <pthread.h>

namespace {

// Goes to standard error for --help as well. Both %d take the constants that main() uses as
// defaults, so the text follows them when they change.
void usage() {
    std::fprintf(
        stderr,
        "usage: glossivox-server [--host ADDRESS] [--port N] [--accounts] [--data FOLDER]\n"
        "                        [--database FILE|postgresql://...] [--token-days N] [--behind-proxy]\n"
        "  serves the speech and account endpoints on ADDRESS:N (default 127.0.0.1:%d)\n"
        "  --accounts       speech requests need a token of a signed-in account\n"
        "                   (also when GLOSSIVOX_ACCOUNTS=1)\n"
        "  --data FOLDER    mail outbox and, unless --database says otherwise, the account\n"
        "                   database (default: the program folder's server/, the program\n"
        "                   folder being GLOSSIVOX_HOME, the folder of this executable, or,\n"
        "                   installed from the package, the player's data folder\n"
        "                   $XDG_DATA_HOME/glossivox)\n"
        "  --database FILE  the SQLite account database (default: FOLDER/accounts.sqlite),\n"
        "                   or a PostgreSQL address, e.g. postgresql://glx@db.example/glossivox,\n"
        "                   which several instances of the server may share\n"
        "  --token-days N   a sign-in's token is accepted for N days (default %d)\n"
        "  --behind-proxy   a reverse proxy on this machine forwards the requests: the\n"
        "                   client's address is read from its X-Real-IP header\n"
        "Exits with status 1 when the port is taken or the account database cannot be used.\n",
        glx::voice::kBundledServerPort, glx::server::kDefaultTokenLifetimeDays);
}

// SIGTERM and SIGINT are taken by one thread with sigwait(), so that
// stopping runs as ordinary code rather than inside a signal handler.
class SignalStop {
public:
    // sigwait() needs the signals blocked: unblocked, their default action would end the process
    // before the waiting thread could take them.
    SignalStop() {
        sigemptyset(&m_set);
        sigaddset(&m_set, SIGTERM);
        sigaddset(&m_set, SIGINT);
        // Before any other thread starts: every thread inherits the mask.
        pthread_sigmask(SIG_BLOCK, &m_set, nullptr);
    }
    // Covers the early returns of main(): if watch() never ran, there is no thread to join. If it
    // did, a thread still joinable at destruction would end the program through std::terminate().
    ~SignalStop() { finish(); }

    // The server has stopped: no signal is waited for any more.
    void finish() {
        {
            // Set under the mutex, so that the watcher cannot test m_done, miss this change and
            // then sleep through the notification.
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_cv.notify_all();
        // False before watch() and after the first join, so a second call, such as the
        // destructor's after main() has called finish(), skips this.
        if (m_thread.joinable()) {
            // Wakes a watcher that still sits in sigwait(); it then finds m_done set and returns
            // without stopping the server. A watcher already in its grace wait is woken by the
            // notification above instead.
            pthread_kill(m_thread.native_handle(), SIGTERM);
            m_thread.join();
        }
    }

    // Calls `stop` on the first signal. The process ends at most
    // kGraceMs later even if open requests hold it: every answered write is
    // already committed, and the database survives an abrupt end.
    void watch(glx::server::SpeechServer& server) {
        // The thread uses this object and the server by reference, so finish() must have joined it
        // before either is destroyed.
        m_thread = std::thread([this, &server] {
            int sig = 0;
            sigwait(&m_set, &sig);
            {
                std::lock_guard lock(m_mutex);
                // The wake-up came from finish(), not from outside: the server has already
                // stopped.
                if (m_done) return;
            }
            // Called without holding m_mutex, because finish() needs that mutex on the main thread
            // once listen() returns.
            server.stop();
            std::unique_lock lock(m_mutex);
            // The predicate also covers a finish() that ran before this wait began. If m_done
            // turns true after 200 ms, the thread ends normally; if it is still false after 1500
            // ms, the process ends here.
            if (!m_cv.wait_for(lock, std::chrono::milliseconds(kGraceMs), [this] { return m_done; })) {
                std::fprintf(stderr, "glossivox-server: stopped without waiting for the open requests\n");
                std::fflush(stderr);
                // Skips destructors and exit handlers, so nothing on the way out waits for the
                // requests still open. Status 0, because the stop was asked for.
                std::_Exit(0);
            }
        });
    }

private:
    static constexpr int kGraceMs = 1500;
    sigset_t m_set{};
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    // Guarded by m_mutex. Goes from false to true and is not reset, so one SignalStop serves one
    // run of the server.
    bool m_done = false;
};

} // namespace

int main(int argc, char** argv) {
    // Must stay the first statement: a thread started before the mask is set could receive SIGTERM
    // and end the process at once.
    SignalStop stopper;
    // Only for the program folder: no event loop runs.
    QCoreApplication app(argc, argv);
    std::string host = "127.0.0.1";
    int port = glx::voice::kBundledServerPort;
    bool accounts = qEnvironmentVariable("GLOSSIVOX_ACCOUNTS") == QLatin1String("1");
    std::string dataFolder;
    std::string database;
    int tokenDays = glx::server::kDefaultTokenLifetimeDays;
    bool behindProxy = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--accounts") {
            accounts = true;
        } else if (a == "--behind-proxy") {
            behindProxy = true;
        } else if ((a == "--host" || a == "--port" || a == "--data" || a == "--database" ||
                    a == "--token-days") &&
                   i + 1 < argc) {
            // Takes the value and moves the loop past it. An option that stands last without a
            // value fails the i + 1 < argc test and ends in usage() with status 2.
            const std::string v = argv[++i];
            if (a == "--host") {
                host = v;
            } else if (a == "--data") {
                dataFolder = v;
            } else if (a == "--database") {
                database = v;
            } else if (a == "--token-days") {
                char* end = nullptr;
                const long d = std::strtol(v.c_str(), &end, 10);
                // "30" passes; "30d" leaves end on the 'd' and is refused. An empty value parses
                // as 0 and falls below 1, and an overflowing one is clamped by strtol() to a
                // number far above 3650.
                if (!end || *end != '\0' || d < 1 || d > 3650) {
                    std::fprintf(stderr, "glossivox-server: bad number of days: %s\n", v.c_str());
                    return 2;
                }
                tokenDays = static_cast<int>(d);
            } else {
                char* end = nullptr;
                const long p = std::strtol(v.c_str(), &end, 10);
                // 0 is within the range; the address for links and the start message therefore use
                // server.port() rather than this number.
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
    // The folder must be settled first, since the default database path is built from it.
    if (dataFolder.empty()) dataFolder = glx::server::defaultDataFolder();
    if (database.empty()) database = glx::server::sqliteDatabasePath(dataFolder);

    // The port first: a second server on a taken port ends at once, before
    // it touches the database.
    glx::server::AccountStore store;
    glx::server::SpeechService::TokenCheck check;
    // Without accounts the check stays an empty function. The lambda refers to the store, which is
    // opened further down but before listen() serves requests; the store is declared before the
    // server and so outlives it.
    if (accounts) check = [&store](const std::string& token) { return store.isTokenValid(token); };
    glx::server::SpeechServer server(check);
    // Off unless asked for: a client that connects directly could write any address into X-Real-IP
    // itself.
    server.trustProxyHeader(behindProxy);
    if (!server.bind(host, port)) {
        std::fprintf(stderr,
                     "glossivox-server: cannot listen on %s:%d: %s. Another glossivox-server may be "
                     "running there; stop it or start this one with --port N.\n",
                     host.c_str(), port, server.bindError().c_str());
        return 1;
    }

    // Never another database in its place: users of a database that cannot
    // be used would be told that their password is wrong.
    glx::server::MailOutbox outbox(dataFolder + "/outbox");
    std::string error;
    // mkpath() also succeeds when the folder exists already. It runs before the outbox and the
    // default database, which both lie inside this folder.
    if (!QDir().mkpath(QString::fromStdString(dataFolder))) {
        std::fprintf(stderr,
                     "glossivox-server: cannot create the data folder %s. Check its permissions or "
                     "start with --data FOLDER.\n",
                     dataFolder.c_str());
        return 1;
    }
    if (!outbox.prepare(&error)) {
        std::fprintf(stderr, "glossivox-server: %s. Check its permissions or start with --data FOLDER.\n",
                     error.c_str());
        return 1;
    }
    store.setTokenLifetimeDays(tokenDays);
    if (!store.open(database, &error)) {
        // Chooses the advice that fits the kind of database. Both texts must keep two %s in the
        // same order, as they share the arguments below.
        const bool remote = glx::server::isPostgresAddress(database);
        std::fprintf(stderr,
                     remote
                         ? "glossivox-server: cannot use the account database %s: %s.\n"
                           "  Check that the PostgreSQL server runs and that the user may create and\n"
                           "  write tables in the database.\n"
                         : "glossivox-server: cannot use the account database %s: %s.\n"
                           "  Nothing was changed in it. Make the file and its folder writable, or restore\n"
                           "  it from a backup (a damaged file can be moved aside; a new empty one is then\n"
                           "  created), or start with --database FILE.\n",
                     glx::server::describeDatabase(database).c_str(), error.c_str());
        return 1;
    }

    const std::string linkHost = host == "0.0.0.0" || host == "::" ? std::string("127.0.0.1") : host;
    glx::server::AccountService service(
        store, outbox, "http://" + linkHost + ":" + std::to_string(server.port()) + "/server/");
    server.serveAccounts(service);
    // After binding: espeak-ng's first load takes a moment, and clients
    // already wait in the socket's backlog meanwhile.
    if (!glx::server::EspeakSynth::instance().available())
        std::fprintf(stderr,
                     "glossivox-server: espeak-ng could not be initialised; speech requests will fail\n");
    // A signal sent during the start-up has stayed pending, as it is blocked, and is taken as soon
    // as the thread reaches sigwait().
    stopper.watch(server);
    std::printf("glossivox-server: listening on %s:%d%s; accounts in %s\n", host.c_str(), server.port(),
                accounts ? " (speech needs a token)" : "", store.describe().c_str());
    // Standard output is fully buffered when it goes to a pipe or file; without the flush a
    // program waiting for this line would not see it while the server runs.
    std::fflush(stdout);
    server.listen();
    // Must come before the return: the server is destroyed before stopper, and the watcher thread
    // may still be using it.
    stopper.finish();
    return 0;
}
