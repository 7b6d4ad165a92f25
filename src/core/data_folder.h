#pragma once

#include "core/games_table.h"

#include <QString>
#include <QStringList>

namespace glx::core {

// What bringing a player's data folder up to date did, by path relative to
// the folder ("presets/Games.csv").
struct SeedReport {
    QStringList copied;     // absent, copied from the shipped data
    QStringList updated;    // an unedited copy replaced by a newer shipped version
    QStringList kept;       // the player's version kept although another one ships
    QStringList gamesAdded; // titles added to the player's games table
    QString error;          // the first failure; the other files are still done
};

// Records, per shipped file, the shipped version last copied into the data
// folder (sha256sum format), so that a later start tells the player's edits
// from an older shipped version.
inline constexpr char kShippedManifest[] = "shipped.sha256";

// Brings `dataFolder` up to date with the shipped data of `shippedFolder`
// (its sys/, presets/ and lib/ folders) and makes its temp/ folder:
//  - a file the data folder lacks is copied (a first start copies them all,
//    a newer version adds the presets and dictionaries of new games);
//  - a copy the player has not changed follows a newer shipped version;
//    a changed one is kept;
//  - the settings file is only ever copied when absent: the player's file
//    of any version is read as it is;
//  - the games table is the player's: when the shipped table changed since
//    the last start, its games that the player's table lacks are added to
//    free rows, and nothing else changes.
// Every write replaces its file atomically.
SeedReport seedDataFolder(const QString& shippedFolder, const QString& dataFolder);

// Puts each game of `shipped` whose title `player` lacks into the first
// all-empty row of `player`; returns the titles added. A table without a
// free row gets no more games.
QStringList addNewGames(GamesTable& player, const GamesTable& shipped);

} // namespace glx::core
