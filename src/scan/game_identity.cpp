#include "scan/game_identity.h"

#include <QVector>

namespace glx::scan {

const ProfileIdentity* findProfileIdentity(const QString& dispatchTitle) {
    static const QVector<ProfileIdentity> table = {
        {"Elex", "ELEX", {"ELEX"}, {"ELEX.exe"}, "RUS"},
        {"Divinity - Original Sin", "DOS", {"DOS"}, {"EoCApp.exe"}, "RUS"},
        {"Divinity - Original Sin 2", "DOS II", {"DOS II"}, {"EoCApp.exe"}, "RUS"},
        {"Pathfinder - Kingmaker", "Pathfinder Kingmaker", {"Pathfinder Kingmaker"}, {"Kingmaker.exe"}, "RUS"},
        {"The Elder Scrolls Online", "Elder Scrolls Online", {"Elder Scrolls Online"}, {"eso64.exe"}, "RUS"},
        {"Gears 5", "Gears 5", {"Gears 5"}, {"Gears5.exe"}, "RUS"},
        {"Neverwinter Nights Enhanced Edition", "Neverwinter Nights: Enhanced Edition",
         {"Neverwinter Nights: Enhanced Edition"}, {kAnyProcessName}, "RUS+ENG"},
        {"Red Dead Redemption 2", "Red Dead Redemption 2", {"Red Dead Redemption 2"}, {"RDR2.exe"}, "RUS"},
        {"Elden Ring", "ELDEN RING", {"ELDEN RING"}, {"eldenring.exe"}, "RUS"},
        {"Max Payne 3", "Max Payne 3", {"Max Payne 3"}, {"MaxPayne3.exe"}, "RUS"},
        {"Grand Theft Auto IV", "GTAIV", {"GTAIV", "EFLC"}, {kAnyProcessName}, "RUS"},
        {"Grand Theft Auto V", "Grand Theft Auto V", {"Grand Theft Auto V"}, {"GTA5.exe"}, "RUS"},
        {"Dying Light", "Dying Light", {"Dying Light"}, {"DyingLightGame.exe"}, "RUS"},
        {"Fallout 4", "Fallout4", {"Fallout4"}, {"Fallout4.exe"}, "RUS"},
        {"Hogwarts Legacy", "Hogwarts Legacy", {"Hogwarts Legacy"}, {"HogwartsLegacy.exe"}, "RUS"},
    };
    for (const ProfileIdentity& id : table)
        if (id.dispatchTitle == dispatchTitle) return &id;
    return nullptr;
}

} // namespace glx::scan
