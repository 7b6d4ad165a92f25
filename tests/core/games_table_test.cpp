/*
 * Checks loading the games table into a grid, saving it back, and building the file names that
 * belong to a game. Most tests write a Games.csv into a temporary program folder, load it, and
 * compare grid cells or the saved lines. The grid holds only the listed rows, so saving has to
 * combine its statuses with the rows still in the file.
 */
#include "core/games_table.h"

#include "core/game_files.h"
#include "core/text_file.h"

#include "support/program_folder.h"

#include <gtest/gtest.h>

using namespace glx::core;

namespace {

const QByteArray kBom("\xEF\xBB\xBF");

// Header and three games, the second not listed; "Beta" has a preset.
QByteArray threeGames() {
    // The sixth field holds the On or Off mark that decides the listing. Gamma is Off and has a
    // "z" in the last field, which shows later whether saving keeps rows the grid never held.
    return kBom + QByteArray("GG_Game^GG_idGame^GG_Text^GG_Status^x^On/Off^y\r\n"
                             "Alpha^11^Первая^1^^On^\r\n"
                             "Gamma^12^Вторая^0^^Off^z\r\n"
                             "Beta^13^Третья^0^^On^\r\n");
}

// Skips the three bytes of the byte-order mark, so it suits only files that start with one.
QStringList fileLines(const QByteArray& bytes) {
    return splitLines(QString::fromUtf8(bytes.mid(3)));
}

} // namespace

TEST(GamesTable, ListsOnlyRowsMarkedOn) {
    glx::test::ProgramFolder folder(false);
    folder.write("presets/Games.csv", threeGames());
    // The "RUS" in the file name matches the language passed to loadGamesTable below. Alpha gets
    // no preset, so the two listed games end up with different icons.
    folder.write("presets/RUS_Beta.csv", "1^-^12^x\r\n");
    GridModel grid(gridGamesColumns());
    const GamesLoadResult res = loadGamesTable(grid, gamesTablePath(), "RUS");
    ASSERT_TRUE(res.ok) << res.error.toStdString();
    EXPECT_EQ(res.listed, 2);
    EXPECT_EQ(res.comment, QString::fromUtf8("Найдено игр: 2"));
    ASSERT_EQ(grid.rows(), 2);

    struct Row {
        const char* game;
        const char* id;
        const char* text;
        const char* status;
        const char* setting;
    };
    // Alpha has status 1 and no preset, which gives icon 3; Beta has status 0 and a preset, which
    // gives 4.
    const Row expected[] = {{"Alpha", "11", "Первая", "1", "3"}, {"Beta", "13", "Третья", "0", "4"}};
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(grid.cell(r, "GG_Game"), QString::fromUtf8(expected[r].game));
        EXPECT_EQ(grid.cell(r, "GG_idGame"), QString::fromUtf8(expected[r].id));
        EXPECT_EQ(grid.cell(r, "GG_Text"), QString::fromUtf8(expected[r].text));
        EXPECT_EQ(grid.cell(r, "GG_Status"), QString::fromUtf8(expected[r].status));
        EXPECT_EQ(grid.cell(r, "GG_Setting"), QString::fromUtf8(expected[r].setting));
        EXPECT_EQ(grid.cell(r, "GG_SlovarGame"), "11");
    }
}

TEST(GamesTable, SettingIconTable) {
    struct Case {
        const char* status;
        bool preset;
        const char* icon;
    };
    // The icon number is 2 plus the status, plus 2 more with a preset: status 1 with a preset
    // gives 5. Any status other than exactly "0" or "1" gives no icon, and " 1" shows that spaces
    // are not trimmed.
    for (const Case& c :
         {Case{"0", false, "2"}, Case{"1", false, "3"}, Case{"0", true, "4"}, Case{"1", true, "5"},
          Case{"2", true, ""}, Case{"", false, ""}, Case{" 1", true, ""}})
        EXPECT_EQ(gameSettingIcon(c.status, c.preset), c.icon) << c.status << c.preset;
}

TEST(GamesTable, SaveCopiesStatusesAndWrites1001Lines) {
    glx::test::ProgramFolder folder(false);
    folder.write("presets/Games.csv", threeGames());
    GridModel grid(gridGamesColumns());
    ASSERT_TRUE(loadGamesTable(grid, gamesTablePath(), "RUS").ok);
    grid.setCell(1, "GG_Status", "1"); // Beta switched on while running
    ASSERT_TRUE(saveGamesTable(grid, gamesTablePath()));

    const QByteArray bytes = folder.read("presets/Games.csv");
    ASSERT_TRUE(bytes.startsWith(kBom));
    // One header and 1000 game rows, written out even where they are empty.
    EXPECT_EQ(bytes.count("\r\n"), 1001);
    // With all CRLF pairs taken out, a remaining CR would be a stray or doubled line ending.
    EXPECT_FALSE(bytes.mid(3).replace("\r\n", "").contains('\r'));
    const QStringList lines = fileLines(bytes);
    ASSERT_EQ(lines.size(), 1001);
    EXPECT_EQ(lines[0], "GG_Game^GG_idGame^GG_Text^GG_Status^x^On/Off^y");
    EXPECT_EQ(lines[1], QString::fromUtf8("Alpha^11^Первая^1^^On^"));
    EXPECT_EQ(lines[2], QString::fromUtf8("Gamma^12^Вторая^0^^Off^z")) << "unlisted rows are kept";
    EXPECT_EQ(lines[3], QString::fromUtf8("Beta^13^Третья^1^^On^"));
    for (int i = 4; i < 1001; ++i)
        ASSERT_TRUE(lines[i].isEmpty()) << i;

    // Saving again changes nothing.
    ASSERT_TRUE(saveGamesTable(grid, gamesTablePath()));
    // Saving reads its own output here, so padding or line endings that grew with each save would
    // show up.
    EXPECT_EQ(folder.read("presets/Games.csv"), bytes);
}

TEST(GamesTable, ReadsAnsiFilesAndNamedColumnsAnywhere) {
    glx::test::ProgramFolder folder(false);
    // No byte-order mark: Windows-1251. Status before title in the header.
    folder.write("presets/Games.csv", QByteArray("GG_Status^GG_Text^x^GG_Game^y^On^GG_idGame\r\n"
                                                 "1^\xCE\xEF\xE8\xF1\xE0\xED\xE8\xE5^^Delta^^On^7\r\n"));
    // The title "Delta" is in the fourth field, after the status. The named columns are found
    // through the header, while the On mark is still in the sixth field.
    folder.write("presets/RUS_Delta.csv", "1^-\r\n");
    GridModel grid(gridGamesColumns());
    ASSERT_TRUE(loadGamesTable(grid, gamesTablePath(), "RUS").ok);
    ASSERT_EQ(grid.rows(), 1);
    EXPECT_EQ(grid.cell(0, "GG_Text"), QString::fromUtf8("Описание"));
    EXPECT_EQ(grid.cell(0, "GG_Game"), "Delta");
    EXPECT_EQ(grid.cell(0, "GG_idGame"), "7");
    EXPECT_EQ(grid.cell(0, "GG_Setting"), "5") << "the preset test sees the title even when it comes later";
}

TEST(GamesTable, BadInputLoadsWhatItCanAndLosesNothing) {
    glx::test::ProgramFolder folder(false);
    QByteArray text = kBom + "GG_Game^GG_idGame^GG_Text^GG_Status^x^On^y^extra\r\n"
                             "Short^1\r\n"                     // short line: not listed
                             "Wide^2^t^1^^On^6^7^8\r\n"        // more than 7 fields
                             "../../etc/passwd^3^t^0^^On^\r\n" // a title that is no file name
                             "\r\n"
                             "^^^^^On^\r\n"; // listed with an empty title
    for (int i = 6; i < 1010; ++i)
        text += "G" + QByteArray::number(i) + "^1^t^0^^On^\r\n";
    folder.write("presets/Games.csv", text);

    GridModel grid(gridGamesColumns());
    const GamesLoadResult res = loadGamesTable(grid, gamesTablePath(), "RUS");
    ASSERT_TRUE(res.ok);
    // Lines 2..1001 only: Wide, the unsafe title, the empty title, G6..G1000.
    EXPECT_EQ(res.listed, 3 + 995);
    EXPECT_EQ(grid.cell(0, "GG_Game"), "Wide");
    // Status 0 without a preset gives icon 2. The row is still listed; only the search for its
    // preset is skipped.
    EXPECT_EQ(grid.cell(1, "GG_Setting"), "2") << "an unsafe title has no preset file";
    EXPECT_EQ(grid.cell(grid.rows() - 1, "GG_Game"), "G1000");

    grid.setCell(0, "GG_Status", "0");
    ASSERT_TRUE(saveGamesTable(grid, gamesTablePath()));
    const QStringList lines = fileLines(folder.read("presets/Games.csv"));
    // The 1001 lines of the table plus G1001 to G1009, which never reached the grid.
    ASSERT_EQ(lines.size(), 1001 + 9);
    EXPECT_EQ(lines[0], "GG_Game^GG_idGame^GG_Text^GG_Status^x^On^y^extra");
    // The short line is padded to seven fields, hence six carets.
    EXPECT_EQ(lines[1], "Short^1^^^^^");
    // Only the status changes, from 1 to 0; the eighth and ninth fields survive although the grid
    // has no place for them.
    EXPECT_EQ(lines[2], "Wide^2^t^0^^On^6^7^8");
    EXPECT_EQ(lines[5], "^^^^^On^");
    EXPECT_EQ(lines[1001], "G1001^1^t^0^^On^") << "lines past the table are kept";
    EXPECT_EQ(lines.last(), "G1009^1^t^0^^On^");
}

TEST(GamesTable, MissingTableIsReportedAndNeverCreated) {
    glx::test::ProgramFolder folder(false);
    GridModel grid(gridGamesColumns());
    // This row must be gone after the failed load, so that games from an earlier table don't stay
    // on show.
    grid.addRow();
    const GamesLoadResult res = loadGamesTable(grid, gamesTablePath(), "RUS");
    EXPECT_FALSE(res.ok);
    EXPECT_FALSE(res.error.isEmpty());
    EXPECT_EQ(grid.rows(), 0);
    QString error;
    // The grid lacks the unlisted rows, so without the file a save could not write a complete
    // table. It fails with an error instead.
    EXPECT_FALSE(saveGamesTable(grid, gamesTablePath(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(folder.read("presets/Games.csv").isEmpty());
}

TEST(GameFiles, PerGameNamesStayInsideTheProgramFolder) {
    glx::test::ProgramFolder folder(false);
    EXPECT_EQ(presetFilePath("RUS", "Fallout 4"), folder.path() + "/presets/RUS_Fallout 4.csv");
    EXPECT_EQ(gameDictionaryPath("Elex"), folder.path() + "/presets/SlovarGame_Elex.txt");
    // The page name has the RUS prefix although the call takes no language.
    EXPECT_EQ(gameInfoPagePath("Elden Ring"), folder.path() + "/sys/htm/RUS_Elden Ring.htm");
    // A title with either kind of slash, an empty one and one with a null character all give an
    // empty path. Callers have to read that as "no file".
    for (const QString& bad :
         {QString("../x"), QString("a/b"), QString("a\\b"), QString(), QString(QChar(0))}) {
        EXPECT_TRUE(presetFilePath("RUS", bad).isEmpty()) << bad.toStdString();
        EXPECT_TRUE(gameDictionaryPath(bad).isEmpty());
        EXPECT_TRUE(gameInfoPagePath(bad).isEmpty());
    }
    // The language part is checked like the title, since it also becomes part of the file name.
    EXPECT_TRUE(presetFilePath("../RUS", "Elex").isEmpty());
}
