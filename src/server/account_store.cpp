/*
 * Keeps accounts, sign-in tokens, mailed confirmation codes and sign-in failure counts in SQLite
 * or PostgreSQL. open has to succeed first: it picks the database, creates or upgrades the tables
 * and makes the dummy hash. Requests check their input, borrow a connection from m_db and group
 * their writes in one transaction, with the slow password hashing kept outside it. Tokens and
 * codes are handed out in plain form and stored only as hashes. A password reset takes two calls:
 * requestPasswordReset stores the new hash beside a code, and confirm moves it to the account.
 */
#include "server/account_store.h"

#include "server/account_text.h"

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

namespace glx::server {

namespace {

// Random bytes in a token or code; as hex text that makes 64 characters.
constexpr std::size_t kSecretBytes = 32;
// Written to schema_info on every start. A layout change needs a higher number here and an upgrade
// step in createTables, because a database with a higher number than this is refused.
constexpr int kSchemaVersion = 2;

// The tables, in SQL both SQLite and PostgreSQL read; %ID% is the dialect's
// auto-numbered key. Times are seconds since the epoch, a token's
// creation milliseconds (so that the oldest of one second is still known).
const char* const kTables[] = {
    "CREATE TABLE IF NOT EXISTS accounts("
    " id %ID%,"
    " login TEXT NOT NULL,"
    " login_key TEXT NOT NULL UNIQUE,"
    " email TEXT NOT NULL,"
    " email_key TEXT NOT NULL UNIQUE,"
    " pass_hash TEXT NOT NULL,"
    " referrer TEXT NOT NULL DEFAULT '',"
    " confirmed INTEGER NOT NULL DEFAULT 0,"
    " created BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS tokens("
    " token_hash TEXT PRIMARY KEY,"
    " account BIGINT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
    " created BIGINT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS tokens_by_account ON tokens(account, created)",
    "CREATE TABLE IF NOT EXISTS confirmations("
    " code_hash TEXT PRIMARY KEY,"
    " account BIGINT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
    " kind INTEGER NOT NULL,"
    " new_hash TEXT,"
    " expires BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS sign_in_failures("
    " subject TEXT PRIMARY KEY,"
    " failures INTEGER NOT NULL,"
    " locked_until BIGINT NOT NULL,"
    " last_failure BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS schema_info(version INTEGER NOT NULL)",
};

// sodium_bin2hex also writes a terminating NUL, so the buffer is one longer than the text and the
// last character is dropped afterwards: 32 bytes need 65 characters and give 64.
std::string toHex(const unsigned char* bytes, std::size_t n) {
    std::string out(n * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), bytes, n);
    out.pop_back();
    return out;
}

std::string num(long long v) {
    return std::to_string(v);
}

// ok keeps its default here; the callers set it to true only on success.
AccountOutcome refused(const char* message) {
    AccountOutcome o;
    o.message = message;
    return o;
}

// The length is -1 for malformed text, so the lower bound refuses that along with the empty login,
// and front() and back() are reached only with at least one character. The limits are cast to
// signed because a comparison with an unsigned value would turn -1 into a huge number.
bool validLogin(const std::string& login) {
    const long long n = utf8PrintableLength(login);
    if (n < 1 || n > static_cast<long long>(kMaxLoginChars)) return false;
    return login.front() != ' ' && login.back() != ' ';
}

// At least kMinPasswordChars characters, not blanks only, not the login.
bool validPassword(const std::string& password, const std::string& loginKey) {
    const long long n = utf8PrintableLength(password);
    if (n < static_cast<long long>(kMinPasswordChars) || n > static_cast<long long>(kMaxPasswordChars))
        return false;
    // Comparing keys instead of raw text also catches a password that differs from the login only
    // in case or Unicode form. An empty loginKey means the login is not known yet and skips this
    // test.
    return !isBlankOnly(password) && (loginKey.empty() || comparisonKey(password) != loginKey);
}

// Asks for exactly one "@" with something on both sides, so "a@b" is the shortest address
// accepted, while "@ab", "ab@" and "a@b@c" are refused. The domain is not examined further.
bool validEmail(const std::string& email) {
    const long long n = utf8PrintableLength(email);
    if (n < 3 || n > static_cast<long long>(kMaxEmailChars) || hasHiddenCharacters(email)) return false;
    const auto at = email.find('@');
    if (at == std::string::npos || at == 0 || at + 1 >= email.size() ||
        email.find('@', at + 1) != std::string::npos)
        return false;
    // Blanks and angle brackets would break the mail's "To:" line.
    return email.find_first_of(" <>,;\"") == std::string::npos;
}

// A refusal for the first value that is not UTF-8 text.
const char* encodingProblem(std::initializer_list<const std::string*> values) {
    // Control characters also give a negative length, so a value with a tab or line break is
    // refused here too.
    for (const std::string* v : values)
        if (utf8PrintableLength(*v) < 0) return kMsgBadEncoding;
    return nullptr;
}

// The prefix keeps login counters apart from the "address:" counters that share the
// sign_in_failures table.
std::string loginSubject(const std::string& loginKey) {
    return "login:" + loginKey;
}

} // namespace

// Counts code points, not bytes, and returns -1 for malformed UTF-8 or any control character. For
// the bytes C3 A9 the lead byte gives 3 and a length of 2, the second byte adds its low six bits,
// (3 << 6) | 0x29 = 0xE9, and the count is 1. Empty text gives 0.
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
        // A sequence cut off by the end of the string must be caught before its continuation bytes
        // are read.
        if (i + len > s.size()) return -1;
        for (std::size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return -1;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Smallest code point allowed for each sequence length, indexed by len. It refuses
        // overlong forms: C0 80 decodes to 0, which is below 0x80. The same test drops surrogates
        // and values above 0x10FFFF.
        const std::uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) return -1;
        i += len;
        ++chars;
    }
    return chars;
}

// Has neither key nor salt, so the same secret gives the same hash every time. That is what lets
// tokens and codes be found by an equality test on their hash column; passwords go through
// hashPassword instead.
std::string secretHash(const std::string& secret) {
    unsigned char out[crypto_generichash_BYTES];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(secret.data()), secret.size(),
                       nullptr, 0);
    return toHex(out, sizeof out);
}

std::string lockedMessage(long long seconds) {
    // At least one second is shown, and from 60 seconds on the time is rounded up to whole
    // minutes: 59 stays 59 seconds, 60 gives 1 minute, and 61 gives (61 + 59) / 60 = 2 minutes.
    // Nobody is told to come back before the lock ends.
    seconds = std::max(1LL, seconds);
    const std::string left = seconds < 60 ? num(seconds) + " с" : num((seconds + 59) / 60) + " мин";
    return std::string(kMsgLockedPrefix) + " Повторите через " + left + ".";
}

AccountStore::AccountStore() {
    // sodium_init returns 1 when the library was already initialised, so only a negative result is
    // a failure. Nothing below may use libsodium before this has run.
    if (sodium_init() < 0) std::abort();
}

AccountStore::~AccountStore() = default;

std::string AccountStore::describe() const {
    return m_db ? m_db->describe() : std::string();
}

// Returns true only when the tables are ready and a dummy hash exists. If the tables fail, m_db is
// reset, and the other methods then see a closed store.
bool AccountStore::open(const std::string& location, std::string* error) {
    m_db = isPostgresAddress(location) ? openPostgresDatabase(location, error)
                                       : openSqliteDatabase(location, error);
    if (!m_db) return false;
    if (!createTables(error)) {
        m_db.reset();
        return false;
    }
    // signIn and requestSignupConfirmation verify against this hash when no account matches. It is
    // made once and kept if open is called again.
    if (m_dummyHash.empty()) m_dummyHash = hashPassword("no such account, no such password");
    return !m_dummyHash.empty();
}

// Runs the version check, the upgrade and the table creation in one transaction, so a failure at
// any step rolls back to the layout found at the start. Versions mean: 0 no earlier layout found,
// 1 the first layout, 2 the current one.
bool AccountStore::createTables(std::string* error) {
    auto db = m_db->acquire();
    const auto fail = [&](const std::string& why) {
        if (error) *error = why;
        db->rollback();
        return false;
    };
    if (!db->begin()) return fail("cannot start writing: " + db->exec("SELECT 1").error);
    const bool sqlite = m_db->dialect() == SqlDialect::Sqlite;
    // Instances starting together create the tables one after the other.
    if (!sqlite) {
        // The lock belongs to the transaction, so PostgreSQL releases it at commit or rollback and
        // no unlock call is needed.
        const SqlResult lock = db->exec("SELECT pg_advisory_xact_lock(7274911)");
        if (!lock.ok) return fail(lock.error);
    }
    // The first layout (no comparison keys, token times in seconds) is
    // brought up to date in place.
    int version = 0;
    const SqlResult info =
        db->exec(sqlite ? "SELECT COUNT(*) FROM sqlite_master WHERE name = 'schema_info'"
                        : "SELECT COUNT(*) FROM information_schema.tables "
                          "WHERE table_name = 'schema_info' AND table_schema = current_schema()");
    if (!info.ok) return fail(info.error);
    if (info.integer(0, 0) > 0) {
        const SqlResult v = db->exec("SELECT MAX(version) FROM schema_info");
        if (!v.ok) return fail(v.error);
        version = static_cast<int>(v.integer(0, 0));
    } else if (sqlite) {
        const SqlResult old = db->exec("SELECT COUNT(*) FROM sqlite_master WHERE name = 'accounts'");
        if (!old.ok) return fail(old.error);
        // An accounts table without schema_info marks the first layout, which did not record a
        // version. With neither table the version stays 0 and the upgrade is skipped.
        if (old.integer(0, 0) > 0) version = 1;
    }
    if (version > kSchemaVersion)
        return fail("the database was made by a newer version of glossivox-server (layout " + num(version) +
                    ")");
    // Order matters here: the key columns are added without a constraint, then filled for every
    // row, and only then given unique indexes. Token times are multiplied by 1000 to turn seconds
    // into milliseconds, which must happen once only; the version written below prevents a repeat.
    if (version == 1) {
        for (const char* sql : {"ALTER TABLE accounts ADD COLUMN login_key TEXT",
                                "ALTER TABLE accounts ADD COLUMN email_key TEXT",
                                "UPDATE tokens SET created = created * 1000"}) {
            const SqlResult r = db->exec(sql);
            if (!r.ok) return fail(r.error);
        }
        const SqlResult rows = db->exec("SELECT id, login, email FROM accounts");
        if (!rows.ok) return fail(rows.error);
        for (const auto& row : rows.rows) {
            const SqlResult r =
                db->exec("UPDATE accounts SET login = $1, login_key = $2, email_key = $3 WHERE id = $4",
                         {toNfc(row[1]), comparisonKey(row[1]), comparisonKey(row[2]), row[0]});
            if (!r.ok) return fail(r.error);
        }
        // Two old accounts whose logins or addresses now share a key make the index fail. The
        // start is then refused and the old layout kept, so that someone can settle the conflict
        // by hand.
        for (const char* sql : {"CREATE UNIQUE INDEX accounts_login_key ON accounts(login_key)",
                                "CREATE UNIQUE INDEX accounts_email_key ON accounts(email_key)"}) {
            const SqlResult r = db->exec(sql);
            if (!r.ok)
                return fail("two accounts have logins or e-mail addresses that differ only in case or "
                            "Unicode form (" +
                            r.error + ")");
        }
    }
    const std::string id =
        sqlite ? "INTEGER PRIMARY KEY" : "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY";
    // Every statement has IF NOT EXISTS, so this adds what is absent and leaves existing tables
    // alone. After an upgrade it creates schema_info and whatever else the first layout lacked.
    for (const char* table : kTables) {
        std::string sql = table;
        if (const auto at = sql.find("%ID%"); at != std::string::npos) sql.replace(at, 4, id);
        const SqlResult r = db->exec(sql);
        if (!r.ok) return fail(r.error);
    }
    // A real write on every start: a database the server cannot write
    // fails here, not at the first sign-up.
    for (const std::string& sql : {std::string("DELETE FROM schema_info"),
                                   "INSERT INTO schema_info(version) VALUES(" + num(kSchemaVersion) + ")"}) {
        const SqlResult r = db->exec(sql);
        if (!r.ok) return fail(r.error);
    }
    if (!db->commit()) {
        if (error) *error = "cannot write: " + db->exec("SELECT 1").error;
        return false;
    }
    return true;
}

// m_clockOffset is in seconds and shifts both clocks alike; nowMs scales it by 1000. Use this one
// for locks and confirmations and nowMs for token times, since the columns differ in unit.
long long AccountStore::now() const {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count() + m_clockOffset;
}

long long AccountStore::nowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() + m_clockOffset * 1000;
}

// Returns the plain secret and puts its hash in hashHex, which must not be null. The hash is taken
// over the hex text, not the raw bytes, so the text a client sends back can be hashed as it
// stands.
std::string AccountStore::newSecret(std::string* hashHex) {
    unsigned char bytes[kSecretBytes];
    randombytes_buf(bytes, sizeof bytes);
    std::string secret = toHex(bytes, sizeof bytes);
    *hashHex = secretHash(secret);
    return secret;
}

// The result already contains the salt and the cost settings, so one column is enough to verify it
// later. The slot held around the call limits how many of these memory-hungry hashes run together;
// further callers wait. An empty result means the hash failed, and callers must check for it.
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

// Expects the caller to have begun a transaction and to commit it. The new token goes in first so
// that the trimming counts it among the newest kMaxTokensPerAccount; signing in once more than
// that drops the oldest one. The token_hash in the ordering settles ties within one millisecond.
bool AccountStore::addToken(SqlConnection& db, const std::string& account, std::string* token) {
    std::string tokenHash;
    *token = newSecret(&tokenHash);
    const long long created = nowMs();
    const SqlResult add = db.exec("INSERT INTO tokens(token_hash, account, created) VALUES($1, $2, $3)",
                                  {tokenHash, account, num(created)});
    if (!add.ok) return false;
    // Expired tokens go, and all but the newest few.
    const SqlResult trim = db.exec(
        "DELETE FROM tokens WHERE account = $1 AND (created <= $2 OR token_hash NOT IN "
        "(SELECT token_hash FROM tokens WHERE account = $1 ORDER BY created DESC, token_hash LIMIT $3))",
        {account, num(created - m_tokenLifetimeSeconds * 1000), num(kMaxTokensPerAccount)});
    return trim.ok;
}

// Gives the seconds left on the longer of the two locks, or 0 when neither is running: a lock
// until 1000 read at 990 gives 10. A database failure also gives 0, so ok has to be checked first.
// Without an address the login subject is passed twice to fill both parameters.
long long AccountStore::lockedFor(SqlConnection& db, const std::string& loginSubj,
                                  const std::string& addressSubj, bool* ok) {
    const SqlResult r =
        db.exec("SELECT MAX(locked_until) FROM sign_in_failures WHERE subject = $1 OR subject = $2",
                {loginSubj, addressSubj.empty() ? loginSubj : addressSubj});
    *ok = r.ok;
    if (!r.ok || !r.hasRow()) return 0;
    return std::max(0LL, r.integer(0, 0) - now());
}

// Counts one failure in a single statement, so simultaneous failures do not overwrite each other's
// count. If the last failure is older than kFailureMemorySeconds, counting restarts at 1. Returns
// false when the database fails; the caller must commit.
bool AccountStore::recordFailure(SqlConnection& db, const std::string& subject, int freeFailures) {
    const long long t = now();
    const SqlResult r = db.exec(
        "INSERT INTO sign_in_failures(subject, failures, locked_until, last_failure) VALUES($1, 1, 0, $2) "
        "ON CONFLICT(subject) DO UPDATE SET failures = CASE WHEN sign_in_failures.last_failure < $3 THEN 1 "
        "ELSE sign_in_failures.failures + 1 END, last_failure = $2 RETURNING failures",
        {subject, num(t), num(t - kFailureMemorySeconds)});
    if (!r.ok || !r.hasRow()) return false;
    const long long over = r.integer(0, 0) - freeFailures;
    if (over <= 0) return true;
    // The lock doubles with each failure past the free ones: the first gives 1 second, the second
    // 2, the fourth 8, up to kMaxLockSeconds. Beyond 20 the maximum is used directly, which keeps
    // the shift in range however high the count grows.
    const long long lock = over > 20 ? kMaxLockSeconds : std::min(kMaxLockSeconds, 1LL << (over - 1));
    return db
        .exec("UPDATE sign_in_failures SET locked_until = $1 WHERE subject = $2", {num(t + lock), subject})
        .ok;
}

AccountOutcome AccountStore::signUp(const std::string& loginTyped, const std::string& emailTyped,
                                    const std::string& password, const std::string& referrer) {
    // Encoding is checked on the raw input before normalising, and the remaining checks work on
    // the normalised login and address that will be stored.
    if (const char* p = encodingProblem({&loginTyped, &emailTyped, &password, &referrer})) return refused(p);
    const std::string login = toNfc(loginTyped);
    const std::string email = toNfc(emailTyped);
    if (!validLogin(login)) return refused(kMsgBadLogin);
    if (hasHiddenCharacters(login)) return refused(kMsgHiddenInLogin);
    if (!validEmail(email)) return refused(kMsgBadEmail);
    const std::string loginKey = comparisonKey(login);
    const std::string emailKey = comparisonKey(email);
    if (!validPassword(password, loginKey)) return refused(kMsgBadPassword);
    if (utf8PrintableLength(referrer) > static_cast<long long>(kMaxReferrerChars))
        return refused(kMsgBadReferrer);

    // Hashed before the transaction begins, so that other writers do not wait for the slow hash.
    const std::string hash = hashPassword(password);
    if (hash.empty() || !m_db) return refused(kMsgServerError);
    auto db = m_db->acquire();
    if (!db->begin()) return refused(kMsgServerError);
    // Returns null when both keys are free. It is asked once before the insert for a precise
    // message, and again after a duplicate error to find out which of the two was taken.
    const auto taken = [&]() -> const char* {
        const SqlResult r = db->exec("SELECT (SELECT COUNT(*) FROM accounts WHERE login_key = $1), "
                                     "(SELECT COUNT(*) FROM accounts WHERE email_key = $2)",
                                     {loginKey, emailKey});
        if (!r.ok || !r.hasRow()) return kMsgServerError;
        return r.integer(0, 0) ? kMsgLoginTaken : r.integer(0, 1) ? kMsgEmailTaken : nullptr;
    };
    if (const char* problem = taken()) {
        db->rollback();
        return refused(problem);
    }
    const SqlResult added =
        db->exec("INSERT INTO accounts(login, login_key, email, email_key, pass_hash, referrer, "
                 "created) VALUES($1, $2, $3, $4, $5, $6, $7) RETURNING id",
                 {login, loginKey, email, emailKey, hash, referrer, num(now())});
    if (!added.ok || !added.hasRow()) {
        // The rollback has to come before the second lookup, because PostgreSQL rejects further
        // queries in a transaction after a failed statement.
        db->rollback();
        // Another instance took the login or address in the meantime.
        if (!added.duplicate) return refused(kMsgServerError);
        const char* problem = taken();
        return refused(problem ? problem : kMsgLoginTaken);
    }
    AccountOutcome out;
    // Account and first token are committed together, so a new account does not exist without the
    // token that its owner receives.
    if (!addToken(*db, added.text(0, 0), &out.token) || !db->commit()) return refused(kMsgServerError);
    out.ok = true;
    return out;
}

// Works in three steps: look up the lock and the stored hash, verify the password, then record the
// result in a transaction. A running lock refuses even the right password and is not extended by
// the attempt.
AccountOutcome AccountStore::signIn(const std::string& login, const std::string& password,
                                    const std::string& clientAddress) {
    // Malformed text cannot match a stored login, so it gets the usual refusal and is not counted
    // as a failure.
    if (utf8PrintableLength(login) < 0 || utf8PrintableLength(password) < 0)
        return refused(kMsgWrongCredentials);
    if (!m_db) return refused(kMsgServerError);
    const std::string loginKey = comparisonKey(login);
    const std::string loginSubj = loginSubject(loginKey);
    const std::string addressSubj = clientAddress.empty() ? std::string() : "address:" + clientAddress;
    std::string id, hash;
    {
        auto db = m_db->acquire();
        bool ok = false;
        const long long locked = lockedFor(*db, loginSubj, addressSubj, &ok);
        if (!ok) return refused(kMsgServerError);
        if (locked > 0) {
            AccountOutcome o;
            o.message = lockedMessage(locked);
            return o;
        }
        const SqlResult r = db->exec("SELECT id, pass_hash FROM accounts WHERE login_key = $1", {loginKey});
        if (!r.ok) return refused(kMsgServerError);
        if (r.hasRow()) {
            id = r.text(0, 0);
            hash = r.text(0, 1);
        }
    }
    // An unknown login costs the same hash as a known one.
    const bool right = verifyPassword(id.empty() ? m_dummyHash : hash, password) && !id.empty();
    auto db = m_db->acquire();
    if (!db->begin()) return refused(kMsgServerError);
    if (!right) {
        // The counts must be committed although the sign-in is refused; a rollback here would lose
        // them. If they cannot be stored, the caller gets a server error instead of the
        // credentials message.
        const bool kept = recordFailure(*db, loginSubj, kFreeFailuresPerLogin) &&
                          (addressSubj.empty() || recordFailure(*db, addressSubj, kFreeFailuresPerAddress));
        if (!kept || !db->commit()) return refused(kMsgServerError);
        return refused(kMsgWrongCredentials);
    }
    AccountOutcome out;
    // Only the login's failures are cleared. The address keeps its count, so signing in to one
    // account does not wipe out failures made against others from the same place.
    if (!db->exec("DELETE FROM sign_in_failures WHERE subject = $1", {loginSubj}).ok ||
        !addToken(*db, id, &out.token) || !db->commit())
        return refused(kMsgServerError);
    out.ok = true;
    return out;
}

AccountOutcome AccountStore::requestSignupConfirmation(const std::string& login, const std::string& email,
                                                       const std::string& password) {
    // Bad encoding, an unknown pair of login and address, and a wrong password all get the same
    // message.
    if (encodingProblem({&login, &email, &password})) return refused(kMsgMailMismatch);
    if (!m_db) return refused(kMsgServerError);
    std::string id, hash, storedEmail, storedLogin;
    {
        auto db = m_db->acquire();
        const SqlResult r = db->exec(
            "SELECT id, pass_hash, email, login FROM accounts WHERE login_key = $1 AND email_key = $2",
            {comparisonKey(login), comparisonKey(email)});
        if (!r.ok) return refused(kMsgServerError);
        if (r.hasRow()) {
            id = r.text(0, 0);
            hash = r.text(0, 1);
            storedEmail = r.text(0, 2);
            storedLogin = r.text(0, 3);
        }
    }
    // verifyPassword stands first so that it runs even when no account was found; testing id first
    // would skip the hash and answer sooner.
    if (!verifyPassword(id.empty() ? m_dummyHash : hash, password) || id.empty())
        return refused(kMsgMailMismatch);

    AccountOutcome out;
    std::string codeHash;
    out.code = newSecret(&codeHash);
    auto db = m_db->acquire();
    // Clears expired codes of all accounts in passing. Earlier sign-up codes that are still valid
    // stay usable, unlike reset codes, where a new request removes the old ones.
    if (!db->begin() || !db->exec("DELETE FROM confirmations WHERE expires < $1", {num(now())}).ok ||
        !db->exec("INSERT INTO confirmations(code_hash, account, kind, expires) VALUES($1, $2, $3, $4)",
                  {codeHash, id, num(static_cast<int>(ConfirmationKind::Signup)),
                   num(now() + kConfirmationLifetimeSeconds)})
             .ok ||
        !db->commit())
        return refused(kMsgServerError);
    out.ok = true;
    out.email = storedEmail;
    out.login = storedLogin;
    return out;
}

AccountOutcome AccountStore::requestPasswordReset(const std::string& emailTyped,
                                                  const std::string& newPassword) {
    if (const char* p = encodingProblem({&emailTyped, &newPassword})) return refused(p);
    const std::string email = toNfc(emailTyped);
    if (!validEmail(email)) return refused(kMsgBadEmail);
    // The account is not known yet, so the comparison with the login is left out here and made
    // further down with the stored key.
    if (!validPassword(newPassword, {})) return refused(kMsgBadPassword);
    if (!m_db) return refused(kMsgServerError);
    std::string id, storedEmail, storedLogin, loginKey;
    {
        auto db = m_db->acquire();
        const SqlResult r = db->exec("SELECT id, email, login, login_key FROM accounts WHERE email_key = $1",
                                     {comparisonKey(email)});
        if (!r.ok) return refused(kMsgServerError);
        if (r.hasRow()) {
            id = r.text(0, 0);
            storedEmail = r.text(0, 1);
            storedLogin = r.text(0, 2);
            loginKey = r.text(0, 3);
        }
    }
    // Hashed whether or not the address is known, so both answers take as long.
    const std::string hash = hashPassword(newPassword);
    if (hash.empty()) return refused(kMsgServerError);
    // An outcome that is ok but has no code is how an unknown address is reported;
    // AccountService::mailFor then answers as usual without writing a letter.
    AccountOutcome out;
    out.ok = true;
    if (id.empty()) return out; // answered as done; no mail goes out
    if (!validPassword(newPassword, loginKey)) return refused(kMsgBadPassword);

    std::string codeHash;
    // The new password's hash waits in the confirmation row. The account keeps its old password
    // until confirm is called with this code.
    out.code = newSecret(&codeHash);
    auto db = m_db->acquire();
    // A newer link voids the older ones: only the last password asked for
    // can be set.
    if (!db->begin() ||
        !db->exec("DELETE FROM confirmations WHERE expires < $1 OR (account = $2 AND kind = $3)",
                  {num(now()), id, num(static_cast<int>(ConfirmationKind::Reset))})
             .ok ||
        !db->exec("INSERT INTO confirmations(code_hash, account, kind, new_hash, expires) VALUES($1, $2, $3, "
                  "$4, $5)",
                  {codeHash, id, num(static_cast<int>(ConfirmationKind::Reset)), hash,
                   num(now() + kConfirmationLifetimeSeconds)})
             .ok ||
        !db->commit())
        return refused(kMsgServerError);
    out.email = storedEmail;
    out.login = storedLogin;
    return out;
}

// Uses up a mailed code: finds it by hash, deletes it, marks the address confirmed and, for a
// reset, installs the stored password hash. All of it is one transaction, so a failure leaves the
// code usable for another try.
AccountOutcome AccountStore::confirm(const std::string& code) {
    const std::string codeHash = secretHash(code);
    if (!m_db) return refused(kMsgServerError);
    auto db = m_db->acquire();
    if (!db->begin()) return refused(kMsgServerError);
    const SqlResult found =
        db->exec("SELECT c.account, c.kind, c.new_hash, c.expires, a.login_key FROM confirmations c "
                 "JOIN accounts a ON a.id = c.account WHERE c.code_hash = $1",
                 {codeHash});
    if (!found.ok || !found.hasRow()) {
        db->rollback();
        return refused(found.ok ? kMsgBadLink : kMsgServerError);
    }
    const std::string account = found.text(0, 0);
    const auto kind = static_cast<ConfirmationKind>(found.integer(0, 1));
    // Filled only for resets; sign-up rows leave new_hash null, so it must not be used before kind
    // has been checked.
    const std::string newHash = found.text(0, 2);
    const bool expired = found.integer(0, 3) < now();
    const std::string loginKey = found.text(0, 4);

    // Deleted even when expired, so every code works at most once.
    bool ok = db->exec("DELETE FROM confirmations WHERE code_hash = $1", {codeHash}).ok;
    if (ok && !expired) {
        // Following any link proves the mailbox.
        ok = db->exec("UPDATE accounts SET confirmed = 1 WHERE id = $1", {account}).ok;
        if (ok && kind == ConfirmationKind::Reset) {
            // A changed password also ends all existing sessions by deleting the tokens, voids
            // other pending resets and lifts the login's failure count, so the owner can sign in
            // at once.
            ok = db->exec("UPDATE accounts SET pass_hash = $1 WHERE id = $2", {newHash, account}).ok &&
                 db->exec("DELETE FROM tokens WHERE account = $1", {account}).ok &&
                 db->exec("DELETE FROM confirmations WHERE account = $1 AND kind = $2",
                          {account, num(static_cast<int>(ConfirmationKind::Reset))})
                     .ok &&
                 db->exec("DELETE FROM sign_in_failures WHERE subject = $1", {loginSubject(loginKey)}).ok;
        }
    }
    if (!ok) {
        db->rollback();
        return refused(kMsgServerError);
    }
    if (!db->commit()) return refused(kMsgServerError);
    // Tested after the commit so that the removal of the expired code is kept.
    if (expired) return refused(kMsgBadLink);
    AccountOutcome out;
    out.ok = true;
    out.message = kind == ConfirmationKind::Reset ? kMsgPasswordChanged : kMsgEmailConfirmed;
    return out;
}

bool AccountStore::isTokenValid(const std::string& token) {
    if (token.empty() || !m_db) return false;
    auto db = m_db->acquire();
    // The complement of the test in addToken: with a lifetime of 100 seconds, a token is still
    // valid 99,999 ms after its creation and no longer at 100,000. Using a token does not extend
    // it.
    const SqlResult r = db->exec("SELECT 1 FROM tokens WHERE token_hash = $1 AND created > $2",
                                 {secretHash(token), num(nowMs() - m_tokenLifetimeSeconds * 1000)});
    return r.ok && r.hasRow();
}

// An unknown login, a closed store and a failed query all read as not confirmed.
bool AccountStore::isConfirmed(const std::string& login) {
    if (!m_db) return false;
    auto db = m_db->acquire();
    const SqlResult r =
        db->exec("SELECT confirmed FROM accounts WHERE login_key = $1", {comparisonKey(login)});
    return r.ok && r.hasRow() && r.integer(0, 0) != 0;
}

long long AccountStore::accountCount() {
    if (!m_db) return 0;
    auto db = m_db->acquire();
    const SqlResult r = db->exec("SELECT COUNT(*) FROM accounts");
    // Zero can also mean that the query failed, so it does not prove that there are no accounts.
    return r.ok && r.hasRow() ? r.integer(0, 0) : 0;
}

} // namespace glx::server
