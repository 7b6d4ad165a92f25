// The account endpoints of the bundled server over real HTTP on 127.0.0.1.
#include "server/account_service.h"
#include "server/account_store.h"
#include "server/mail_outbox.h"
#include "server/speech_server.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <httplib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <future>
#include <regex>
#include <set>
#include <thread>
#include <vector>

namespace {

using namespace glx::server;
using ::testing::HasSubstr;
using ::testing::Not;

// Tests the account endpoints by sending real GET requests to a server running inside the test
// process, and here encodes a value for use in a query. The fixture opens a store in a temporary
// folder, gives the server a token check that asks this store, adds the account service and only
// then starts listening. Requests return the plain text of the answer, from which the tests pick
// tokens, while mails are read back from the outbox folder and results are also checked in the
// store itself. The last test leaves the fixture aside and starts the built server program as a
// separate process.
std::string enc(const std::string& v) {
    return httplib::detail::encode_query_param(v);
}

class AccountServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        std::string error;
        ASSERT_TRUE(store.open(path("accounts.sqlite"), &error)) << error;
        // The speech endpoint asks the same store that issues tokens, so a token from a sign-up or
        // sign-in opens it at once.
        server =
            std::make_unique<SpeechServer>([this](const std::string& t) { return store.isTokenValid(t); });
        server->serveAccounts(service);
        // Port 0 lets the system choose a free port; get() asks the server which one it became.
        ASSERT_TRUE(server->start("127.0.0.1", 0));
    }

    std::string path(const std::string& name) const { return dir.path().toStdString() + "/" + name; }

    // GET below the server's base, as the launcher sends it.
    httplib::Result get(const std::string& target) {
        // A new client for each call shares no connection, so the helpers can be called from
        // several threads at once. The long timeout leaves room for slow password hashing when
        // many sign-ups wait.
        httplib::Client client("127.0.0.1", server->port());
        client.set_read_timeout(30, 0);
        return client.Get(("/server/" + target).c_str());
    }
    // A failed connection becomes a text that matches no expected answer, so the comparison fails
    // instead of dereferencing an empty result.
    std::string body(const std::string& target) {
        auto res = get(target);
        return res ? res->body : std::string("<no answer>");
    }
    // Each value is encoded because the tests pass blanks, quotes, ampersands and Cyrillic. `ref`
    // is sent even when it is empty.
    std::string signUp(const std::string& login, const std::string& email, const std::string& pass,
                       const std::string& ref = "") {
        return body("signup2.php?login=" + enc(login) + "&email=" + enc(email) + "&password=" + enc(pass) +
                    "&ref=" + enc(ref));
    }
    std::string signIn(const std::string& login, const std::string& pass) {
        return body("prod_login.php?login=" + enc(login) + "&password=" + enc(pass));
    }
    // Returns an empty string unless the answer holds exactly 64 lower-case hex digits in the
    // brackets, so tests read empty as refused.
    static std::string token(const std::string& answer) {
        std::smatch m;
        return std::regex_search(answer, m, std::regex(R"(Token=\[([0-9a-f]{64})\])")) ? m[1].str()
                                                                                       : std::string();
    }
    // The newest mail of the outbox and the code of its link.
    std::string lastMail(std::string* code = nullptr) {
        // Newest means last by name, which relies on the outbox naming its files in the order they
        // are written.
        const QStringList files = QDir(dir.path() + "/outbox").entryList({"*.eml"}, QDir::Files, QDir::Name);
        if (files.isEmpty()) return {};
        QFile f(dir.path() + "/outbox/" + files.last());
        f.open(QIODevice::ReadOnly);
        const std::string text = f.readAll().toStdString();
        std::smatch m;
        // Without a link in the mail `code` keeps its old value, so a caller that reuses the
        // variable would go on with the previous code.
        if (code && std::regex_search(text, m, std::regex(R"(confirm\.php\?code=([0-9a-f]{64}))")))
            *code = m[1].str();
        return text;
    }
    int mailCount() const {
        return static_cast<int>(QDir(dir.path() + "/outbox").entryList({"*.eml"}, QDir::Files).size());
    }

    // The order matters: the service is built on the store, and the server, declared last, is
    // destroyed first, while the store its token check uses still exists. The folder goes last.
    QTemporaryDir dir;
    AccountStore store;
    AccountService service{store, MailOutbox(dir.path().toStdString() + "/outbox"),
                           "http://127.0.0.1:1/server/"};
    std::unique_ptr<SpeechServer> server;
};

TEST_F(AccountServerTest, SignUpSignInAndTheTokenOpensSpeech) {
    // get() puts "/server/" in front, so these two ask for a path with two and then three slashes
    // in a row; both must reach the endpoint.
    EXPECT_EQ(body("/connect.php"), "connect=[ok]");
    EXPECT_EQ(body("//connect.php"), "connect=[ok]"); // base "…/server/" + "/connect.php"

    // Holds characters with a meaning in a query: unencoded, & would start a new parameter and +
    // would be read as a blank.
    const std::string pass = "p&#'+ %Пароль";
    const std::string t1 = token(signUp("Иван", "ivan@example.org", pass, "друг"));
    ASSERT_FALSE(t1.empty());
    const std::string t2 = token(signIn("Иван", pass));
    ASSERT_FALSE(t2.empty());
    // Signing in issues a second token and leaves the first one valid; the loop below uses both.
    EXPECT_NE(t1, t2);
    EXPECT_FALSE(store.isConfirmed("Иван")); // sign-in does not wait for the mail

    const std::string speech = std::string(kSpeechPath) + "?text=%D0%94%D0%B0&voice=zahar&token=";
    httplib::Client client("127.0.0.1", server->port());
    for (const std::string& t : {t1, t2}) {
        auto ok = client.Get((speech + t).c_str());
        ASSERT_TRUE(ok);
        EXPECT_EQ(ok->status, 200);
        // The size tells speech from a refusal, which comes back as a short text in the body.
        EXPECT_GE(ok->body.size(), 2000u);
    }
    // Has the right length and digits, so it is refused for being unknown and not for its form.
    auto refused = client.Get((speech + std::string(64, 'a')).c_str());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->body, kMsgTokenRefused);

    // Neither the password nor a token is in the database file.
    QFile db(QString::fromStdString(path("accounts.sqlite")));
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    QByteArray bytes = db.readAll();
    // SQLite may still hold recent writes in this side file while the store is open, so searching
    // the main file alone could miss them.
    QFile wal(QString::fromStdString(path("accounts.sqlite-wal")));
    if (wal.open(QIODevice::ReadOnly)) bytes += wal.readAll();
    EXPECT_FALSE(bytes.contains(QByteArray::fromStdString(pass)));
    EXPECT_FALSE(bytes.contains(QByteArray::fromStdString(t1)));
    // Shows that the searched bytes do include the account's record; without it the two checks
    // above could pass on an almost empty file.
    EXPECT_TRUE(bytes.contains("$argon2id$"));
    // Masks out the two read bits and expects neither to be set, so other users of the machine
    // cannot read the file.
    EXPECT_EQ(QFile::permissions(db.fileName()) & (QFile::ReadGroup | QFile::ReadOther),
              QFile::Permissions());
}

TEST_F(AccountServerTest, RefusalsWriteNothingAndDoNotTellLoginFromPassword) {
    ASSERT_FALSE(token(signUp("olga", "olga@example.org", "secret-one")).empty());
    struct Case {
        const char* name;
        std::string answer;
        const char* expected;
    };
    const std::string longText(100 * 1024, 'x');
    // The requests run while the array is being filled, from top to bottom, and the answers are
    // compared afterwards. Each refused sign-up leaves petr free for the next case.
    const Case cases[] = {
        {"wrong password", signIn("olga", "secret-two"), kMsgWrongCredentials},
        {"unknown login", signIn("nobody", "secret-one"), kMsgWrongCredentials},
        {"empty", signIn("", ""), kMsgWrongCredentials},
        {"duplicate login (other case)", signUp("OLGA", "o2@example.org", "long enough"), kMsgLoginTaken},
        {"duplicate e-mail", signUp("olga2", "OLGA@example.org", "long enough"), kMsgEmailTaken},
        {"no e-mail", signUp("petr", "", "long enough"), kMsgBadEmail},
        {"e-mail with a header break", signUp("petr", "a@b.c\r\nBcc: x@y.z", "long enough"), kMsgBadEncoding},
        {"empty password", signUp("petr", "p@example.org", ""), kMsgBadPassword},
        {"login with blanks around", signUp(" petr", "p@example.org", "long enough"), kMsgBadLogin},
        {"login of 65 characters", signUp(std::string(65, 'l'), "p@example.org", "long enough"),
         kMsgBadLogin},
        {"not UTF-8", body("signup2.php?login=%FF%FE&email=p%40example.org&password=longenough"),
         kMsgBadEncoding},
        // Answered as done, so that addresses cannot be probed; no mail goes out.
        {"reset of an unknown e-mail",
         body("v3_mail_vosstanovlenie.php?email=none%40example.org&password=new-password"), "otvet=[ok]"},
        {"mail with a wrong password",
         body("v3_mail_signup.php?login=olga&email=olga%40example.org&password=no"), kMsgMailMismatch},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.answer, c.expected) << c.name;
    // Only olga is stored. No mail is expected even for her, because signing up does not send one;
    // that takes a separate request to v3_mail_signup.php.
    EXPECT_EQ(store.accountCount(), 1);
    EXPECT_EQ(mailCount(), 0);

    // 100 KB in each field: refused in words, nothing stored, the server goes on.
    for (int field = 0; field < 4; ++field) {
        // Starts from good values in every round, so the one overlong field is the sole reason for
        // a refusal. These values need no encoding.
        std::string v[4] = {"big", "big@example.org", "long-enough", ""};
        v[field] = longText;
        auto res = get("signup2.php?login=" + v[0] + "&email=" + v[1] + "&password=" + v[2] + "&ref=" + v[3]);
        ASSERT_TRUE(res) << field;
        EXPECT_THAT(res->body, Not(HasSubstr("Token=["))) << field;
        EXPECT_THAT(res->body, HasSubstr("Ошибка")) << field;
    }
    EXPECT_THAT(body("prod_login.php?login=" + longText + "&password=" + longText), HasSubstr("Ошибка"));
    EXPECT_EQ(store.accountCount(), 1);
    // The earlier account still signs in, so the huge requests harmed neither the server nor its
    // data.
    EXPECT_FALSE(token(signIn("olga", "secret-one")).empty());
}

TEST_F(AccountServerTest, SqlMetacharactersAreJustText) {
    // Quote, semicolon and comment marker would end a statement pasted together from text; %, _
    // and the backslash matter in LIKE patterns.
    const std::string nasty = "x'); DROP TABLE accounts; --\"%_\\";
    const std::string email = "o'hara--@example.org";
    const std::string pass = nasty + "pw";
    ASSERT_FALSE(token(signUp(nasty, email, pass, nasty)).empty());
    EXPECT_FALSE(token(signIn(nasty, pass)).empty());
    // The password is the right one and the stored login starts with x, so a pattern match would
    // have signed in here.
    EXPECT_EQ(signIn("x%", pass), kMsgWrongCredentials); // LIKE wildcards match nothing
    EXPECT_EQ(
        body("v3_mail_signup.php?login=" + enc(nasty) + "&email=" + enc(email) + "&password=" + enc(pass)),
        "otvet=[ok]");
    EXPECT_EQ(store.accountCount(), 1);
}

// Six threads compete for one login while six others sign up under their own. The e-mails in the
// first group differ, so the login is the one thing that can clash.
TEST_F(AccountServerTest, ConcurrentSignUps) {
    std::vector<std::future<std::string>> same, different;
    for (int i = 0; i < 6; ++i) {
        // The async policy forces a thread of its own; a deferred task would run only at get(),
        // one after another. `i` is copied because the loop goes on changing it.
        same.push_back(std::async(std::launch::async, [this, i] {
            return signUp("race", "race" + std::to_string(i) + "@example.org", "long enough");
        }));
        different.push_back(std::async(std::launch::async, [this, i] {
            return signUp("user" + std::to_string(i), "user" + std::to_string(i) + "@example.org",
                          "long enough");
        }));
    }
    int winners = 0;
    for (auto& f : same) {
        const std::string a = f.get();
        if (!token(a).empty())
            ++winners;
        else
            EXPECT_EQ(a, kMsgLoginTaken);
    }
    EXPECT_EQ(winners, 1);
    for (auto& f : different)
        EXPECT_FALSE(token(f.get()).empty());
    // One winner of the race plus the six separate users.
    EXPECT_EQ(store.accountCount(), 7);
}

TEST_F(AccountServerTest, ConfirmationLinksAreSingleUseAndExpire) {
    const std::string pass = "first-pass";
    const std::string oldToken = token(signUp("anna", "anna@example.org", pass));
    ASSERT_FALSE(oldToken.empty());
    EXPECT_EQ(body("v3_mail_signup.php?login=anna&email=anna%40example.org&password=first-pass"),
              "otvet=[ok]");
    std::string code;
    const std::string mail = lastMail(&code);
    EXPECT_THAT(mail, HasSubstr("To: anna@example.org"));
    // A mail may lie around unread, so it carries the link but not the password.
    EXPECT_THAT(mail, Not(HasSubstr(pass)));
    ASSERT_EQ(code.size(), 64u);
    EXPECT_EQ(body("confirm.php?code=" + code), kMsgEmailConfirmed);
    EXPECT_TRUE(store.isConfirmed("anna"));
    // The first visit used the code up; a second one gets the same answer as a bad code.
    EXPECT_EQ(body("confirm.php?code=" + code), kMsgBadLink);

    // A reset takes effect only through its link, and then revokes the old tokens.
    EXPECT_EQ(body("v3_mail_vosstanovlenie.php?email=ANNA%40example.org&password=second%26more"),
              "otvet=[ok]");
    lastMail(&code);
    // Until the link is opened the old password still works and the new one does not, so asking
    // for a reset changes nothing for the owner.
    EXPECT_FALSE(token(signIn("anna", "first-pass")).empty());
    EXPECT_EQ(signIn("anna", "second&more"), kMsgWrongCredentials);
    EXPECT_EQ(body("confirm.php?code=" + code), kMsgPasswordChanged);
    EXPECT_EQ(signIn("anna", "first-pass"), kMsgWrongCredentials);
    EXPECT_FALSE(token(signIn("anna", "second&more")).empty());
    EXPECT_FALSE(store.isTokenValid(oldToken));

    EXPECT_EQ(body("v3_mail_vosstanovlenie.php?email=anna%40example.org&password=third-pass"), "otvet=[ok]");
    lastMail(&code);
    // The link was made at offset 0, so this puts the store one minute past its lifetime.
    store.setClockOffset(kConfirmationLifetimeSeconds + 60);
    EXPECT_EQ(body("confirm.php?code=" + code), kMsgBadLink);
    // The offset is absolute, so 0 returns to the present. The second password still signs in,
    // which shows that the expired link did not set the third.
    store.setClockOffset(0);
    EXPECT_FALSE(token(signIn("anna", "second&more")).empty());
    EXPECT_EQ(body("confirm.php?code=zz"), kMsgBadLink);
}

TEST_F(AccountServerTest, LogShowsPathsNeverQueries) {
    testing::internal::CaptureStderr();
    signUp("logme", "logme@example.org", "SuperSecret123");
    signIn("logme", "SuperSecret123");
    // The library logs a request after its answer has gone out.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string log = testing::internal::GetCapturedStderr();
    // Proves that the log was captured and that the path is in it, so the two absences below mean
    // something.
    EXPECT_THAT(log, HasSubstr("GET /server/prod_login.php 200"));
    EXPECT_THAT(log, Not(HasSubstr("SuperSecret123")));
    EXPECT_THAT(log, Not(HasSubstr("logme")));
}

TEST(AccountServerProgram, KeepsItsDataUnderTheProgramFolder) {
    QTemporaryDir home;
    // A free port, released just before the server takes it.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    // The braces leave the port at 0, so bind picks a free one, and getsockname writes the chosen
    // number back into `addr` in network byte order.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    close(probe);
    const int port = ntohs(addr.sin_port);
    // The shell starts the program in the background and prints its process id. The program's own
    // output goes to /dev/null, as it would otherwise mix with the id and hold the pipe open. The
    // variable in front moves its data into the temporary folder.
    const std::string cmd = "GLOSSIVOX_HOME='" + home.path().toStdString() +
                            "' '" GLX_DIST_DIR "/glossivox-server' --accounts --port " +
                            std::to_string(port) + " >/dev/null 2>&1 & echo $!";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    long pid = 0;
    ASSERT_EQ(fscanf(p, "%ld", &pid), 1);
    // Waits for the shell, which has already finished its work, and not for the server in the
    // background.
    pclose(p);
    // Ends the server however the test ends.
    struct Stop {
        // Declared after `home`, so the signal is sent before the folder is removed, also when an
        // ASSERT leaves the test early.
        pid_t pid;
        ~Stop() { kill(pid, SIGTERM); }
    } stop{static_cast<pid_t>(pid)};
    httplib::Client client("127.0.0.1", port);
    // Tries up to 100 times with 50 ms between, about five seconds, since the program needs time
    // to start listening.
    for (int i = 0; i < 100 && !client.Get("/server//connect.php"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto res = client.Get("/server//connect.php");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "connect=[ok]");
    auto up = client.Get("/server/signup2.php?login=a&email=a%40b.c&password=longenough");
    ASSERT_TRUE(up);
    EXPECT_THAT(up->body, HasSubstr("Token=["));
    auto mail = client.Get("/server/v3_mail_signup.php?login=a&email=a%40b.c&password=longenough");
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->body, "otvet=[ok]");
    auto speech = client.Get((std::string(kSpeechPath) + "?text=a&voice=zahar&token=nope").c_str());
    ASSERT_TRUE(speech);
    EXPECT_EQ(speech->body, kMsgTokenRefused);
    EXPECT_TRUE(QFile::exists(home.path() + "/server/accounts.sqlite"));
    const QStringList mails = QDir(home.path() + "/server/outbox").entryList({"*.eml"}, QDir::Files);
    ASSERT_EQ(mails.size(), 1);
    QFile f(home.path() + "/server/outbox/" + mails.first());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The link must name the port given on the command line, or a reader of the mail could not
    // reach this server.
    EXPECT_TRUE(f.readAll().contains(
        ("http://127.0.0.1:" + std::to_string(port) + "/server/confirm.php?code=").c_str()));
}

} // namespace
