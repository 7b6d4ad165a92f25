#pragma once

#include "server/sql_database.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <semaphore>
#include <string>

namespace glx::server {

// Limits on the values of the account requests (UTF-8 characters).
inline constexpr std::size_t kMaxLoginChars = 64;
inline constexpr std::size_t kMaxEmailChars = 254;
inline constexpr std::size_t kMinPasswordChars = 8;
inline constexpr std::size_t kMaxPasswordChars = 256;
inline constexpr std::size_t kMaxReferrerChars = 64;
// A confirmation link stays valid this long.
inline constexpr long long kConfirmationLifetimeSeconds = 24 * 3600;
// A token is accepted this long after its sign-in unless the setting says
// otherwise; an account keeps this many, the oldest going first.
inline constexpr int kDefaultTokenLifetimeDays = 30;
inline constexpr int kMaxTokensPerAccount = 10;

// Failed sign-ins, counted per login and per client address and kept in the
// database (so they hold across restarts and across instances). The first
// few are free; after that each failure locks the login (or address) for a
// time that doubles, from 1 s up to kMaxLockSeconds. A count is forgotten a
// day after its last failure, and a login's count once it signs in.
inline constexpr int kFreeFailuresPerLogin = 3;
inline constexpr int kFreeFailuresPerAddress = 20;
inline constexpr long long kMaxLockSeconds = 15 * 60;
inline constexpr long long kFailureMemorySeconds = 24 * 3600;

// The refusals (UTF-8). Sign-in does not say which of login and password
// was wrong, nor whether the login exists.
inline constexpr const char* kMsgBadLogin =
    "Ошибка: логин должен содержать от 1 до 64 символов без пробелов по краям";
inline constexpr const char* kMsgHiddenInLogin =
    "Ошибка: логин содержит невидимые символы или знаки направления письма";
inline constexpr const char* kMsgBadPassword =
    "Ошибка: пароль должен содержать от 8 до 256 символов, не только пробелы, и не совпадать с логином";
inline constexpr const char* kMsgBadEmail = "Ошибка: неверный адрес e-mail";
inline constexpr const char* kMsgBadReferrer = "Ошибка: слишком длинное поле «кто пригласил»";
inline constexpr const char* kMsgBadEncoding = "Ошибка: значения содержат недопустимые символы";
inline constexpr const char* kMsgLoginTaken = "Ошибка: этот логин уже занят";
inline constexpr const char* kMsgEmailTaken = "Ошибка: этот e-mail уже зарегистрирован";
inline constexpr const char* kMsgWrongCredentials = "Ошибка: неверный логин или пароль";
// Followed by the time left, e.g. "… Повторите через 2 мин."
inline constexpr const char* kMsgLockedPrefix = "Ошибка: слишком много неудачных попыток входа.";
inline constexpr const char* kMsgMailMismatch =
    "Ошибка: логин, пароль и e-mail не совпадают с данными аккаунта";
inline constexpr const char* kMsgBadLink = "Ссылка недействительна или устарела.";
inline constexpr const char* kMsgEmailConfirmed = "Адрес e-mail подтверждён. Эту страницу можно закрыть.";
inline constexpr const char* kMsgPasswordChanged = "Пароль изменён. Войдите в Glossivox с новым паролем.";
inline constexpr const char* kMsgServerError = "Ошибка сервера: попробуйте ещё раз позже";

// What a confirmation link confirms.
enum class ConfirmationKind { Signup, Reset };

struct AccountOutcome {
    bool ok = false;
    std::string message; // the refusal (or the confirmation page's text)
    std::string token;   // sign-up, sign-in: a fresh token
    std::string code;    // mail requests: the code of the confirmation link; empty: no mail to send
    std::string email;   // mail requests: where the mail goes
    std::string login;   // mail requests: whose account
};

// The accounts: logins, e-mail addresses, Argon2id password hashes
// (libsodium crypto_pwhash_str at the interactive strength), tokens,
// pending confirmations and failed sign-ins, in one SQLite file (the
// bundled server) or in PostgreSQL (many instances behind a proxy). The
// store creates and upgrades its tables itself.
//
// Logins and e-mail addresses are kept as typed (in NFC) and compared by
// their comparison key (NFC and full case folding). Tokens and
// confirmation codes are random 32-byte values handed out as hex and kept
// only as their BLAKE2b hashes, so the database holds nothing a client
// could present.
//
// Thread-safe. Password hashing runs outside any database work, at most
// two at a time (each takes 64 MiB).
class AccountStore {
public:
    AccountStore();
    ~AccountStore();
    AccountStore(const AccountStore&) = delete;
    AccountStore& operator=(const AccountStore&) = delete;

    // Opens `location`: a PostgreSQL address ("postgresql://…") or an
    // SQLite file (created, made private to the user). Creates or upgrades
    // the tables. False with `error` when the database cannot be written,
    // is damaged, or is of a newer version.
    bool open(const std::string& location, std::string* error = nullptr);

    // A new unconfirmed account and its first token.
    AccountOutcome signUp(const std::string& login, const std::string& email, const std::string& password,
                          const std::string& referrer);
    // A fresh token for a correct login and password (confirmed or not),
    // unless the login or `clientAddress` is locked by failed sign-ins.
    AccountOutcome signIn(const std::string& login, const std::string& password,
                          const std::string& clientAddress = {});
    // A code for the sign-up confirmation mail: the login, password and
    // e-mail must match the account.
    AccountOutcome requestSignupConfirmation(const std::string& login, const std::string& email,
                                             const std::string& password);
    // A code that, once followed, sets `newPassword` on the account of
    // `email` and revokes its tokens; it voids the account's earlier reset
    // links. An unknown address is answered alike, with no code.
    AccountOutcome requestPasswordReset(const std::string& email, const std::string& newPassword);
    // Follows a confirmation link: single use, refused once expired.
    AccountOutcome confirm(const std::string& code);

    bool isTokenValid(const std::string& token);
    bool isConfirmed(const std::string& login);
    long long accountCount();
    std::string describe() const;

    void setTokenLifetimeDays(int days) { m_tokenLifetimeSeconds = days * 24LL * 3600; }
    // Clock of the expiry and lock checks (seconds since the epoch); tests move it.
    void setClockOffset(long long seconds) { m_clockOffset = seconds; }

private:
    bool createTables(std::string* error);
    long long now() const;
    long long nowMs() const;
    std::string newSecret(std::string* hashHex);
    std::string hashPassword(const std::string& password);
    bool verifyPassword(const std::string& hash, const std::string& password);
    bool addToken(SqlConnection& db, const std::string& account, std::string* token);
    long long lockedFor(SqlConnection& db, const std::string& loginSubject, const std::string& addressSubject,
                        bool* ok);
    bool recordFailure(SqlConnection& db, const std::string& subject, int freeFailures);

    std::unique_ptr<SqlDatabase> m_db;
    std::counting_semaphore<2> m_hashSlots{2};
    std::string m_dummyHash; // verified for unknown logins, so they take as long as known ones
    std::atomic<long long> m_clockOffset{0};
    std::atomic<long long> m_tokenLifetimeSeconds{kDefaultTokenLifetimeDays * 24LL * 3600};
};

// Checks that `s` is valid UTF-8 and returns its length in characters, or
// -1 when it is not UTF-8 or holds a control character.
long long utf8PrintableLength(const std::string& s);

// Hex of BLAKE2b-256 of `secret`: how tokens and codes are stored.
std::string secretHash(const std::string& secret);

// The text of a lock's refusal: kMsgLockedPrefix and the time left.
std::string lockedMessage(long long seconds);

} // namespace glx::server
