#include "server/sql_database.h"

#include <sqlite3.h>

#include <mutex>

#include <sys/stat.h>

namespace glx::server {

namespace {

// "$N" becomes "?N": SQLite binds "?N" to the N-th value.
std::string sqliteText(const std::string& sql) {
    std::string out = sql;
    for (char& c : out)
        if (c == '$') c = '?';
    return out;
}

class SqliteConnection : public SqlConnection {
public:
    explicit SqliteConnection(sqlite3* db) : m_db(db) {}
    ~SqliteConnection() override { sqlite3_close(m_db); }

    SqlResult exec(const std::string& sql, const std::vector<std::string>& values) override {
        SqlResult r;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sqliteText(sql).c_str(), -1, &st, nullptr) != SQLITE_OK) {
            r.error = sqlite3_errmsg(m_db);
            return r;
        }
        for (std::size_t i = 0; i < values.size(); ++i)
            sqlite3_bind_text(st, static_cast<int>(i + 1), values[i].data(),
                              static_cast<int>(values[i].size()), SQLITE_TRANSIENT);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                row.emplace_back(p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st, c)))
                                   : std::string());
            }
            r.rows.push_back(std::move(row));
        }
        r.ok = rc == SQLITE_DONE;
        if (!r.ok) {
            r.error = sqlite3_errmsg(m_db);
            r.duplicate = sqlite3_extended_errcode(m_db) == SQLITE_CONSTRAINT_UNIQUE ||
                          sqlite3_extended_errcode(m_db) == SQLITE_CONSTRAINT_PRIMARYKEY;
        }
        sqlite3_finalize(st);
        return r;
    }

    bool begin() override { return exec("BEGIN IMMEDIATE", {}).ok; }

    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db;
};

// One connection for the file, one piece of work at a time.
class SqliteDatabase : public SqlDatabase {
public:
    SqliteDatabase(std::unique_ptr<SqliteConnection> conn, std::string path)
        : m_conn(std::move(conn)), m_path(std::move(path)) {}

    Lease acquire() override {
        m_mutex.lock();
        return Lease(m_conn.get(), [this](SqlConnection*) {
            // A transaction left open by an early return ends here.
            if (!sqlite3_get_autocommit(m_conn->handle())) m_conn->rollback();
            m_mutex.unlock();
        });
    }
    SqlDialect dialect() const override { return SqlDialect::Sqlite; }
    std::string describe() const override { return m_path; }

private:
    std::unique_ptr<SqliteConnection> m_conn;
    std::string m_path;
    std::mutex m_mutex;
};

} // namespace

std::unique_ptr<SqlDatabase> openSqliteDatabase(const std::string& path, std::string* error) {
    const auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return nullptr;
    };
    sqlite3* db = nullptr;
    // The file holds password hashes: readable by its owner only.
    const mode_t oldMask = ::umask(077);
    const int rc = sqlite3_open_v2(
        path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    ::umask(oldMask);
    auto conn = std::make_unique<SqliteConnection>(db);
    if (rc != SQLITE_OK) return fail(db ? sqlite3_errmsg(db) : "out of memory");
    // SQLite quietly opens a file it may not write as read-only; accounts
    // that cannot be written are of no use to the server.
    if (sqlite3_db_readonly(db, "main") == 1) return fail("the file is read-only");
    ::chmod(path.c_str(), 0600);
    sqlite3_busy_timeout(db, 5000);
    // A damaged file is refused before anything is written into it.
    const SqlResult check = conn->exec("PRAGMA integrity_check", {});
    if (!check.ok) return fail("the integrity check failed: " + check.error);
    if (!check.hasRow() || check.text(0, 0) != "ok")
        return fail("the integrity check failed: " + (check.hasRow() ? check.text(0, 0) : std::string()));
    for (const char* pragma : {"PRAGMA foreign_keys = ON", "PRAGMA journal_mode = WAL"}) {
        const SqlResult r = conn->exec(pragma, {});
        if (!r.ok) return fail(r.error);
    }
    return std::make_unique<SqliteDatabase>(std::move(conn), path);
}

} // namespace glx::server
