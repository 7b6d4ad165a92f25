#pragma once

#include <string>

namespace glx::server {

// Where the server keeps its account database and mail outbox when started
// without --data: the program folder's "server" folder. The one place that
// decides it.
std::string defaultDataFolder();

// The SQLite account database inside a data folder.
std::string sqliteDatabasePath(const std::string& dataFolder);

} // namespace glx::server
