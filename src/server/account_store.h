#pragma once

#include <cstddef>
#include <mutex>
#include <semaphore>
#include <string>

struct sqlite3;

namespace glx::server {

// Limits on the values of the account requests (UTF-8 characters).
inline constexpr std::size_t kMaxLoginChars = 64;
inline constexpr std::size_t kMaxEmailChars = 254;
inline constexpr std::size_t kMaxPasswordChars = 256;
inline constexpr std::size_t kMaxReferrerChars = 64;
// A confirmation link stays valid this long.
inline constexpr long long kConfirmationLifetimeSeconds = 24 * 3600;

// The refusals (UTF-8). Sign-in does not say which of login and password
// was wrong.
inline constexpr const char* kMsgBadLogin =
    "Ошибка: логин должен содержать от 1 до 64 символов без пробелов по краям";
inline constexpr const char* kMsgBadPassword = "Ошибка: пароль должен содержать от 1 до 256 символов";
inline constexpr const char* kMsgBadEmail = "Ошибка: неверный адрес e-mail";
inline constexpr const char* kMsgBadReferrer = "Ошибка: слишком длинное поле «кто пригласил»";
inline constexpr const char* kMsgBadEncoding = "Ошибка: значения содержат недопустимые символы";
inline constexpr const char* kMsgLoginTaken = "Ошибка: этот логин уже занят";
inline constexpr const char* kMsgEmailTaken = "Ошибка: этот e-mail уже зарегистрирован";
inline constexpr const char* kMsgWrongCredentials = "Ошибка: неверный логин или пароль";
inline constexpr const char* kMsgMailMismatch =
    "Ошибка: логин, пароль и e-mail не совпадают с данными аккаунта";
inline constexpr const char* kMsgUnknownEmail = "Ошибка: аккаунт с таким e-mail не найден";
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
    std::string code;    // mail requests: the code of the confirmation link
    std::string email;   // mail requests: where the mail goes
    std::string login;   // mail requests: whose account
};

// The accounts of the bundled server in one SQLite file: logins, e-mail
// addresses, Argon2id password hashes (libsodium crypto_pwhash_str at the
// interactive strength), tokens and pending confirmations. Tokens and
// confirmation codes are random 32-byte values handed out as hex and kept
// only as their BLAKE2b hashes, so the file holds nothing a client could
// present. Every statement is prepared with bound values.
//
// Thread-safe: the HTTP thread pool calls it concurrently. Password hashing
// runs outside the database lock, at most two at a time (each takes 64 MiB).
class AccountStore {
public:
    AccountStore();
    ~AccountStore();
    AccountStore(const AccountStore&) = delete;
    AccountStore& operator=(const AccountStore&) = delete;

    // Opens (creating) the database at `path`; the file is made private to
    // the user. False with `error` when it cannot be opened.
    bool open(const std::string& path, std::string* error = nullptr);

    // A new unconfirmed account and its first token.
    AccountOutcome signUp(const std::string& login, const std::string& email, const std::string& password,
                          const std::string& referrer);
    // A fresh token for a correct login and password (confirmed or not).
    AccountOutcome signIn(const std::string& login, const std::string& password);
    // A code for the sign-up confirmation mail: the login, password and
    // e-mail must match the account.
    AccountOutcome requestSignupConfirmation(const std::string& login, const std::string& email,
                                             const std::string& password);
    // A code that, once followed, sets `newPassword` on the account of
    // `email` and revokes its tokens.
    AccountOutcome requestPasswordReset(const std::string& email, const std::string& newPassword);
    // Follows a confirmation link: single use, refused once expired.
    AccountOutcome confirm(const std::string& code);

    bool isTokenValid(const std::string& token);
    bool isConfirmed(const std::string& login);
    long long accountCount();

    // Clock of the expiry checks (seconds since the epoch); tests move it.
    void setClockOffset(long long seconds) { m_clockOffset = seconds; }

private:
    long long now() const;
    std::string newSecret(std::string* hashHex);
    std::string hashPassword(const std::string& password);
    bool verifyPassword(const std::string& hash, const std::string& password);

    sqlite3* m_db = nullptr;
    std::mutex m_mutex; // guards m_db
    std::counting_semaphore<2> m_hashSlots{2};
    long long m_clockOffset = 0;
};

// Checks that `s` is valid UTF-8 and returns its length in characters, or
// -1 when it is not UTF-8 or holds a control character.
long long utf8PrintableLength(const std::string& s);

// Hex of BLAKE2b-256 of `secret`: how tokens and codes are stored.
std::string secretHash(const std::string& secret);

} // namespace glx::server
