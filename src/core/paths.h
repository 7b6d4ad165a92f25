#pragma once

#include <QString>

namespace glx::core {

// The program folder: the folder of the running executable, or the folder
// named by the environment variable GLOSSIVOX_HOME (tests, the CLI, packaged
// installs). No trailing slash.
QString programFolder();

// programFolder() + a path written with either slash, e.g. "\sys\system.ini"
// or "/presets/SlovarYandex.txt". Backslashes become '/'.
QString programPath(const QString& relative);

// True when `name` can be used as one file-name component below the program
// folder (game titles name per-game files): no separators, not "." or "..".
bool isSafeFileComponent(const QString& name);

} // namespace glx::core
