// make-profile and --profile: the profile-maker window's pointing given as
// text, and a player's profile file run without installing it.
#include "cli/commands.h"
#include "scan/player_games.h"
#include "scan/player_profile.h"

#include <QFileInfo>

namespace glx::cli {
// Checks the options one after another and stops at the first bad one with a message and
// kExitUsage. Nothing is written until the whole profile has passed, so a usage error leaves the
// output file untouched; a failed write gives kExitFailure instead.
int runMakeProfile(const MakeProfileOptions& o, const CliStreams& io) {
    const auto usage = [&io](const QString& text) {
        io.err(QStringLiteral("murmurix-cli: ") + text);
        io.err(QStringLiteral("Try 'murmurix-cli make-profile --help' for more information."));
        return kExitUsage;
    };
    scan::PlayerProfileData d;
    d.title = o.title;
    d.windowTitle = o.windowTitle.isEmpty() ? o.title : o.windowTitle;
    // A lone "*" is stored as an empty process name; other text is taken as typed.
    d.processName = o.process == QLatin1String("*") ? QString() : o.process;

    // "1920x1080" splits into two parts. "1920" or "1x2x3" does not, so both flags stay false and
    // the check below rejects it along with zero, negative and non-numeric sizes.
    const QStringList client = o.client.split(u'x');
    bool okW = false;
    bool okH = false;
    const int W = client.size() == 2 ? client[0].toInt(&okW) : 0;
    const int H = client.size() == 2 ? client[1].toInt(&okH) : 0;
    if (!okW || !okH || W <= 0 || H <= 0)
        return usage(QStringLiteral("--client wants WxH with positive integers, got \"%1\"").arg(o.client));
    QString why;
    const std::optional<WindowRect> area = parseWindowRect(o.area, &why);
    if (!area) return usage(QStringLiteral("--area: ") + why);
    // The far edges may touch the client's border: in a client 1920 wide, x 100 with width 1820
    // ends at 1920 and passes, while width 1821 is refused.
    if (area->x < 0 || area->y < 0 || area->x + area->width > W || area->y + area->height > H)
        return usage(QStringLiteral("--area %1 does not lie inside a client of %2").arg(o.area, o.client));
    d.area = scan::areaFromPixels(area->x, area->y, area->width, area->height, W, H);

    const auto text = scan::colourFromText(o.textColour);
    if (!text)
        return usage(QStringLiteral("--text-colour wants R,G,B in 0..255, got \"%1\"").arg(o.textColour));
    d.textColour = *text;
    if (!o.speakerColour.isEmpty()) {
        const auto speaker = scan::colourFromText(o.speakerColour);
        if (!speaker)
            return usage(
                QStringLiteral("--speaker-colour wants R,G,B in 0..255, got \"%1\"").arg(o.speakerColour));
        d.speakerColour = *speaker;
    }
    // Shared by the two numeric options. It is true again once the tolerance check has passed, so
    // the frames check sees only its own conversion. An option left empty keeps the default of
    // PlayerProfileData, which still goes through the range check.
    bool ok = true;
    if (!o.tolerance.isEmpty()) d.tolerance = o.tolerance.toInt(&ok);
    if (!ok || d.tolerance < 0 || d.tolerance > scan::kMaxTolerance)
        return usage(
            QStringLiteral("--tolerance wants 0..%1, got \"%2\"").arg(scan::kMaxTolerance).arg(o.tolerance));
    if (!o.frames.isEmpty()) d.frames = o.frames.toInt(&ok);
    if (!ok || (d.frames != 1 && d.frames != 3))
        return usage(QStringLiteral("--frames wants 1 or 3, got \"%1\"").arg(o.frames));
    if (!o.parse.isEmpty()) {
        const auto parse = scan::parseFromName(o.parse);
        if (!parse)
            return usage(QStringLiteral("--parse wants colon, above or none, got \"%1\"").arg(o.parse));
        d.parse = *parse;
    }
    if (!o.language.isEmpty()) {
        const auto language = scan::languageFromName(o.language);
        if (!language)
            return usage(QStringLiteral("--language wants rus, eng or rus+eng, got \"%1\"").arg(o.language));
        d.language = *language;
    }
    scan::PlayerProfileError invalid;
    // The field name reported by the validator is printed as an option name, so it has to match
    // the spelling of the command line.
    if (!scan::validatePlayerProfile(d, &invalid))
        return usage(QStringLiteral("--%1: %2").arg(invalid.field, invalid.message));
    // The trailing slash catches a folder that does not exist yet, which isDir() would not
    // recognise.
    if (o.outFile.endsWith(u'/') || QFileInfo(o.outFile).isDir())
        return usage(QStringLiteral("--out must name a file, not a folder: ") + o.outFile);

    QString error;
    if (!scan::writePlayerProfile(o.outFile, d, &error)) {
        io.err(QStringLiteral("murmurix-cli: ") + error);
        return kExitFailure;
    }
    // Installed in the program folder: the game gets its dictionary as the built-in ones have.
    if (QFileInfo(o.outFile).absoluteFilePath() ==
            QFileInfo(scan::playerProfilePath(d.title)).absoluteFilePath() &&
        !scan::ensureGameDictionary(d.title, &error))
        io.err(QStringLiteral("murmurix-cli: ") + error);
    // A dictionary that could not be made is reported but does not change the exit code, because
    // the profile itself has been written by then.
    return kExitOk;
}

// `game` is both input and output: when empty it takes the profile's title, otherwise it must
// equal that title exactly, including case. It is already set when the dictionary step fails, so
// callers must go by the return value.
bool useProfileFile(const QString& profileFile, QString& game, const CliStreams& io) {
    QString title;
    QString line;
    if (!scan::addPlayerProfileFile(profileFile, &title, &line)) {
        io.err(QStringLiteral("murmurix-cli: ") + line);
        return false;
    }
    if (!game.isEmpty() && game != title) {
        io.err(QStringLiteral("murmurix-cli: --game \"%1\" and the profile's game \"%2\" differ")
                   .arg(game, title));
        return false;
    }
    game = title;
    // Start reads the game's dictionary; a game never installed has none yet.
    QString error;
    if (!scan::ensureGameDictionary(title, &error)) {
        io.err(QStringLiteral("murmurix-cli: ") + error);
        return false;
    }
    return true;
}

} // namespace glx::cli
