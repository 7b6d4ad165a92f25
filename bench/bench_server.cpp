// The account and speech service for many users: sign-ups, sign-ins and
// speech requests per second through nginx, against one and two server
// instances sharing a PostgreSQL database, with p50 and p99 latency; and
// what one Argon2id password hash costs at the chosen strength.
#include "../tests/server/server_cluster.h"
#include "server/account_store.h"
#include "server/speech_server.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Total load is this count times perThread: 8 x 4 = 32 requests for a sign-up or sign-in run, 8 x
// 8 = 64 for speech.
constexpr int kClientThreads = 8;

// State that the three load runs against one front port have in common. The mutex makes it neither
// copyable nor movable, so main keeps each one behind a unique_ptr.
struct Deployment {
    int front = 0; // nginx's port
    std::mutex mutex;
    // Filled by the sign-up run and read by the sign-in and speech runs, which pick an entry
    // modulo the size and so need at least one account here first.
    std::vector<std::pair<std::string, std::string>> accounts; // login, token
};

// Shared by both deployments because their instances use the same database: the two-instance run
// continues the numbering instead of repeating logins. The process id in the login keeps separate
// processes apart.
std::atomic<int> g_serial{0};

// Opens a new client, and so a new connection, for each request. A transport failure and any
// status other than 200 both come back as an empty string, which the callers count as a failed
// request.
std::string get(int port, const std::string& target) {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(120, 0);
    auto res = c.Get(target.c_str());
    return res && res->status == 200 ? res->body : std::string();
}

// Accepts exactly 64 lowercase hex digits between the brackets; 63 digits, or an empty answer from
// get, give an empty string.
std::string tokenOf(const std::string& answer) {
    std::smatch m;
    return std::regex_search(answer, m, std::regex(R"(Token=\[([0-9a-f]{64})\])")) ? m[1].str()
                                                                                   : std::string();
}

enum class Op { SignUp, SignIn, Speech };

// Runs `perThread` requests on each of kClientThreads threads; reports
// requests per second and the latency percentiles.
void runLoad(benchmark::State& state, Deployment& d, Op op, int perThread) {
    for (auto _ : state) {
        std::vector<double> latencies;
        std::mutex latencyMutex;
        std::atomic<int> failures{0};
        const auto start = Clock::now();
        std::vector<std::thread> threads;
        for (int t = 0; t < kClientThreads; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < perThread; ++i) {
                    const auto begin = Clock::now();
                    bool ok = false;
                    if (op == Op::SignUp) {
                        const std::string login =
                            "bench" + std::to_string(g_serial++) + "-" + std::to_string(::getpid());
                        const std::string token =
                            tokenOf(get(d.front, "/server/signup2.php?login=" + login + "&email=" + login +
                                                     "%40example.org&password=bench+password"));
                        ok = !token.empty();
                        if (ok) {
                            std::lock_guard lock(d.mutex);
                            d.accounts.emplace_back(login, token);
                        }
                    } else {
                        // The account is copied under the lock and the request sent after its
                        // release; holding the lock during the request would make the threads take
                        // turns.
                        std::pair<std::string, std::string> account;
                        {
                            std::lock_guard lock(d.mutex);
                            account =
                                d.accounts[static_cast<std::size_t>(t * perThread + i) % d.accounts.size()];
                        }
                        // A sign-in counts as successful when its answer holds a token, which is
                        // then dropped: speech requests carry the token stored at sign-up. For
                        // speech, the body has to begin with the RIFF tag of a WAV file, so an
                        // error text sent with status 200 still counts as failed.
                        if (op == Op::SignIn)
                            ok = !tokenOf(get(d.front, "/server/prod_login.php?login=" + account.first +
                                                           "&password=bench+password"))
                                      .empty();
                        else
                            ok = get(d.front,
                                     std::string(glx::server::kSpeechPath) +
                                         "?text=%D0%94%D0%B0%2C+%D0%BA%D0%BE%D0%BD%D0%B5%D1%87%D0%BD%D0%BE."
                                         "&voice=zahar&token=" +
                                         account.second)
                                     .compare(0, 4, "RIFF") == 0;
                    }
                    // A failed request still adds its latency below, so the rate and percentiles
                    // cover failures too and have to be read together with the "failed" counter.
                    if (!ok) ++failures;
                    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
                    // Taken after ms is computed, so waiting for this lock does not show up in the
                    // latency.
                    std::lock_guard lock(latencyMutex);
                    latencies.push_back(ms);
                }
            });
        for (auto& th : threads)
            th.join();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        std::sort(latencies.begin(), latencies.end());
        // Index into the sorted latencies, rounded down. With 32 samples, 0.50 x 31 = 15.5 gives
        // index 15 and 0.99 x 31 = 30.69 gives index 30, the second slowest request.
        const auto at = [&](double q) {
            return latencies[static_cast<std::size_t>(q * (latencies.size() - 1))];
        };
        state.counters["req_per_s"] = static_cast<double>(latencies.size()) / seconds;
        state.counters["p50_ms"] = at(0.50);
        state.counters["p99_ms"] = at(0.99);
        state.counters["failed"] = failures.load();
    }
}

// One Argon2id hash at the strength the store uses (libsodium's
// "interactive": 2 passes over 64 MiB).
void BM_Argon2idHash(benchmark::State& state) {
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // an error.
    if (sodium_init() < 0) state.SkipWithError("libsodium");
    char out[crypto_pwhash_STRBYTES];
    for (auto _ : state)
        benchmark::DoNotOptimize(crypto_pwhash_str(out, "bench password", 14,
                                                   crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                                   crypto_pwhash_MEMLIMIT_INTERACTIVE));
    state.counters["opslimit"] = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    state.counters["memlimit_MiB"] = static_cast<double>(crypto_pwhash_MEMLIMIT_INTERACTIVE) / (1 << 20);
}
BENCHMARK(BM_Argon2idHash)->Unit(benchmark::kMillisecond)->Iterations(10);

// A sign-in with a wrong password for a known and for an unknown login
// (in-process store on SQLite): both should cost one hash.
void BM_WrongSignIn(benchmark::State& state) {
    // Declared before the store so that it is destroyed after it: the directory is removed once
    // the store is gone.
    QTemporaryDir dir;
    glx::server::AccountStore store;
    if (!store.open(dir.path().toStdString() + "/accounts.sqlite")) state.SkipWithError("store");
    store.signUp("known", "known@example.org", "right password", "");
    const bool known = state.range(0) == 1;
    int i = 0;
    for (auto _ : state) {
        // A fresh address each time and no login twice, so no lock steps in.
        const std::string login = known ? "known" : "unknown" + std::to_string(i);
        benchmark::DoNotOptimize(store.signIn(login, "wrong password", "192.0.2." + std::to_string(i % 250)));
        // The increment sits behind the test of known, so this line advances i for the known login
        // and the line after the block does so for the unknown one: one step per iteration either
        // way. The correct sign-in follows wrong attempts 3, 6, 9 and 12 and stays out of the
        // measured time.
        if (known && ++i % 3 == 0) {
            // Below the free failures: the login never locks.
            state.PauseTiming();
            store.signIn("known", "right password");
            state.ResumeTiming();
        }
        if (!known) ++i;
    }
    state.SetLabel(known ? "known login" : "unknown login");
}
BENCHMARK(BM_WrongSignIn)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(12);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    // Locals are destroyed in reverse order: deployments, proxies, instances, the data directory
    // and last the database, so nothing outlives what it depends on.
    glx::cluster::Postgres pg;
    QTemporaryDir data;
    std::vector<std::unique_ptr<glx::cluster::Instance>> instances;
    std::vector<std::unique_ptr<glx::cluster::Proxy>> proxies;
    std::vector<std::unique_ptr<Deployment>> deployments;
    // An empty string means success. Without a database the statically registered hash benchmarks
    // still run, whereas an instance or proxy that fails to start ends the program with 1.
    if (const std::string why = pg.start(); !why.empty()) {
        std::fprintf(stderr, "bench_server: no PostgreSQL cluster (%s); only the hash figures run\n",
                     why.c_str());
    } else {
        for (int i = 0; i < 2; ++i) {
            instances.push_back(std::make_unique<glx::cluster::Instance>());
            const std::string why =
                instances.back()->start(pg.address(), data.path() + "/instance" + QString::number(i));
            if (!why.empty()) {
                std::fprintf(stderr, "bench_server: %s\n", why.c_str());
                return 1;
            }
        }
        // The first proxy fronts instance 0 alone, the second fronts instances 0 and 1, so
        // instance 0 serves both deployments.
        for (int n : {1, 2}) {
            std::vector<int> ports;
            for (int i = 0; i < n; ++i)
                ports.push_back(instances[static_cast<std::size_t>(i)]->port());
            proxies.push_back(std::make_unique<glx::cluster::Proxy>());
            if (const std::string why = proxies.back()->start(ports, 100000); !why.empty()) {
                std::fprintf(stderr, "bench_server: %s\n", why.c_str());
                return 1;
            }
            deployments.push_back(std::make_unique<Deployment>());
            deployments.back()->front = proxies.back()->port();
            // The lambdas copy this pointer. It stays valid when the vector grows, because only
            // the unique_ptr moves and not the Deployment.
            Deployment* d = deployments.back().get();
            const std::string suffix = "/instances:" + std::to_string(n);
            // Registration order matters: benchmarks run in this order by default, and sign-up has
            // to fill the accounts before the next two use them.
            benchmark::RegisterBenchmark(("BM_SignUp" + suffix).c_str(),
                                         [d](benchmark::State& s) { runLoad(s, *d, Op::SignUp, 4); })
                ->UseManualTime()
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_SignIn" + suffix).c_str(),
                                         [d](benchmark::State& s) { runLoad(s, *d, Op::SignIn, 4); })
                ->UseManualTime()
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_Speech" + suffix).c_str(),
                                         [d](benchmark::State& s) { runLoad(s, *d, Op::Speech, 8); })
                ->UseManualTime()
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
    }
    // Has to run while the deployments above are alive, since the registered lambdas point into
    // them.
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
