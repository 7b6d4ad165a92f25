/*
 * Maps the title of the selected game to its window identity, OCR language and scan profile. One
 * table holds the built-in games, and findGame() searches it before turning to the games the
 * player made. The other two lookups go through findGame() and pick one part of the entry, so they
 * share its order and its null result.
 */
#include "scan/game_identity.h"

#include "scan/player_games.h"
#include "scan/profiles.h"

namespace glx::scan {

const QVector<GameEntry>& supportedGames() {
    // Built once, on the first call, and constant afterwards, so pointers to its entries stay
    // valid. Both Divinity rows name EoCApp.exe, so the process name alone can't tell those games
    // apart.
    static const QVector<GameEntry> table = {
        {{"Elex", "ELEX", {"ELEX"}, {"ELEX.exe"}, "RUS"}, &elexProfile()},
        {{"Divinity - Original Sin", "DOS", {"DOS"}, {"EoCApp.exe"}, "RUS"}, &divinityOriginalSinProfile()},
        {{"Divinity - Original Sin 2", "DOS II", {"DOS II"}, {"EoCApp.exe"}, "RUS"},
         &divinityOriginalSin2Profile()},
        {{"Pathfinder - Kingmaker",
          "Pathfinder Kingmaker",
          {"Pathfinder Kingmaker"},
          {"Kingmaker.exe"},
          "RUS"},
         &pathfinderKingmakerProfile()},
        {{"The Elder Scrolls Online", "Elder Scrolls Online", {"Elder Scrolls Online"}, {"eso64.exe"}, "RUS"},
         &elderScrollsOnlineProfile()},
        {{"Gears 5", "Gears 5", {"Gears 5"}, {"Gears5.exe"}, "RUS"}, &gears5Profile()},
        {{"Neverwinter Nights Enhanced Edition",
          "Neverwinter Nights: Enhanced Edition",
          {"Neverwinter Nights: Enhanced Edition"},
          {kAnyProcessName},
          "RUS+ENG"},
         &neverwinterNightsProfile()},
        {{"Red Dead Redemption 2", "Red Dead Redemption 2", {"Red Dead Redemption 2"}, {"RDR2.exe"}, "RUS"},
         &redDeadRedemption2Profile()},
        {{"Elden Ring", "ELDEN RING", {"ELDEN RING"}, {"eldenring.exe"}, "RUS"}, &eldenRingProfile()},
        {{"Max Payne 3", "Max Payne 3", {"Max Payne 3"}, {"MaxPayne3.exe"}, "RUS"}, &maxPayne3Profile()},
        {{"Grand Theft Auto IV", "GTAIV", {"GTAIV", "EFLC"}, {kAnyProcessName}, "RUS"},
         &grandTheftAuto4Profile()},
        {{"Grand Theft Auto V", "Grand Theft Auto V", {"Grand Theft Auto V"}, {"GTA5.exe"}, "RUS"},
         &grandTheftAuto5Profile()},
        {{"Dying Light", "Dying Light", {"Dying Light"}, {"DyingLightGame.exe"}, "RUS"},
         &dyingLightProfile()},
        {{"Fallout 4", "Fallout4", {"Fallout4"}, {"Fallout4.exe"}, "RUS"}, &fallout4Profile()},
        {{"Hogwarts Legacy", "Hogwarts Legacy", {"Hogwarts Legacy"}, {"HogwartsLegacy.exe"}, "RUS"},
         &hogwartsLegacyProfile()},
    };
    return table;
}

// The match is exact and case-sensitive: "elex" does not find "Elex". A built-in game hides a
// player's game of the same title.
const GameEntry* findGame(const QString& dispatchTitle) {
    for (const GameEntry& game : supportedGames())
        if (game.identity.dispatchTitle == dispatchTitle) return &game;
    // Then the games the player made (profile files, no code).
    const PlayerGame* player = findPlayerGame(dispatchTitle);
    // Points into the PlayerGame object, so it must not be used after that object is gone.
    return player ? &player->entry : nullptr;
}

// Player-made games are found here as well.
const ProfileIdentity* findProfileIdentity(const QString& dispatchTitle) {
    const GameEntry* game = findGame(dispatchTitle);
    return game ? &game->identity : nullptr;
}

const Profile* findProfile(const QString& dispatchTitle) {
    const GameEntry* game = findGame(dispatchTitle);
    // Null means either an unknown title or an entry without a profile; findGame() tells the two
    // apart.
    return game ? game->profile : nullptr;
}

} // namespace glx::scan
