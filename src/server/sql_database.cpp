/*
 * Holds what does not depend on the database kind: reading numbers, ending transactions through
 * exec() and masking passwords.
 */
#include "server/sql_database.h"

#include <cstdlib>
#include <regex>

namespace glx::server {

long long SqlResult::integer(std::size_t row, std::size_t col) const {
    // NULL arrives as "", which strtoll reads as 0.
    return std::strtoll(text(row, col).c_str(), nullptr, 10);
}

bool SqlConnection::commit() {
    if (exec("COMMIT").ok) return true;
    rollback();
    return false;
}

void SqlConnection::rollback() {
    exec("ROLLBACK");
}

bool isPostgresAddress(const std::string& location) {
    return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}

std::string describeDatabase(const std::string& location) {
    if (!isPostgresAddress(location)) return location;
    // Keeps the user name: "bob:pw@host" becomes "bob:***@host".
    const std::string shown =
        std::regex_replace(location, std::regex(R"(://([^:/@]*):[^@/]*@)"), "://$1:***@");
    // Masks a password given as a query parameter, up to the next "&".
    return std::regex_replace(shown, std::regex(R"(password=[^&]*)"), "password=***");
}

} // namespace glx::server
