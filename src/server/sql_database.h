#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace glx::server {

struct SqlResult {
    bool ok = false;
    bool duplicate = false; // a unique key refused the row
    std::string error;
    std::vector<std::vector<std::string>> rows; // every value as text; NULL as ""

    bool hasRow() const { return !rows.empty(); }
    const std::string& text(std::size_t row, std::size_t col) const { return rows.at(row).at(col); }
    long long integer(std::size_t row, std::size_t col) const;
};

// One connection, used by one thread at a time. Statements name their
// values $1, $2, ...; values are always bound, never spliced into the text.
class SqlConnection {
public:
    virtual ~SqlConnection() = default;
    virtual SqlResult exec(const std::string& sql, const std::vector<std::string>& values = {}) = 0;
    // Starts a transaction that will write (SQLite takes the write lock at
    // once, so two writers never deadlock).
    virtual bool begin() = 0;
    // True only when the commit went through; otherwise the transaction is
    // rolled back and nothing of it is kept.
    bool commit();
    void rollback();
};

enum class SqlDialect { Sqlite, Postgres };

// A database the account store keeps its tables in: one SQLite file, or a
// PostgreSQL server shared by several server instances.
class SqlDatabase {
public:
    using Lease = std::unique_ptr<SqlConnection, std::function<void(SqlConnection*)>>;

    virtual ~SqlDatabase() = default;
    // A connection for one piece of work, waiting for a free one; handed
    // back when the lease ends.
    virtual Lease acquire() = 0;
    virtual SqlDialect dialect() const = 0;
    // What the database is, for messages (a path, or the server without
    // its password).
    virtual std::string describe() const = 0;
};

// Opens (creating) an SQLite file, made private to the user. Null with
// `error` when it cannot be written or fails its integrity check.
std::unique_ptr<SqlDatabase> openSqliteDatabase(const std::string& path, std::string* error);

// Connects to PostgreSQL with a "postgresql://" or "postgres://" address.
// Null with `error` when no connection can be made.
std::unique_ptr<SqlDatabase> openPostgresDatabase(const std::string& address, std::string* error);

// True when `location` names a PostgreSQL server rather than a file.
bool isPostgresAddress(const std::string& location);
// `location` as messages show it: a PostgreSQL address without its password.
std::string describeDatabase(const std::string& location);

} // namespace glx::server
