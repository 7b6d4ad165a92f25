/*
 * Derives the default data folder from the program's path, and the database's path from a folder.
 */
#include "server/data_folder.h"

#include "core/paths.h"

namespace glx::server {

std::string defaultDataFolder() {
    return glx::core::programPath(QStringLiteral("/server")).toStdString();
}

std::string sqliteDatabasePath(const std::string& dataFolder) {
    return dataFolder + "/accounts.sqlite";
}

} // namespace glx::server
