/*
 * Builds the window that a still desktop shows for a game. Caption and executable come from the
 * game's entry in the profile identity table, position and size from a rectangle that
 * parseWindowRect can read from text. The functions share no state.
 */
#include "cli/game_windows.h"

#include "scan/game_identity.h"

#include <QStringList>

namespace glx::cli {
namespace {

// Executables that stand in where a profile accepts any process ("*").
QString standInExecutable(const QString& game) {
    if (game == QLatin1String("Neverwinter Nights Enhanced Edition")) return QStringLiteral("nwmain.exe");
    if (game == QLatin1String("Grand Theft Auto IV")) return QStringLiteral("GTAIV.exe");
    return {};
}

} // namespace

GameWindowIdentity gameWindowIdentity(const QString& game) {
    const scan::ProfileIdentity* id = scan::findProfileIdentity(game);
    if (!id) return {game, QString()};
    // value(0) gives an empty string when the profile lists no process.
    const QString executable = id->processNames.value(0);
    return {id->titleSearchTitle, executable == scan::kAnyProcessName ? standInExecutable(game) : executable};
}

std::optional<WindowRect> parseWindowRect(const QString& text, QString* error) {
    const QStringList parts = text.split(u',');
    int values[4] = {};
    bool ok = parts.size() == 4;
    // toInt clears ok at the first part that is not an integer, which ends the loop: "0,0,x,600"
    // stops at i = 2. X and Y may be negative; "0,0,0,600" parses but fails the size test below.
    for (int i = 0; ok && i < 4; ++i)
        values[i] = parts[i].trimmed().toInt(&ok);
    if (ok && values[2] > 0 && values[3] > 0) return WindowRect{values[0], values[1], values[2], values[3]};
    if (error)
        *error = QStringLiteral("expected X,Y,W,H with integers and a positive width and height, got \"%1\"")
                     .arg(text);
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
