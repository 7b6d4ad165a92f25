#include "server/account_store.h"

#include <sodium.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include <sys/stat.h>

namespace glx::server {

namespace {

constexpr std::size_t kSecretBytes = 32;

// Ends with a real write (the schema's version into the file's header): a
// file the server cannot write fails here, at start, rather than at the
// first sign-up.
const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS accounts(
    id INTEGER PRIMARY KEY,
    login TEXT NOT NULL UNIQUE COLLATE NOCASE,
    email TEXT NOT NULL UNIQUE COLLATE NOCASE,
    pass_hash TEXT NOT NULL,
    referrer TEXT NOT NULL DEFAULT '',
    confirmed INTEGER NOT NULL DEFAULT 0,
    created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS tokens(
    token_hash TEXT PRIMARY KEY,
    account INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS confirmations(
    code_hash TEXT PRIMARY KEY,
    account INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    kind INTEGER NOT NULL,
    new_hash TEXT,
    expires INTEGER NOT NULL);
PRAGMA user_version = 1;
)sql";

// One prepared statement; values are bound, never spliced into the text.
class Stmt {
public:
    Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~Stmt() { sqlite3_finalize(m_stmt); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    bool ok() const { return m_stmt != nullptr; }
    Stmt& bind(int i, const std::string& v) {
        sqlite3_bind_text(m_stmt, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& bind(int i, long long v) {
        sqlite3_bind_int64(m_stmt, i, v);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return m_stmt ? sqlite3_step(m_stmt) : SQLITE_ERROR; }
    long long integer(int col) const { return sqlite3_column_int64(m_stmt, col); }
    std::string text(int col) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, col)))
                 : std::string();
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

// Runs a statement without values (transaction control, pragmas); false on failure.
bool run(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Ends the open transaction: commits when `ok`, else rolls back. True only
// when the commit went through: a commit can fail (disk full, I/O error),
// and then nothing of the transaction is kept.
bool finish(sqlite3* db, bool ok) {
    if (ok && run(db, "COMMIT")) return true;
    if (!sqlite3_get_autocommit(db)) run(db, "ROLLBACK");
    return false;
}

std::string toHex(const unsigned char* bytes, std::size_t n) {
    std::string out(n * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), bytes, n);
    out.pop_back();
    return out;
}

AccountOutcome refused(const char* message) {
    AccountOutcome o;
    o.message = message;
    return o;
}

bool validLogin(const std::string& login) {
    const long long n = utf8PrintableLength(login);
    if (n < 1 || n > static_cast<long long>(kMaxLoginChars)) return false;
    return login.front() != ' ' && login.back() != ' ';
}

bool validPassword(const std::string& password) {
    const long long n = utf8PrintableLength(password);
    return n >= 1 && n <= static_cast<long long>(kMaxPasswordChars);
}

bool validEmail(const std::string& email) {
    const long long n = utf8PrintableLength(email);
    if (n < 3 || n > static_cast<long long>(kMaxEmailChars)) return false;
    const auto at = email.find('@');
    if (at == std::string::npos || at == 0 || at + 1 >= email.size() ||
        email.find('@', at + 1) != std::string::npos)
        return false;
    // Blanks and angle brackets would break the mail's "To:" line.
    return email.find_first_of(" <>,;\"") == std::string::npos;
}

// A refusal for the first value that is not UTF-8 text.
const char* encodingProblem(std::initializer_list<const std::string*> values) {
    for (const std::string* v : values)
        if (utf8PrintableLength(*v) < 0) return kMsgBadEncoding;
    return nullptr;
}

} // namespace

long long utf8PrintableLength(const std::string& s) {
    long long chars = 0;
    std::size_t i = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    while (i < s.size()) {
        const unsigned char c = p[i];
        std::uint32_t cp = 0;
        std::size_t len = 0;
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            len = 4;
        } else {
            return -1;
        }
        if (i + len > s.size()) return -1;
        for (std::size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return -1;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        const std::uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) return -1;
        i += len;
        ++chars;
    }
    return chars;
}

std::string secretHash(const std::string& secret) {
    unsigned char out[crypto_generichash_BYTES];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(secret.data()), secret.size(),
                       nullptr, 0);
    return toHex(out, sizeof out);
}

AccountStore::AccountStore() {
    if (sodium_init() < 0) std::abort();
}

AccountStore::~AccountStore() {
    if (m_db) sqlite3_close(m_db);
}

bool AccountStore::open(const std::string& path, std::string* error) {
    std::lock_guard lock(m_mutex);
    if (m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    const auto fail = [&](const std::string& why) {
        if (error) *error = why;
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    };
    // The file holds password hashes: readable by its owner only.
    const mode_t oldMask = ::umask(077);
    const int rc = sqlite3_open_v2(
        path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    ::umask(oldMask);
    if (rc != SQLITE_OK) return fail(m_db ? sqlite3_errmsg(m_db) : "out of memory");
    // SQLite quietly opens a file it may not write as read-only; accounts
    // that cannot be written are of no use to the server.
    if (sqlite3_db_readonly(m_db, "main") == 1) return fail("the file is read-only");
    ::chmod(path.c_str(), 0600);
    sqlite3_busy_timeout(m_db, 5000);
    {
        // A damaged file is refused before anything is written into it.
        Stmt check(m_db, "PRAGMA integrity_check");
        const int step = check.step();
        if (step != SQLITE_ROW) return fail(sqlite3_errmsg(m_db));
        const std::string verdict = check.text(0);
        if (verdict != "ok") return fail("the integrity check failed: " + verdict);
    }
    char* msg = nullptr;
    if (!run(m_db, "PRAGMA foreign_keys = ON") || !run(m_db, "PRAGMA journal_mode = WAL") ||
        !run(m_db, "BEGIN IMMEDIATE") || sqlite3_exec(m_db, kSchema, nullptr, nullptr, &msg) != SQLITE_OK ||
        !finish(m_db, true)) {
        const std::string why = msg ? msg : sqlite3_errmsg(m_db);
        sqlite3_free(msg);
        if (!sqlite3_get_autocommit(m_db)) run(m_db, "ROLLBACK");
        return fail(why);
    }
    return true;
}

long long AccountStore::now() const {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count() + m_clockOffset;
}

std::string AccountStore::newSecret(std::string* hashHex) {
    unsigned char bytes[kSecretBytes];
    randombytes_buf(bytes, sizeof bytes);
    std::string secret = toHex(bytes, sizeof bytes);
    *hashHex = secretHash(secret);
    return secret;
}

std::string AccountStore::hashPassword(const std::string& password) {
    char out[crypto_pwhash_STRBYTES];
    m_hashSlots.acquire();
    const int rc = crypto_pwhash_str(out, password.data(), password.size(),
                                     crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    m_hashSlots.release();
    return rc == 0 ? std::string(out) : std::string();
}

bool AccountStore::verifyPassword(const std::string& hash, const std::string& password) {
    m_hashSlots.acquire();
    const bool ok = crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
    m_hashSlots.release();
    return ok;
}

AccountOutcome AccountStore::signUp(const std::string& login, const std::string& email,
                                    const std::string& password, const std::string& referrer) {
    if (const char* p = encodingProblem({&login, &email, &password, &referrer})) return refused(p);
    if (!validLogin(login)) return refused(kMsgBadLogin);
    if (!validEmail(email)) return refused(kMsgBadEmail);
    if (!validPassword(password)) return refused(kMsgBadPassword);
    if (utf8PrintableLength(referrer) > static_cast<long long>(kMaxReferrerChars))
        return refused(kMsgBadReferrer);

    const std::string hash = hashPassword(password);
    if (hash.empty()) return refused(kMsgServerError);
    std::string tokenHash;
    AccountOutcome out;
    out.token = newSecret(&tokenHash);

    std::lock_guard lock(m_mutex);
    if (!m_db || !run(m_db, "BEGIN IMMEDIATE")) return refused(kMsgServerError);
    {
        Stmt taken(m_db, "SELECT (SELECT COUNT(*) FROM accounts WHERE login = ?1), "
                         "(SELECT COUNT(*) FROM accounts WHERE email = ?2)");
        taken.bind(1, login).bind(2, email);
        if (taken.step() != SQLITE_ROW) {
            finish(m_db, false);
            return refused(kMsgServerError);
        }
        const char* problem = taken.integer(0) ? kMsgLoginTaken : taken.integer(1) ? kMsgEmailTaken : nullptr;
        if (problem) {
            finish(m_db, false);
            return refused(problem);
        }
    }
    Stmt insert(
        m_db, "INSERT INTO accounts(login, email, pass_hash, referrer, created) VALUES(?1, ?2, ?3, ?4, ?5)");
    insert.bind(1, login).bind(2, email).bind(3, hash).bind(4, referrer).bind(5, now());
    bool ok = insert.step() == SQLITE_DONE;
    if (ok) {
        Stmt token(m_db, "INSERT INTO tokens(token_hash, account, created) VALUES(?1, ?2, ?3)");
        token.bind(1, tokenHash)
            .bind(2, static_cast<long long>(sqlite3_last_insert_rowid(m_db)))
            .bind(3, now());
        ok = token.step() == SQLITE_DONE;
    }
    if (!finish(m_db, ok)) return refused(kMsgServerError);
    out.ok = true;
    return out;
}

AccountOutcome AccountStore::signIn(const std::string& login, const std::string& password) {
    if (utf8PrintableLength(login) < 0 || utf8PrintableLength(password) < 0)
        return refused(kMsgWrongCredentials);
    long long id = 0;
    std::string hash;
    {
        std::lock_guard lock(m_mutex);
        if (!m_db) return refused(kMsgServerError);
        Stmt find(m_db, "SELECT id, pass_hash FROM accounts WHERE login = ?1");
        find.bind(1, login);
        const int rc = find.step();
        if (rc == SQLITE_ROW) {
            id = find.integer(0);
            hash = find.text(1);
        } else if (rc != SQLITE_DONE) {
            return refused(kMsgServerError);
        }
    }
    if (id == 0 || !verifyPassword(hash, password)) return refused(kMsgWrongCredentials);

    std::string tokenHash;
    AccountOutcome out;
    out.token = newSecret(&tokenHash);
    std::lock_guard lock(m_mutex);
    Stmt token(m_db, "INSERT INTO tokens(token_hash, account, created) VALUES(?1, ?2, ?3)");
    token.bind(1, tokenHash).bind(2, id).bind(3, now());
    if (token.step() != SQLITE_DONE) return refused(kMsgServerError);
    out.ok = true;
    return out;
}

AccountOutcome AccountStore::requestSignupConfirmation(const std::string& login, const std::string& email,
                                                       const std::string& password) {
    if (encodingProblem({&login, &email, &password})) return refused(kMsgMailMismatch);
    long long id = 0;
    std::string hash, storedEmail, storedLogin;
    {
        std::lock_guard lock(m_mutex);
        if (!m_db) return refused(kMsgServerError);
        Stmt find(m_db, "SELECT id, pass_hash, email, login FROM accounts WHERE login = ?1 AND email = ?2");
        find.bind(1, login).bind(2, email);
        const int rc = find.step();
        if (rc == SQLITE_ROW) {
            id = find.integer(0);
            hash = find.text(1);
            storedEmail = find.text(2);
            storedLogin = find.text(3);
        } else if (rc != SQLITE_DONE) {
            return refused(kMsgServerError);
        }
    }
    if (id == 0 || !verifyPassword(hash, password)) return refused(kMsgMailMismatch);

    std::string codeHash;
    AccountOutcome out;
    out.code = newSecret(&codeHash);
    std::lock_guard lock(m_mutex);
    Stmt clean(m_db, "DELETE FROM confirmations WHERE expires < ?1");
    clean.bind(1, now());
    if (clean.step() != SQLITE_DONE) return refused(kMsgServerError);
    Stmt add(m_db, "INSERT INTO confirmations(code_hash, account, kind, expires) VALUES(?1, ?2, ?3, ?4)");
    add.bind(1, codeHash)
        .bind(2, id)
        .bind(3, static_cast<long long>(ConfirmationKind::Signup))
        .bind(4, now() + kConfirmationLifetimeSeconds);
    if (add.step() != SQLITE_DONE) return refused(kMsgServerError);
    out.ok = true;
    out.email = storedEmail;
    out.login = storedLogin;
    return out;
}

AccountOutcome AccountStore::requestPasswordReset(const std::string& email, const std::string& newPassword) {
    if (const char* p = encodingProblem({&email, &newPassword})) return refused(p);
    if (!validEmail(email)) return refused(kMsgBadEmail);
    if (!validPassword(newPassword)) return refused(kMsgBadPassword);
    long long id = 0;
    std::string storedEmail, storedLogin;
    {
        std::lock_guard lock(m_mutex);
        if (!m_db) return refused(kMsgServerError);
        Stmt find(m_db, "SELECT id, email, login FROM accounts WHERE email = ?1");
        find.bind(1, email);
        const int rc = find.step();
        if (rc == SQLITE_ROW) {
            id = find.integer(0);
            storedEmail = find.text(1);
            storedLogin = find.text(2);
        } else if (rc != SQLITE_DONE) {
            return refused(kMsgServerError);
        }
    }
    if (id == 0) return refused(kMsgUnknownEmail);
    const std::string hash = hashPassword(newPassword);
    if (hash.empty()) return refused(kMsgServerError);

    std::string codeHash;
    AccountOutcome out;
    out.code = newSecret(&codeHash);
    std::lock_guard lock(m_mutex);
    Stmt clean(m_db, "DELETE FROM confirmations WHERE expires < ?1");
    clean.bind(1, now());
    if (clean.step() != SQLITE_DONE) return refused(kMsgServerError);
    Stmt add(
        m_db,
        "INSERT INTO confirmations(code_hash, account, kind, new_hash, expires) VALUES(?1, ?2, ?3, ?4, ?5)");
    add.bind(1, codeHash)
        .bind(2, id)
        .bind(3, static_cast<long long>(ConfirmationKind::Reset))
        .bind(4, hash)
        .bind(5, now() + kConfirmationLifetimeSeconds);
    if (add.step() != SQLITE_DONE) return refused(kMsgServerError);
    out.ok = true;
    out.email = storedEmail;
    out.login = storedLogin;
    return out;
}

AccountOutcome AccountStore::confirm(const std::string& code) {
    const std::string codeHash = secretHash(code);
    std::lock_guard lock(m_mutex);
    if (!m_db || !run(m_db, "BEGIN IMMEDIATE")) return refused(kMsgServerError);
    Stmt find(m_db, "SELECT account, kind, new_hash, expires FROM confirmations WHERE code_hash = ?1");
    find.bind(1, codeHash);
    const int found = find.step();
    if (found != SQLITE_ROW) {
        finish(m_db, false);
        return refused(found == SQLITE_DONE ? kMsgBadLink : kMsgServerError);
    }
    const long long account = find.integer(0);
    const auto kind = static_cast<ConfirmationKind>(find.integer(1));
    const std::string newHash = find.text(2);
    const bool expired = find.integer(3) < now();

    bool ok = true;
    Stmt used(m_db, "DELETE FROM confirmations WHERE code_hash = ?1");
    used.bind(1, codeHash);
    ok = used.step() == SQLITE_DONE;
    if (ok && !expired) {
        // Following any link proves the mailbox.
        Stmt mark(m_db, "UPDATE accounts SET confirmed = 1 WHERE id = ?1");
        mark.bind(1, account);
        ok = mark.step() == SQLITE_DONE;
        if (ok && kind == ConfirmationKind::Reset) {
            Stmt set(m_db, "UPDATE accounts SET pass_hash = ?1 WHERE id = ?2");
            set.bind(1, newHash).bind(2, account);
            Stmt revoke(m_db, "DELETE FROM tokens WHERE account = ?1");
            revoke.bind(1, account);
            ok = set.step() == SQLITE_DONE && revoke.step() == SQLITE_DONE;
        }
    }
    if (!finish(m_db, ok)) return refused(kMsgServerError);
    if (expired) return refused(kMsgBadLink);
    AccountOutcome out;
    out.ok = true;
    out.message = kind == ConfirmationKind::Reset ? kMsgPasswordChanged : kMsgEmailConfirmed;
    return out;
}

bool AccountStore::isTokenValid(const std::string& token) {
    if (token.empty()) return false;
    const std::string hash = secretHash(token);
    std::lock_guard lock(m_mutex);
    if (!m_db) return false;
    Stmt find(m_db, "SELECT 1 FROM tokens WHERE token_hash = ?1");
    find.bind(1, hash);
    return find.step() == SQLITE_ROW;
}

bool AccountStore::isConfirmed(const std::string& login) {
    std::lock_guard lock(m_mutex);
    if (!m_db) return false;
    Stmt find(m_db, "SELECT confirmed FROM accounts WHERE login = ?1");
    find.bind(1, login);
    return find.step() == SQLITE_ROW && find.integer(0) != 0;
}

long long AccountStore::accountCount() {
    std::lock_guard lock(m_mutex);
    if (!m_db) return 0;
    Stmt count(m_db, "SELECT COUNT(*) FROM accounts");
    return count.step() == SQLITE_ROW ? count.integer(0) : 0;
}

} // namespace glx::server
