/*
 * Runs SQL through libpq on a small pool of PostgreSQL connections. Opening the database makes the
 * first connection, so a bad address fails there and not at the first statement. After that,
 * callers lease a connection, run statements on it and give it back by letting the lease go. The
 * mutex guards the idle list and the open count, while the condition variable wakes a caller
 * waiting for a returned connection.
 */
#include "server/sql_database.h"

#include <libpq-fe.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace glx::server {

namespace {

// Connections one server instance keeps open at most.
constexpr std::size_t kMaxConnections = 8;

// Owns its PGconn and closes it on destruction. It has no lock of its own; the pool hands it to
// one lease at a time.
class PostgresConnection : public SqlConnection {
public:
    explicit PostgresConnection(PGconn* conn) : m_conn(conn) {}
    ~PostgresConnection() override { PQfinish(m_conn); }

    bool healthy() const { return PQstatus(m_conn) == CONNECTION_OK; }
    void reset() { PQreset(m_conn); }
    // Anything but idle counts, including a transaction that has failed and still awaits its
    // rollback.
    bool inTransaction() const { return PQtransactionStatus(m_conn) != PQTRANS_IDLE; }

    SqlResult exec(const std::string& sql, const std::vector<std::string>& values) override {
        std::vector<const char*> params;
        params.reserve(values.size());
        for (const std::string& v : values)
            params.push_back(v.c_str());
        // The parameters borrow the strings in `values`, which outlive this call. No types are
        // given, so the server infers them, and the final 0 asks for results as text.
        PGresult* res = PQexecParams(m_conn, sql.c_str(), static_cast<int>(params.size()), nullptr,
                                     params.data(), nullptr, nullptr, 0);
        SqlResult r;
        const ExecStatusType status = PQresultStatus(res);
        r.ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (r.ok) {
            for (int row = 0; row < PQntuples(res); ++row) {
                std::vector<std::string> cols;
                // The explicit length keeps the value's size as libpq reports it. An SQL NULL
                // arrives as an empty string.
                for (int c = 0; c < PQnfields(res); ++c)
                    cols.emplace_back(PQgetvalue(res, row, c),
                                      static_cast<std::size_t>(PQgetlength(res, row, c)));
                r.rows.push_back(std::move(cols));
            }
        } else {
            r.error = PQerrorMessage(m_conn);
            // Null when the failure carries no SQLSTATE, such as a lost connection. The text
            // belongs to `res`, so it is compared before PQclear. 23505 is PostgreSQL's unique
            // violation.
            const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
            r.duplicate = state && std::strcmp(state, "23505") == 0;
        }
        PQclear(res);
        return r;
    }

    bool begin() override { return exec("BEGIN", {}).ok; }

private:
    PGconn* m_conn;
};

// A pool of connections; each instance of the server opens its own.
class PostgresDatabase : public SqlDatabase {
public:
    PostgresDatabase(std::string address, std::string shown)
        : m_address(std::move(address)), m_shown(std::move(shown)) {}

    bool connectFirst(std::string* error) {
        auto conn = connect(error);
        if (!conn) return false;
        m_idle.push_back(std::move(conn));
        // No lock is needed, as the database is not yet shared with other threads.
        m_open = 1;
        return true;
    }

    Lease acquire() override {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return !m_idle.empty() || m_open < kMaxConnections; });
        std::unique_ptr<PostgresConnection> conn;
        if (!m_idle.empty()) {
            conn = std::move(m_idle.back());
            m_idle.pop_back();
        } else {
            // The slot is counted before the lock is released, so slow connecting blocks nobody
            // and the limit still holds: with 7 open, one of two callers takes the eighth and the
            // other waits.
            ++m_open;
            lock.unlock();
            std::string error;
            conn = connect(&error);
            if (!conn) {
                // A connection that fails now answers every statement with
                // its error; the next lease tries again.
                conn = std::make_unique<PostgresConnection>(PQconnectdb(m_address.c_str()));
            }
        }
        if (!conn->healthy()) conn->reset();
        // The lease's deleter returns the connection to the pool instead of closing it. It uses
        // `this`, so the database must outlive its leases.
        return Lease(conn.release(), [this](SqlConnection* c) {
            auto* pg = static_cast<PostgresConnection*>(c);
            // An unfinished transaction is undone before the next lease can see it, and outside
            // the lock because the rollback waits on the server.
            if (pg->inTransaction()) pg->rollback();
            std::lock_guard lock(m_mutex);
            m_idle.emplace_back(pg);
            m_cv.notify_one();
        });
    }
    SqlDialect dialect() const override { return SqlDialect::Postgres; }
    std::string describe() const override { return m_shown; }

private:
    std::unique_ptr<PostgresConnection> connect(std::string* error) {
        PGconn* c = PQconnectdb(m_address.c_str());
        if (PQstatus(c) != CONNECTION_OK) {
            if (error) *error = PQerrorMessage(c);
            PQfinish(c);
            return nullptr;
        }
        // The server's notices ("relation already exists, skipping") are not for the log.
        PQsetNoticeProcessor(
            c, [](void*, const char*) {}, nullptr);
        return std::make_unique<PostgresConnection>(c);
    }

    std::string m_address;
    std::string m_shown;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<std::unique_ptr<PostgresConnection>> m_idle;
    // Idle and leased connections together; returning one leaves the count unchanged.
    std::size_t m_open = 0;
};

} // namespace

std::unique_ptr<SqlDatabase> openPostgresDatabase(const std::string& address, std::string* error) {
    auto db = std::make_unique<PostgresDatabase>(address, describeDatabase(address));
    std::string why;
    if (!db->connectFirst(&why)) {
        // libpq ends its messages with a newline, which is trimmed so that callers can embed the
        // text in a line.
        while (!why.empty() && (why.back() == '\n' || why.back() == ' '))
            why.pop_back();
        if (error) *error = why;
        return nullptr;
    }
    return db;
}

} // namespace glx::server
