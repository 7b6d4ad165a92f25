// The account rules as an attacker and a forgetful user meet them: logins
// that differ only in case or Unicode form, hidden characters, weak
// passwords, repeated wrong passwords, reset links out of order, and
// tokens that age. Each table runs in order against one real SQLite store.
#include "server/account_service.h"
#include "server/account_store.h"
#include "server/mail_outbox.h"

#include <QDir>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace glx::server;

// Drives an account store directly, without HTTP, through step tables and plain loops that check
// sign-up, sign-in, reset, lockout and token rules. Each test gets its own temporary folder with a
// fresh database and one account, Иван, made in SetUp. The steps of a table share that store and
// its shifted clock, so many expected answers depend on the steps before them and reordering a
// table changes its results. Small helpers turn an outcome into a string for run() to compare; the
// reset test also goes through the service, which writes its mails to an outbox folder.
constexpr long long kDay = 24 * 3600;

// `act` runs when its turn comes, while `expected` is fixed when the table is built, so an
// expected text cannot use the result of an earlier step.
struct Step {
    const char* what;
    std::function<std::string()> act;
    std::string expected; // the answer, or its start when it ends in "…"
};

class AccountRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        reopen();
        ASSERT_TRUE(store->signUp("Иван", "ivan@example.org", "верный пароль", "").ok);
    }
    // Stands in for a program restart: a new store opens the same database file, so what survives
    // must have been written there. The service goes first because it was built on the old store.
    // The clock offset is not passed on; a caller that has moved the clock must set it again.
    void reopen() {
        service.reset();
        store = std::make_unique<AccountStore>();
        std::string error;
        ASSERT_TRUE(store->open(dir.path().toStdString() + "/accounts.sqlite", &error)) << error;
        service =
            std::make_unique<AccountService>(*store, MailOutbox(outbox()), "http://127.0.0.1:1/server/");
    }
    std::string outbox() const { return dir.path().toStdString() + "/outbox"; }
    // A folder that does not exist yet lists no files, so this gives 0 before the first mail.
    int mails() const {
        return static_cast<int>(
            QDir(QString::fromStdString(outbox())).entryList({"*.eml"}, QDir::Files).size());
    }

    // A sign-up or sign-in answer: "token" for a token, else the refusal.
    static std::string answer(const AccountOutcome& o) { return o.ok ? "token" : o.message; }
    std::string up(const std::string& login, const std::string& email, const std::string& pass) {
        return answer(store->signUp(login, email, pass, ""));
    }
    // With the default address, the failures of a whole table come from one place; pass `from` to
    // tell addresses apart.
    std::string in(const std::string& login, const std::string& pass,
                   const std::string& from = "198.51.100.1") {
        return answer(store->signIn(login, pass, from));
    }
    // Here "token" just means that the request was accepted. The new password waits until the code
    // is handed to follow().
    std::string reset(const std::string& email, const std::string& pass, std::string* code = nullptr) {
        const AccountOutcome o = store->requestPasswordReset(email, pass);
        if (code) *code = o.code;
        return answer(o);
    }
    std::string follow(const std::string& code) { return store->confirm(code).message; }

    // The checks are EXPECTs, so a failed step is reported under its name and the later steps
    // still run.
    void run(const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            const std::string got = s.act();
            const std::string& want = s.expected;
            // The ellipsis takes three bytes in UTF-8, hence the 3: "abc…" is six bytes and asks
            // for an answer starting with "abc". A lone "…" is not longer than 3 and is compared
            // whole.
            if (want.size() > 3 && want.compare(want.size() - 3, 3, "…") == 0)
                EXPECT_THAT(got, ::testing::StartsWith(want.substr(0, want.size() - 3))) << s.what;
            else
                EXPECT_EQ(got, want) << s.what;
        }
    }
    // Steps add up, since the store takes the total offset and not a difference: clock(2) and then
    // clock(3) leave it 5 seconds ahead.
    void clock(long long seconds) {
        offset += seconds;
        store->setClockOffset(offset);
    }

    // Members are destroyed in reverse order, so the service goes before its store, and both go
    // before the folder holding the database is deleted.
    QTemporaryDir dir;
    std::unique_ptr<AccountStore> store;
    std::unique_ptr<AccountService> service;
    long long offset = 0;
};

TEST_F(AccountRulesTest, LoginsAndAddressesMeetAfterNormalisationAndCaseFolding) {
    const std::string pw = "long enough";
    const std::string composed = "Jos\xC3\xA9";    // é as one character
    // Differs from the composed form in both case and code points, so the two meet only if the
    // store normalises as well as folds case.
    const std::string decomposed = "JOSE\xCC\x81"; // E + combining acute
    run({
        {"Cyrillic upper case", [&] { return up("ИВАН", "a1@example.org", pw); }, kMsgLoginTaken},
        {"Cyrillic lower case", [&] { return up("иван", "a2@example.org", pw); }, kMsgLoginTaken},
        {"sign-in in another case", [&] { return in("иВАН", "верный пароль"); }, "token"},
        {"composed é", [&] { return up(composed, "jose@example.org", pw); }, "token"},
        {"decomposed É", [&] { return up(decomposed, "jose2@example.org", pw); }, kMsgLoginTaken},
        {"sign-in decomposed", [&] { return in(decomposed, pw); }, "token"},
        {"ß", [&] { return up("Straße", "s1@example.org", pw); }, "token"},
        {"SS (full folding)", [&] { return up("STRASSE", "s2@example.org", pw); }, kMsgLoginTaken},
        {"e-mail in upper case", [&] { return up("other", "IVAN@EXAMPLE.ORG", pw); }, kMsgEmailTaken},
        {"Cyrillic e-mail", [&] { return up("mail1", "почта@пример.рф", pw); }, "token"},
        {"Cyrillic e-mail in upper case", [&] { return up("mail2", "ПОЧТА@ПРИМЕР.РФ", pw); }, kMsgEmailTaken},
        {"zero-width space", [&] { return up("Ив\u200Bан", "h1@example.org", pw); }, kMsgHiddenInLogin},
        {"right-to-left override", [&] { return up("\u202Enav", "h2@example.org", pw); }, kMsgHiddenInLogin},
        {"right-to-left mark", [&] { return up("na\u200Fv", "h3@example.org", pw); }, kMsgHiddenInLogin},
        {"soft hyphen", [&] { return up("na\u00ADv", "h4@example.org", pw); }, kMsgHiddenInLogin},
        {"byte-order mark", [&] { return up("\uFEFFnav", "h5@example.org", pw); }, kMsgHiddenInLogin},
        {"ideographic space", [&] { return up("na\u3000v", "h6@example.org", pw); }, kMsgHiddenInLogin},
        {"a plain inner blank", [&] { return up("Иван Петров", "h7@example.org", pw); }, "token"},
    });
    // Иван from SetUp plus the four sign-ups answered "token": José, Straße, mail1 and Иван
    // Петров. The refused ones must have left no row.
    EXPECT_EQ(store->accountCount(), 5);
}

TEST_F(AccountRulesTest, PasswordsMustBeLongNotBlankAndNotTheLogin) {
    // Eight characters but sixteen bytes, so length cannot be what refuses it; it has to be
    // recognised as blank.
    const std::string nbsp8 = [] {
        std::string s;
        for (int i = 0; i < 8; ++i)
            s += "\u00A0";
        return s;
    }();
    // The login petr can be tried again and again because each refusal leaves it free, until
    // "пароль12" takes it. Seven characters are refused and eight pass. The resets after that need
    // the p8 account; "PETR PETR" passes because it contains the login without being equal to it.
    run({
        {"one character", [&] { return up("petr", "p1@example.org", "1"); }, kMsgBadPassword},
        {"one blank", [&] { return up("petr", "p2@example.org", " "); }, kMsgBadPassword},
        {"eight blanks", [&] { return up("petr", "p3@example.org", "        "); }, kMsgBadPassword},
        {"eight no-break spaces", [&] { return up("petr", "p4@example.org", nbsp8); }, kMsgBadPassword},
        {"seven characters", [&] { return up("petr", "p5@example.org", "1234567"); }, kMsgBadPassword},
        {"the login", [&] { return up("petrovich", "p6@example.org", "petrovich"); }, kMsgBadPassword},
        {"the login in capitals", [&] { return up("petrovich", "p7@example.org", "PETROVICH"); },
         kMsgBadPassword},
        {"eight Cyrillic letters", [&] { return up("petr", "p8@example.org", "пароль12"); }, "token"},
        {"a reset to a short one", [&] { return reset("p8@example.org", "short"); }, kMsgBadPassword},
        {"a reset to the login", [&] { return reset("p8@example.org", "PETR PETR"); }, "token"},
        {"a reset to exactly the login", [&] { return reset("ivan@example.org", "ИВАН"); }, kMsgBadPassword},
    });
}

TEST_F(AccountRulesTest, FailedSignInsLockTheLoginForLongerEachTimeAcrossRestarts) {
    const std::string right = "верный пароль";
    const std::string wrong = "неверный пароль";
    // Real time passes while a password is hashed (over a second on a busy
    // machine), so a lock of N seconds may show N-1 left by the time it is
    // asked; either names the lock of N seconds.
    const auto lockedFor = [&](int seconds) {
        // Asks with the right password, so a refusal can only come from the lock. Asking during a
        // lock does not add to the failures.
        const std::string got = in("Иван", right);
        // For a lock of 4 s, an answer naming 3 s is reported as 4 and matches the table. The test
        // on `seconds` keeps a lock of 1 s from being matched by a message naming 0.
        return seconds > 1 && got == lockedMessage(seconds - 1) ? lockedMessage(seconds) : got;
    };
    run({
        {"1st wrong", [&] { return in("Иван", wrong); }, kMsgWrongCredentials},
        {"2nd wrong", [&] { return in("Иван", wrong); }, kMsgWrongCredentials},
        {"3rd wrong", [&] { return in("Иван", wrong); }, kMsgWrongCredentials},
        {"4th wrong: a lock of 1 s", [&] { return in("ИВАН", wrong); }, kMsgWrongCredentials},
        {"the right password while locked", [&] { return in("Иван", right); }, lockedMessage(1)},
        {"5th wrong after the lock",
         [&] {
             // Two seconds step past the 1 s lock. The refused attempt in between was not counted,
             // so this is failure five and locks for 2 s; as failure six it would lock for 4.
             clock(2);
             return in("Иван", wrong);
         },
         kMsgWrongCredentials},
        {"locked for 2 s now", [&] { return lockedFor(2); }, lockedMessage(2)},
        {"6th wrong",
         [&] {
             clock(3);
             return in("Иван", wrong);
         },
         kMsgWrongCredentials},
        {"locked for 4 s now", [&] { return lockedFor(4); }, lockedMessage(4)},
        {"7th..14th wrong",
         [&] {
             std::string last;
             for (int i = 0; i < 8; ++i) {
                 // Each jump is as long as the longest lock, so every attempt reaches the password
                 // check and counts. Doubling from 4 s at the 6th failure would give 1024 s at the
                 // 14th; the next step expects the cap, kMaxLockSeconds.
                 clock(kMaxLockSeconds);
                 last = in("Иван", wrong);
             }
             return last;
         },
         kMsgWrongCredentials},
        {"locked for minutes, shown in the answer", [&] { return in("Иван", right); },
         lockedMessage(kMaxLockSeconds)},
        {"still locked after a restart",
         [&] {
             reopen();
             // The lock's end was stored in shifted time. Without the same offset the new store
             // would see far more time left than kMaxLockSeconds.
             store->setClockOffset(offset);
             return in("Иван", right);
         },
         lockedMessage(kMaxLockSeconds)},
        {"once the lock is over",
         [&] {
             clock(kMaxLockSeconds + 1);
             // Success also wipes the failures. Otherwise the wrong password in the next step
             // would be the 15th failure and lock out the right one after it.
             return in("Иван", right);
         },
         "token"},
        {"a success clears the count", [&] { return in("Иван", wrong); }, kMsgWrongCredentials},
        {"…so the next right one goes in", [&] { return in("Иван", right); }, "token"},
        // No login is told apart: an unknown one locks alike.
        {"unknown login, 1..4",
         [&] {
             // Four failures use up the three free ones and start a 1 s lock, just as for a login
             // that exists.
             std::string last;
             for (int i = 0; i < 4; ++i)
                 last = in("nobody", wrong);
             return last;
         },
         kMsgWrongCredentials},
        {"unknown login locked", [&] { return in("nobody", wrong); }, lockedMessage(1)},
    });
}

TEST_F(AccountRulesTest, FailedSignInsFromOneAddressLockThatAddress) {
    ASSERT_TRUE(store->signUp("olga", "olga@example.org", "olgas password", "").ok);
    const std::string attacker = "203.0.113.9";
    // A new login each time keeps every login at one failure, so just the count for the address
    // grows.
    for (int i = 0; i < kFreeFailuresPerAddress; ++i)
        EXPECT_EQ(in("guess" + std::to_string(i), "password" + std::to_string(i), attacker),
                  kMsgWrongCredentials);
    // One failure beyond the free ones starts the lock, but is itself still answered as wrong
    // credentials. The lock shows on the next attempt.
    EXPECT_EQ(in("guess-last", "password", attacker), kMsgWrongCredentials);
    EXPECT_EQ(in("olga", "olgas password", attacker), lockedMessage(1));
    // The same login gets in from elsewhere, so the lock belongs to the address and not to olga.
    EXPECT_EQ(in("olga", "olgas password", "198.51.100.7"), "token");
}

TEST_F(AccountRulesTest, ResetAnswersAlikeAndOnlyTheNewestLinkWorks) {
    // Goes through the service, which sends the mail; reset() below asks the store alone and gets
    // the code back without one.
    const auto mailAnswer = [&](const std::string& email, const std::string& pass) {
        return service->answer("v3_mail_vosstanovlenie", {{"email", email}, {"password", pass}}).body;
    };
    // Filled by the two asking steps and read by the later ones, which works because the lambdas
    // capture by reference and run in order.
    std::string first, second;
    run({
        {"unknown e-mail", [&] { return mailAnswer("nobody@example.org", "новый пароль"); }, "otvet=[ok]"},
        {"…and no mail went out", [&] { return std::to_string(mails()); }, "0"},
        {"known e-mail", [&] { return mailAnswer("IVAN@example.org", "новый пароль"); }, "otvet=[ok]"},
        {"…and its mail went out", [&] { return std::to_string(mails()); }, "1"},
        {"older link asked", [&] { return reset("ivan@example.org", "пароль-один", &first); }, "token"},
        {"newer link asked", [&] { return reset("ivan@example.org", "пароль-два", &second); }, "token"},
        {"the older link is void", [&] { return follow(first); }, kMsgBadLink},
        {"the newer one works", [&] { return follow(second); }, kMsgPasswordChanged},
        {"the older password was not set", [&] { return in("Иван", "пароль-один"); }, kMsgWrongCredentials},
        {"the newer password was", [&] { return in("Иван", "пароль-два"); }, "token"},
        {"a used link stays used", [&] { return follow(second); }, kMsgBadLink},
    });
}

TEST_F(AccountRulesTest, TokensExpireAndAnAccountKeepsTheNewestFew) {
    std::vector<std::string> tokens;
    // Two sign-ins above the limit, so tokens 0 and 1 must have been pushed out and all later ones
    // kept.
    for (int i = 0; i < kMaxTokensPerAccount + 2; ++i) {
        const AccountOutcome o = store->signIn("Иван", "верный пароль");
        ASSERT_TRUE(o.ok);
        tokens.push_back(o.token);
    }
    EXPECT_FALSE(store->isTokenValid(tokens[0]));
    EXPECT_FALSE(store->isTokenValid(tokens[1]));
    for (std::size_t i = 2; i < tokens.size(); ++i)
        EXPECT_TRUE(store->isTokenValid(tokens[i])) << i;

    // One minute before the end of its life the token is valid; 120 seconds later it is one minute
    // past it.
    clock(kDefaultTokenLifetimeDays * kDay - 60);
    EXPECT_TRUE(store->isTokenValid(tokens.back()));
    clock(120);
    EXPECT_FALSE(store->isTokenValid(tokens.back()));
    // The same token becomes valid again, so its age is measured against the current setting at
    // each check, and the failed check did not delete it.
    store->setTokenLifetimeDays(2 * kDefaultTokenLifetimeDays); // the setting
    EXPECT_TRUE(store->isTokenValid(tokens.back()));
}

} // namespace
