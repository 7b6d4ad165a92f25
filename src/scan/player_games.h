#pragma once

#include "core/games_table.h"
#include "scan/player_profile.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace glx::core {
class GridModel;
}

namespace glx::scan {

// The games the player made: one profile file each in the program folder's
// "profiles" folder, listed after the games of the games table and found by
// Start, the hotkey and the command line like a built-in game.
//
// UI thread only (or the one thread of the command line). Entries replaced
// by a reload stay alive for the rest of the process, so a profile loop that
// is still on the stack never loses its profile.

inline const QString kPlayerProfileSuffix = QStringLiteral(".profile");

struct PlayerGame {
    QString path; // the file it was read from
    PlayerProfileData data;
    Profile profile;
    GameEntry entry;       // its `profile` points at the member above
    bool installed = true; // false: a file run from elsewhere (--profile)
};

QString playerProfilesFolder();
// The file of a game in the profiles folder; empty when the title cannot
// name a file.
QString playerProfilePath(const QString& title);

// Reads every profile file of the folder again; a file that cannot be used
// is left out with one line to `log` (naming the file and the field), and
// the other games still load. Files added with addPlayerProfileFile() stay.
void reloadPlayerGames(const std::function<void(const QString&)>& log);
// Registers a profile file that is not installed (the command line's
// --profile); false with `logLine` when it cannot be read. An installed game
// of the same title is replaced for this process.
bool addPlayerProfileFile(const QString& path, QString* title, QString* logLine);

const PlayerGame* findPlayerGame(const QString& title);
QVector<const PlayerGame*> playerGames();

// Creates the game's empty dictionary file when it has none, so that Start
// finds one as it does for the built-in games.
bool ensureGameDictionary(const QString& title, QString* error = nullptr);

// Writes the game's file into the profiles folder (atomically, replacing a
// file of the same title) and creates its dictionary when it has none.
bool installPlayerProfile(const PlayerProfileData& data, QString* error = nullptr);

// The games list: the games table's listed games, then the player's games
// (status "0", the usual "Настройки" and "Словарь" icons). The profiles are
// read again first; `log` receives a line for each file left out.
core::GamesLoadResult loadGamesList(core::GridModel& grid, const QString& gamesTablePath,
                                    const QString& langVoice, const std::function<void(const QString&)>& log);

} // namespace glx::scan
