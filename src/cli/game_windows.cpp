#include "cli/game_windows.h"

#include <QStringList>

namespace glx::cli {
namespace {

struct IdentityRow {
    const char* game;       // dispatch title
    const char* caption;    // contains the title search's title
    const char* executable; // one of the title-and-process search's names
};

// Where a process name is "*" (any process) the game's usual executable
// stands in.
constexpr IdentityRow kIdentities[] = {
    {"Elex", "ELEX", "ELEX.exe"},
    {"Divinity - Original Sin", "DOS", "EoCApp.exe"},
    {"Divinity - Original Sin 2", "DOS II", "EoCApp.exe"},
    {"Pathfinder - Kingmaker", "Pathfinder Kingmaker", "Kingmaker.exe"},
    {"The Elder Scrolls Online", "Elder Scrolls Online", "eso64.exe"},
    {"Gears 5", "Gears 5", "Gears5.exe"},
    {"Neverwinter Nights Enhanced Edition", "Neverwinter Nights: Enhanced Edition", "nwmain.exe"},
    {"Red Dead Redemption 2", "Red Dead Redemption 2", "RDR2.exe"},
    {"Elden Ring", "ELDEN RING", "eldenring.exe"},
    {"Max Payne 3", "Max Payne 3", "MaxPayne3.exe"},
    {"Grand Theft Auto IV", "GTAIV", "GTAIV.exe"},
    {"Grand Theft Auto V", "Grand Theft Auto V", "GTA5.exe"},
    {"Dying Light", "Dying Light", "DyingLightGame.exe"},
    {"Fallout 4", "Fallout4", "Fallout4.exe"},
    {"Hogwarts Legacy", "Hogwarts Legacy", "HogwartsLegacy.exe"},
};

} // namespace

GameWindowIdentity gameWindowIdentity(const QString& game) {
    for (const IdentityRow& row : kIdentities) {
        if (game == QString::fromUtf8(row.game))
            return {QString::fromUtf8(row.caption), QString::fromUtf8(row.executable)};
    }
    return {game, QString()};
}

std::optional<WindowRect> parseWindowRect(const QString& text, QString* error) {
    const QStringList parts = text.split(u',');
    int values[4] = {};
    bool ok = parts.size() == 4;
    for (int i = 0; ok && i < 4; ++i) values[i] = parts[i].trimmed().toInt(&ok);
    if (ok && values[2] > 0 && values[3] > 0) return WindowRect{values[0], values[1], values[2], values[3]};
    if (error)
        *error = QStringLiteral("expected X,Y,W,H with integers and a positive width and height, got \"%1\"").arg(text);
    return std::nullopt;
}

capture::StillWindow stillGameWindow(const QString& game, const WindowRect& rect) {
    const GameWindowIdentity id = gameWindowIdentity(game);
    capture::StillWindow window;
    window.caption = id.caption;
    window.fileName = id.executable;
    window.x = rect.x;
    window.y = rect.y;
    window.width = rect.width;
    window.height = rect.height;
    return window;
}

} // namespace glx::cli
