// Bad command lines and failing inputs: a message on standard error, nothing
// on standard output, and the documented exit code.
#include "cli/cli_fixture.h"
#include "support/program_folder.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glx::cli::test {
namespace {

TEST(CliUsage, HelpPrintsUsageAndSucceeds) {
    // The flag counts both alone and after a command name. "replay --help" prints the same general
    // usage line and exits with 0, although the options replay needs are absent.
    for (const QStringList& args : {QStringList{"--help"}, QStringList{"replay", "--help"}}) {
        const CliRun run = runCliBinary(args);
        EXPECT_EQ(run.exitCode, 0) << args.join(' ').toStdString();
        EXPECT_TRUE(run.out.startsWith("Usage: murmurix-cli COMMAND")) << run.out.toStdString();
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    }
}

TEST(CliUsage, ErrorsGoToStandardErrorWithTheirExitCode) {
    glx::test::ProgramFolder folder;
    QTemporaryDir work;
    const QString frame = savePng(rdr2EmptyFrame(1), work.filePath("frame.png"));
    const QString rdr2 = kRdr2;
    // A game added to the games table by hand has no scan profile.
    QFile games(folder.file("presets/Games.csv"));
    // Append mode keeps the rows already in the table, so the cases for the kRdr2 game still find
    // it. If the file can't be opened the test stops here, because the "no scan profile" case
    // would then fail for another reason.
    ASSERT_TRUE(games.open(QIODevice::Append));
    games.write("Mass Effect^99^^0^MassEffect.exe^On^\r\n");
    games.close();

    // The message is a fragment looked for anywhere in standard error, so the wording around it
    // may change. Exit code 2 stands for a command line that is refused. Exit code 1 stands for a
    // well-formed one whose game, image or output path turns out unusable.
    struct Case {
        QStringList args;
        int exitCode;
        QString message;
    };
    // Each case is meant to have a single fault, so the other arguments are valid. For example,
    // "1,2,3" has too few numbers for --window, while "0,0,0,1080" has four and is refused for its
    // values. In the last replay case the first image exists and only the second is missing.
    const Case cases[] = {
        {{}, 2, "no command given"},
        {{"frobnicate"}, 2, "unknown command \"frobnicate\""},
        {{"recognize", "--game", rdr2}, 2, "--screen is required"},
        {{"recognize", "--game", rdr2, "--screen", frame, "--bogus"}, 2, "unknown option --bogus"},
        {{"recognize", "--game", rdr2, "--screen", frame, "--window", "1,2,3"}, 2, "--window"},
        {{"recognize", "--game", rdr2, "--screen", frame, "--window", "0,0,0,1080"}, 2, "--window"},
        // --screen takes every image up to the next option.
        {{"recognize", "--game", rdr2, "--screen", frame, "--debug-images", "extra"},
         2,
         "unexpected argument \"extra\""},
        {{"replay", "--game", rdr2, "--frames"}, 2, "--frames needs at least one value"},
        {{"replay", "--game", rdr2, "--frames", frame, "--interval-ms", "0"}, 2, "--interval-ms"},
        {{"voice", "--game", rdr2}, 2, "--speaker is required"},
        {{"speak-text", "--game", rdr2}, 2, "TEXT is required"},
        {{"say", "--voice", "nobody", "--out", "x.wav", "привет"}, 2, "unknown voice \"nobody\""},
        {{"say", "--voice", "zahar", "--volume", "7", "--out", "x.wav", "привет"}, 2, "--volume"},
        {{"say", "--voice", "zahar", "--tempo", "1.52", "--out", "x.wav", "привет"}, 2, "--tempo"},
        {{"say", "--voice", "zahar", "--pitch", "11", "--out", "x.wav", "привет"}, 2, "--pitch"},
        {{"say", "--voice", "zahar", "--pitch"}, 2, "--pitch needs a value"},
        {{"recognize", "--game", "Half-Life 3", "--screen", frame}, 1, "\"Half-Life 3\" is not listed"},
        {{"recognize", "--game", "Mass Effect", "--screen", frame}, 1, "\"Mass Effect\" has no scan profile"},
        {{"recognize", "--game", rdr2, "--screen", work.filePath("missing.png")}, 1, "missing.png"},
        {{"replay", "--game", rdr2, "--frames", frame, work.filePath("missing.png")}, 1, "missing.png"},
        {{"say", "--voice", "zahar", "--out", work.path(), "привет"}, 1, "--out must name a file"},
    };
    for (const Case& c : cases) {
        // All cases share the checks below, so the trace adds the arguments to a failure and shows
        // which one broke.
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun run = runCliBinary(c.args, 60000);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith("murmurix-cli: ")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        // Output must stay empty even when part of the input is good: replay with one readable and
        // one missing frame may not print a result for the first.
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
}

TEST(CliUsage, MissingDictionaryAbandonsStartWithTheFileError) {
    glx::test::ProgramFolder folder;
    QTemporaryDir work;
    // The dictionary goes before the program starts. The game and the image stay valid, which
    // leaves the missing file as the only reason to fail.
    QFile::remove(folder.file("presets/SlovarYandex.txt"));
    const QString frame = savePng(rdr2Frame(QStringLiteral("Артур"), QStringLiteral("Нам нужно уехать."), 1),
                                  work.filePath("frame.png"));
    const CliRun run = runCliBinary({"recognize", "--game", kRdr2, "--screen", frame}, 60000);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("SlovarYandex.txt")) << run.err.toStdString();
    // Empty output shows that the run stopped, rather than going on to recognize the frame without
    // its dictionary.
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
}

} // namespace
} // namespace glx::cli::test
