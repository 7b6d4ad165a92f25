#pragma once

#include <QString>

namespace glx::core {

// Two folders stand behind the program's data paths:
//  - the install folder: the executables and the shipped data (settings,
//    games table, presets, dictionaries, pages, sounds, OCR data);
//  - the program folder: where the program reads and writes that data.
// From a build tree they are one folder, used as it is. Installed from a
// package (a packaged-layout marker in the install folder), or when the
// install folder is not writable, the program folder is the player's data
// folder ($XDG_DATA_HOME/glossivox), seeded from the shipped data on first
// use (see seedDataFolder()), and debugging images go to the state folder.
// GLOSSIVOX_HOME names a folder that is both, used as it is.

// The folder of the running executable (symbolic links resolved), or
// GLOSSIVOX_HOME. No trailing slash.
QString installFolder();

// The folder every data path is rooted at. No trailing slash. In the data
// folder case the first call in a process brings the data folder up to
// date with the shipped data.
QString programFolder();

// programFolder() + a path written with either slash, e.g. "\sys\system.ini"
// or "/presets/SlovarYandex.txt". Backslashes become '/'. With a data
// folder, "tessdata" stays in the install folder and "log" moves to the
// state folder.
QString programPath(const QString& relative);

// True when the install folder's data must not be written in place: it
// carries the packaged-layout marker, or the folder is not writable.
bool usesDataFolder(const QString& installFolder);

// File name of the packaged-layout marker in an install folder.
inline constexpr char kPackagedMarker[] = "packaged-layout";

// $XDG_DATA_HOME/glossivox (~/.local/share/glossivox by default) and
// $XDG_STATE_HOME/glossivox (~/.local/state/glossivox). A relative XDG
// value is ignored, as the base directory rules say.
QString dataFolder();
QString stateFolder();

// True when `name` can be used as one file-name component below the program
// folder (game titles name per-game files): no separators, not "." or "..".
bool isSafeFileComponent(const QString& name);

// Set by the launcher in the environment of the Murmurix it starts, so that
// Murmurix knows it was started the intended way.
inline constexpr char kStartedByLauncherVariable[] = "GLOSSIVOX_STARTED_BY_LAUNCHER";

} // namespace glx::core
