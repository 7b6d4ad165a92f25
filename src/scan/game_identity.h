#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace glx::scan {

struct Profile;

inline const QString kAnyProcessName = QStringLiteral("*");

// How a game's window is recognised and which OCR language its profile sets.
struct ProfileIdentity {
    QString dispatchTitle;    // the selected-game text that starts the profile
    QString titleSearchTitle; // case-sensitive substring of the window caption
    QStringList processTitles;
    QStringList processNames; // "*": any process
    QString ocrLanguage;      // GameLangText
};

// One supported game: who it is and, once it exists, its scan profile.
struct GameEntry {
    ProfileIdentity identity;
    const Profile* profile = nullptr; // nullptr: Start has no loop to run yet
};

// The supported games in dispatch order: the one table that the Start/Stop
// handler, the command-line front end and the frame generator read.
const QVector<GameEntry>& supportedGames();

// A supported game, else a game the player made (player_games.h).
const GameEntry* findGame(const QString& dispatchTitle);
// The identity of a supported game, or nullptr for any other title.
const ProfileIdentity* findProfileIdentity(const QString& dispatchTitle);
// The game's profile, or nullptr when it has none (yet).
const Profile* findProfile(const QString& dispatchTitle);

} // namespace glx::scan
