// Several server instances behind nginx, sharing one PostgreSQL database:
// parallel clients sign up, sign in, fail passwords and fetch speech
// through the proxy; nothing is lost or doubled, and a lock made on one
// instance holds on the other.
#include "server/account_store.h"
#include "server/speech_server.h"
#include "server_cluster.h"

#include <httplib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace glx::server;
using ::testing::HasSubstr;

std::string tokenOf(const std::string& answer) {
    std::smatch m;
    return std::regex_search(answer, m, std::regex(R"(Token=\[([0-9a-f]{64})\])")) ? m[1].str()
                                                                                   : std::string();
}

std::string get(int port, const std::string& target) {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(60, 0);
    auto res = c.Get(target.c_str());
    return res ? res->body : "<no answer: " + httplib::to_string(res.error()) + ">";
}

TEST(ServerCluster, TwoInstancesBehindNginxShareOneDatabase) {
    glx::cluster::Postgres pg;
    if (const std::string why = pg.start(); !why.empty()) GTEST_SKIP() << "no PostgreSQL cluster: " << why;
    QTemporaryDir data;
    glx::cluster::Instance a, b;
    ASSERT_EQ(a.start(pg.address(), data.path() + "/a"), "");
    ASSERT_EQ(b.start(pg.address(), data.path() + "/b"), "");
    glx::cluster::Proxy nginx;
    if (const std::string why = nginx.start({a.port(), b.port()}, 1000); !why.empty())
        GTEST_SKIP() << "no nginx: " << why;
    const int front = nginx.port();
    ASSERT_EQ(get(front, "/server//connect.php"), "connect=[ok]");

    // Parallel clients, each its own account: sign up, sign in, a wrong
    // password, and a sentence with the token.
    constexpr int kClients = 8;
    constexpr int kAccountsPerClient = 3;
    std::vector<std::future<std::vector<std::string>>> clients;
    for (int c = 0; c < kClients; ++c)
        clients.push_back(std::async(std::launch::async, [c, front] {
            std::vector<std::string> problems;
            for (int i = 0; i < kAccountsPerClient; ++i) {
                const std::string login = "игрок-" + std::to_string(c) + "-" + std::to_string(i);
                const std::string enc = httplib::detail::encode_query_param(login);
                const std::string up = get(front, "/server/signup2.php?login=" + enc + "&email=" + enc +
                                                      "%40example.org&password=long+enough&ref=");
                if (tokenOf(up).empty()) problems.push_back(login + " sign-up: " + up);
                const std::string in =
                    get(front, "/server/prod_login.php?login=" + enc + "&password=long+enough");
                const std::string token = tokenOf(in);
                if (token.empty()) problems.push_back(login + " sign-in: " + in);
                // All clients come from one address: fewer failures than
                // would lock it.
                if (i == 0) {
                    const std::string bad =
                        get(front, "/server/prod_login.php?login=" + enc + "&password=wrong+one");
                    if (bad != kMsgWrongCredentials) problems.push_back(login + " wrong password: " + bad);
                }
                httplib::Client speech("127.0.0.1", front);
                speech.set_read_timeout(60, 0);
                auto wav = speech.Get(
                    (std::string(kSpeechPath) + "?text=%D0%94%D0%B0&voice=zahar&token=" + token).c_str());
                if (!wav || wav->status != 200 || wav->body.compare(0, 4, "RIFF") != 0)
                    problems.push_back(login + " speech: " + (wav ? wav->body.substr(0, 80) : "no answer"));
            }
            return problems;
        }));
    // Meanwhile one login is raced for from both sides.
    std::vector<std::future<std::string>> race;
    for (int i = 0; i < 6; ++i)
        race.push_back(std::async(std::launch::async, [i, front] {
            return get(front, "/server/signup2.php?login=race&email=race" + std::to_string(i) +
                                  "%40example.org&password=long+enough");
        }));
    for (auto& c : clients)
        for (const std::string& p : c.get())
            ADD_FAILURE() << p;
    int winners = 0;
    for (auto& r : race) {
        const std::string answer = r.get();
        if (!tokenOf(answer).empty())
            ++winners;
        else
            EXPECT_EQ(answer, kMsgLoginTaken);
    }
    EXPECT_EQ(winners, 1);

    AccountStore check;
    std::string error;
    ASSERT_TRUE(check.open(pg.address(), &error)) << error;
    EXPECT_EQ(check.accountCount(), kClients * kAccountsPerClient + 1); // nothing lost, nothing doubled

    // Failures through the proxy land on both instances; the lock holds on
    // each of them, asked directly.
    ASSERT_THAT(get(front, "/server/signup2.php?login=victim&email=v%40example.org&password=right+password"),
                HasSubstr("Token=["));
    // Past the free failures each one locks for twice as long: keep
    // failing (waiting out the short locks) until the lock lasts 4 s.
    int counted = 0;
    for (int attempt = 0; attempt < 60 && counted < kFreeFailuresPerLogin + 3; ++attempt) {
        const std::string answer =
            get(front, "/server/prod_login.php?login=victim&password=guess" + std::to_string(attempt));
        if (answer == kMsgWrongCredentials) {
            ++counted;
        } else {
            EXPECT_THAT(answer, HasSubstr(kMsgLockedPrefix));
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    }
    ASSERT_EQ(counted, kFreeFailuresPerLogin + 3);
    for (int port : {a.port(), b.port()})
        EXPECT_THAT(get(port, "/server/prod_login.php?login=VICTIM&password=right+password"),
                    HasSubstr(kMsgLockedPrefix))
            << port;
}

} // namespace
