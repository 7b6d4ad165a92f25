// subtitle-frames: renders game-window frames with a game's subtitles over a
// moving scene, plus a truth list of what each frame shows.
//
//   subtitle-frames --game "Red Dead Redemption 2" --size 1920x1080
//                   --text dialogues.txt --out DIR
//                   [--frames-per-line 2] [--blank 1] [--seed 1] [--style N]
//
// DIR receives frame_0001.png, frame_0002.png, ... and truth.txt with one line
// per frame: file name, "^", then what the frame shows in the dialogue file's
// form ("^" alone on a frame without subtitles). The dialogue file holds one
// subtitle a line: "speaker^line", "line", or two speakers shown at once as
// "speaker^line||speaker2^line2" (Red Dead Redemption 2: one row each).
#include "frame_generator.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>

// Game, size and dialogue file are checked before the output folder is touched. Frames are then
// written one after another, and the first failure ends the run with exit code 1, leaving the
// frames saved so far in place.
int main(int argc, char** argv) {
    // Fonts need a GUI application but never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The constructor picks the platform plugin, so the variable has to be set before it; a value
    // already in the environment is kept.
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Renders game-window frames with subtitles and their truth list.\n\n"
        "Dialogue file (UTF-8), one subtitle a line; empty lines and lines starting with # are skipped:\n"
        "  speaker^line                   one speaker; a long line wraps into two rows\n"
        "  line                           no speaker name\n"
        "  speaker^line||speaker2^line2   two speakers at once, the first on the upper row\n"
        "                                 (Red Dead Redemption 2 only; each must fit one row)\n"
        "Murmurix finds a Red Dead Redemption 2 row by the ink of its middle columns: a row of\n"
        "a word or two (a short wrapped tail too), or one with several descenders there\n"
        "(д, ц, щ, у, р), can be missed as on a real game frame; keep rows a few words long.\n\n"
        "truth.txt: one line a frame, \"frame_NNNN.png^\" and the subtitle in the dialogue file's\n"
        "form, or \"frame_NNNN.png^^\" for a frame without subtitles.");
    parser.addHelpOption();
    parser.addOptions({
        {"game", "Game title: " + glx::framegen::supportedGames().join(", "), "title"},
        {"size", "Client size, WxH.", "size", "1920x1080"},
        {"text", "Dialogue file (UTF-8).", "file"},
        {"out", "Output folder.", "folder"},
        {"frames-per-line", "Frames showing each dialogue.", "n", "2"},
        {"blank", "Frames without subtitles before each dialogue.", "n", "1"},
        {"seed", "Scene seed.", "n", "1"},
        {"style",
         "Draw the text in the varied style of this seed (font, weight, size, outline, shadow), as "
         "the fidelity report names it for a missed frame.",
         "n"},
        {"mode",
         "Divinity input layout (keyboard, gamepad, gamepad-left, gamepad-right) or Neverwinter "
         "interface scale (x1 .. x4).",
         "mode"},
    });
    // Prints the help or an unknown-option message and exits by itself, so the code below sees
    // only options that parsed.
    parser.process(app);

    auto fail = [](const QString& message) {
        std::fprintf(stderr, "subtitle-frames: %s\n", qPrintable(message));
        return 1;
    };
    const QString game = parser.value("game");
    const QStringList size = parser.value("size").split(u'x');
    if (size.size() != 2) return fail("--size wants WxH");
    const QSize windowSize(size[0].toInt(), size[1].toInt());
    if (!glx::framegen::subtitleRect(game, windowSize)) {
        return fail(QStringLiteral("no layout for game '%1' at %2").arg(game, parser.value("size")));
    }
    QFile textFile(parser.value("text"));
    if (!textFile.open(QIODevice::ReadOnly))
        return fail("cannot read the dialogue file " + textFile.fileName());
    const auto subtitles = glx::framegen::parseSubtitles(QString::fromUtf8(textFile.readAll()));
    if (subtitles.empty()) return fail("the dialogue file holds no dialogue");
    const QDir out(parser.value("out"));
    // The empty value needs its own test: QDir turns an empty path into ".", and mkpath succeeds
    // on a folder that exists, so without the test the frames would land in the working directory.
    if (parser.value("out").isEmpty() || !QDir().mkpath(out.path()))
        return fail("cannot create the output folder");
    // Text that is not a number counts as 0 here, so "abc" gives one frame per dialogue, and a
    // negative --blank gives none.
    const int perLine = std::max(1, parser.value("frames-per-line").toInt());
    const int blank = std::max(0, parser.value("blank").toInt());
    const unsigned seed = parser.value("seed").toUInt();

    QFile truthFile(out.filePath("truth.txt"));
    if (!truthFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) return fail("cannot write truth.txt");
    // Declared after truthFile, so it is destroyed first and flushes its buffered lines while the
    // file is still open, on the early returns too.
    QTextStream truth(&truthFile);
    int index = 0;
    // Draws, saves and lists one frame; no subtitle means a blank one. The index moves on only
    // after the image is saved and its truth line written, so numbers have no gaps and the list
    // matches the files.
    auto writeFrame = [&](const std::optional<glx::framegen::Subtitle>& subtitle) -> bool {
        QString error;
        glx::framegen::FrameRequest request{game, windowSize, index, std::nullopt, seed};
        request.mode = parser.value("mode");
        // Drawn afresh for each frame but from the same seed, so the whole run keeps one style.
        if (parser.isSet("style"))
            request.variation = glx::framegen::randomVariation(parser.value("style").toUInt(),
                                                               glx::framegen::fontKnownGame(game));
        if (subtitle) {
            request.dialogue = subtitle->first;
            request.second = subtitle->second;
        }
        const QImage frame = glx::framegen::renderFrame(request, &error);
        if (frame.isNull()) {
            fail(error);
            return false;
        }
        // The index starts at 0 and file names at 1: index 0 gives frame_0001.png. Four digits is
        // the minimum width, so index 9999 gives frame_10000.png.
        const QString name = QStringLiteral("frame_%1.png").arg(index + 1, 4, 10, QLatin1Char('0'));
        if (!frame.save(out.filePath(name))) {
            fail("cannot write " + name);
            return false;
        }
        truth << name << '^' << (subtitle ? glx::framegen::formatSubtitle(*subtitle) : QStringLiteral("^"))
              << '\n';
        ++index;
        return true;
    };
    // With the defaults, frame 1 is blank, 2 and 3 show the first subtitle, 4 is blank, 5 and 6
    // show the second. The index runs on through blanks and subtitles alike.
    for (const auto& subtitle : subtitles) {
        for (int i = 0; i < blank; ++i) {
            if (!writeFrame(std::nullopt)) return 1;
        }
        for (int i = 0; i < perLine; ++i) {
            if (!writeFrame(subtitle)) return 1;
        }
    }
    return 0;
}
