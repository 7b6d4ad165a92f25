// player-game-frames: frames of a game Murmurix does not know, for trying the
// profile-maker window and the player's profiles by hand or in tests.
//
//   player-game-frames --size WxH --seed N --text dialogues.txt --out DIR
//
// The style (subtitle colour, font, place) is drawn from the seed. DIR
// receives frame_0001.png, ... : each subtitle of the dialogue file
// ("speaker^line" or "line", one a line), then a frame without it. Standard
// output says what a player would point at:
//   area X Y W H            the subtitle area in client pixels
//   text-colour R,G,B       the words' colour
//   speaker-colour R,G,B    the name's colour
//   text-pixel X Y          a pixel of frame 1 well inside a letter of the words
#include "player_game_frames.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>

namespace {

bool solidAround(const QImage& image, int x, int y, QRgb colour, int radius) {
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (image.pixel(x + dx, y + dy) != colour) return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Renders frames of a game of its own, drawn at random from the seed.");
    parser.addHelpOption();
    parser.addOption({"size", "Client size WxH.", "WxH", "1280x720"});
    parser.addOption({"seed", "Seed of the style and the scene.", "N", "1"});
    parser.addOption({"text", "Dialogue file: speaker^line or line, one a line.", "file"});
    parser.addOption({"out", "Output folder.", "dir"});
    parser.process(app);
    const QStringList size = parser.value("size").split('x');
    const QSize window(size.value(0).toInt(), size.value(1).toInt());
    const unsigned seed = parser.value("seed").toUInt();
    if (window.width() < 320 || window.height() < 240 || !parser.isSet("text") || !parser.isSet("out")) {
        std::fprintf(stderr,
                     "player-game-frames: --size (at least 320x240), --text and --out are required\n");
        return 2;
    }
    QFile file(parser.value("text"));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "player-game-frames: cannot read %s\n", qPrintable(parser.value("text")));
        return 1;
    }
    const std::vector<glx::framegen::Subtitle> subtitles =
        glx::framegen::parseSubtitles(QString::fromUtf8(file.readAll()));
    const QDir out(parser.value("out"));
    QDir().mkpath(out.path());

    const glx::framegen::PlayerGameStyle style = glx::framegen::randomPlayerGameStyle(seed, window);
    QTextStream stdOut(stdout);
    stdOut << "area " << style.area.x() << ' ' << style.area.y() << ' ' << style.area.width() << ' '
           << style.area.height() << '\n';
    stdOut << "text-colour " << style.textColour.red() << ',' << style.textColour.green() << ','
           << style.textColour.blue() << '\n';
    stdOut << "speaker-colour " << style.speakerColour.red() << ',' << style.speakerColour.green() << ','
           << style.speakerColour.blue() << '\n';

    int n = 0;
    bool pixelFound = false;
    for (const glx::framegen::Subtitle& subtitle : subtitles) {
        QString error;
        ++n;
        const QImage frame = glx::framegen::renderPlayerGameFrame(style, subtitle.first, n, seed, &error);
        if (frame.isNull()) {
            std::fprintf(stderr, "player-game-frames: %s\n", qPrintable(error));
            return 1;
        }
        frame.save(out.filePath(QString::asprintf("frame_%04d.png", n)));
        if (!pixelFound) {
            const QRgb colour = style.textColour.rgb();
            const QRect a = style.area.adjusted(3, 3, -3, -3);
            for (int y = a.top(); y <= a.bottom() && !pixelFound; ++y) {
                for (int x = a.left(); x <= a.right() && !pixelFound; ++x) {
                    if (solidAround(frame, x, y, colour, 2)) {
                        stdOut << "text-pixel " << x << ' ' << y << '\n';
                        pixelFound = true;
                    }
                }
            }
        }
        ++n;
        glx::framegen::renderPlayerGameFrame(style, std::nullopt, n, seed)
            .save(out.filePath(QString::asprintf("frame_%04d.png", n)));
    }
    if (!pixelFound) {
        std::fprintf(stderr,
                     "player-game-frames: no letter of the first subtitle is thick enough to point at\n");
        return 1;
    }
    return 0;
}
