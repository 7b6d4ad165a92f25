// A game Murmurix does not know, in a colour none of the built-in games uses:
// `murmurix-cli make-profile` writes the profile from the pointing, and
// `recognize --profile` reads the generated frame with it (real Tesseract).
#include "cli/cli_fixture.h"
#include "player_game_frames.h"
#include "support/program_folder.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glx::cli::test {
namespace {

// The Cyrillic title also becomes part of two file names, the profile and its preset, so these
// tests cover non-Latin paths as well.
const QString kTitle = QStringLiteral("Сказки Севера");

// Magenta words and a sky-blue "Name: " on a moving scene, at the bottom of a
// 1920x1080 client.
framegen::PlayerGameStyle magentaGame() {
    // Size, area and both colours must stay equal to the values in makeArgs, or the profile would
    // be made for a different picture than the one drawn.
    framegen::PlayerGameStyle s;
    s.window = QSize(1920, 1080);
    s.area = QRect(300, 880, 1320, 140);
    s.textColour = QColor(235, 70, 200);
    s.speakerColour = QColor(90, 160, 255);
    s.fontFamily = QStringLiteral("DejaVu Sans");
    s.fontPx = 34;
    return s;
}

// Each option is directly followed by its value; BadPointingIsAUsageError relies on this when it
// overwrites the element after an option. The area fits the client: 300 + 1320 = 1620 of 1920
// columns, 880 + 140 = 1020 of 1080 rows.
QStringList makeArgs(const QString& out) {
    return {"make-profile",
            "--title",
            kTitle,
            "--area",
            "300,880,1320,140",
            "--client",
            "1920x1080",
            "--text-colour",
            "235,70,200",
            "--speaker-colour",
            "90,160,255",
            "--out",
            out};
}

class CliPlayerProfile : public ::testing::Test {
protected:
    glx::test::ProgramFolder folder;
    QTemporaryDir temp;
};

TEST_F(CliPlayerProfile, MadeProfileReadsTheGeneratedFrame) {
    const QString profile = temp.filePath("northern.profile");
    const CliRun made = runCliBinary(makeArgs(profile));
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    ASSERT_TRUE(QFile::exists(profile));

    QString error;
    const QImage frame = framegen::renderPlayerGameFrame(
        magentaGame(),
        framegen::Dialogue{QStringLiteral("Ведьма"), QStringLiteral("Никто не пройдёт через этот лес.")}, 4,
        9, &error);
    ASSERT_FALSE(frame.isNull()) << error.toStdString();
    const QString screen = savePng(frame, temp.filePath("frame.png"));

    const CliRun run = runCliBinary({"recognize", "--profile", profile, "--screen", screen});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.outLines();
    // Stops the test here, since lines[0] is read next.
    ASSERT_EQ(lines.size(), 1) << run.out.toStdString() << run.err.toStdString();
    const QJsonObject voiced = QJsonDocument::fromJson(lines[0].toUtf8()).object();
    // Speaker and text are drawn with capitals but expected in lower case.
    EXPECT_EQ(voiced.value("speaker").toString(), QStringLiteral("ведьма"));
    EXPECT_EQ(voiced.value("text").toString(), QStringLiteral("никто не пройдёт через этот лес."));
    // toInt() gives 0 for a missing or non-numeric value, so that fails here too.
    EXPECT_GT(voiced.value("confidence").toInt(), 70);

    // The same frame without subtitles voices nothing.
    const QString empty = savePng(framegen::renderPlayerGameFrame(magentaGame(), std::nullopt, 4, 9),
                                  temp.filePath("empty.png"));
    // Finding no subtitle is a success with empty output, not an error exit.
    const CliRun quiet = runCliBinary({"recognize", "--profile", profile, "--screen", empty});
    EXPECT_EQ(quiet.exitCode, 0) << quiet.err.toStdString();
    EXPECT_TRUE(quiet.out.isEmpty()) << quiet.out.toStdString();
}

TEST_F(CliPlayerProfile, InstalledProfileIsListedAndABrokenOneIsNamed) {
    ASSERT_TRUE(QDir().mkpath(folder.file("profiles")));
    const CliRun made = runCliBinary(makeArgs(folder.file("profiles/" + kTitle + ".profile")));
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    // Making the profile is expected to leave a preset too, although --out names only the profile.
    EXPECT_TRUE(QFile::exists(folder.file("presets/SlovarGame_" + kTitle + ".txt")));
    // Only the red value 300 is out of range for a colour channel, so the message has to name
    // text-colour.
    folder.write("profiles/Руками.profile",
                 "format=1\ntitle=Руками\narea=0.1,0.8,0.8,0.1\ntext-colour=300,0,0\n");

    const CliRun run = runCliBinary({"profiles"});
    // One unreadable profile must not fail the whole listing.
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.outLines();
    // The made profile is the last of the 16 lines and the broken one appears only in the error
    // output. Adding or removing a built-in profile changes this count.
    ASSERT_EQ(lines.size(), 16) << run.out.toStdString();
    EXPECT_EQ(lines.last(), kTitle + QStringLiteral("\tany (player-made)"));
    EXPECT_TRUE(run.err.contains(QStringLiteral("Руками.profile")) &&
                run.err.contains(QStringLiteral("поле \"text-colour\"")))
        << run.err.toStdString();
}

TEST_F(CliPlayerProfile, BadPointingIsAUsageError) {
    struct Case {
        const char* option;
        const char* value;
        const char* says;
    };
    // Each row spoils one option of otherwise valid arguments. In the first, 1800 + 200 = 2000
    // passes the 1920 client columns.
    const Case cases[] = {
        {"--area", "1800,880,200,140", "does not lie inside"},
        {"--client", "1920by1080", "--client"},
        {"--text-colour", "235,70", "--text-colour"},
        {"--tolerance", "400", "--tolerance"},
        {"--frames", "2", "--frames"},
        {"--parse", "dash", "--parse"},
        {"--language", "deu", "--language"},
        {"--title", "Red Dead Redemption 2", "--title"},
    };
    for (const Case& c : cases) {
        QStringList args = makeArgs(temp.filePath("bad.profile"));
        // indexOf gives -1 for options makeArgs does not pass, such as --tolerance; those are
        // appended with their value instead of replaced.
        const qsizetype at = args.indexOf(QString::fromLatin1(c.option));
        if (at >= 0)
            args[at + 1] = QString::fromUtf8(c.value);
        else
            args << c.option << QString::fromUtf8(c.value);
        const CliRun run = runCliBinary(args);
        EXPECT_EQ(run.exitCode, 2) << c.option;
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says))) << run.err.toStdString();
        // All cases share this path, so a file left by one would fail the later ones too.
        EXPECT_FALSE(QFile::exists(temp.filePath("bad.profile"))) << c.option;
    }
}

} // namespace
} // namespace glx::cli::test
