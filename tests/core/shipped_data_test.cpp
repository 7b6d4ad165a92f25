/*
 * Runs the content shipped in data/ through the program's own loaders and checks both that it
 * loads and that it is well formed. Each test creates a ProgramFolder first, because path helpers
 * such as gamesTablePath() take no folder argument and are called only after it exists. The first
 * test goes from the games table to the dictionary and info page of each title, then to the shared
 * FAQ and common dictionary. The other two load one voice preset and the settings file, and the
 * preset is also saved again to compare its bytes.
 */
#include "core/dictionary.h"
#include "core/game_files.h"
#include "core/games_table.h"
#include "core/preset_file.h"
#include "core/sys_record.h"

#include "support/program_folder.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace glx::core;

// The content shipped in data/ must work with the loaders as a fresh
// program folder: every game listed, every per-game file present.
TEST(ShippedData, GamesTableListsTheFifteenGamesWithTheirFiles) {
    glx::test::ProgramFolder folder;
    // The order matters, since titles are compared row by row. Rows count from 0, so "Divinity -
    // Original Sin 2" is row 2 and "Red Dead Redemption 2" row 7, the numbers the end-to-end tests
    // put in Select_Games. Moving a game in the table shifts those too.
    const QStringList titles = {"Elex",
                                "Divinity - Original Sin",
                                "Divinity - Original Sin 2",
                                "Pathfinder - Kingmaker",
                                "The Elder Scrolls Online",
                                "Gears 5",
                                "Neverwinter Nights Enhanced Edition",
                                "Red Dead Redemption 2",
                                "Elden Ring",
                                "Max Payne 3",
                                "Grand Theft Auto IV",
                                "Grand Theft Auto V",
                                "Dying Light",
                                "Fallout 4",
                                "Hogwarts Legacy"};
    // These three bytes are the UTF-8 byte order mark, checked on the raw file before any loader
    // sees it.
    ASSERT_TRUE(folder.read("presets/Games.csv").startsWith("\xEF\xBB\xBF"));
    GridModel grid(gridGamesColumns());
    const GamesLoadResult res = loadGamesTable(grid, gamesTablePath(), "RUS");
    ASSERT_TRUE(res.ok) << res.error.toStdString();
    // Must be an ASSERT: the loop below indexes titles by grid row and would run past the list if
    // the table had more rows.
    ASSERT_EQ(grid.rows(), titles.size());
    EXPECT_EQ(res.comment, QString::fromUtf8("Найдено игр: 15"));

    // Matches anything that could make a page fetch a resource. It is deliberately broad: a bare
    // "//" counts, and so does a src attribute with a local path, for example SRC = "a.png".
    const QRegularExpression network(R"((https?:|//|src\s*=|@import|url\())",
                                     QRegularExpression::CaseInsensitiveOption);
    for (int r = 0; r < grid.rows(); ++r) {
        const QString title = grid.cell(r, "GG_Game");
        SCOPED_TRACE(title.toStdString());
        EXPECT_EQ(title, titles[r]);
        EXPECT_FALSE(grid.cell(r, "GG_idGame").isEmpty());
        EXPECT_FALSE(grid.cell(r, "GG_Text").isEmpty());
        EXPECT_FALSE(grid.cell(r, "GG_Setting").isEmpty());

        QStringList entries;
        ASSERT_TRUE(loadDictionary(entries, gameDictionaryPath(title)));
        // Greater than 0 asks for the separator and at least one character before it. An entry
        // without "^^" gives -1 and one that starts with it gives 0, so both fail.
        for (const QString& e : entries)
            EXPECT_GT(e.indexOf("^^"), 0) << e.toStdString();

        QFile page(gameInfoPagePath(title));
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(page.readAll());
        EXPECT_TRUE(html.contains("charset=\"utf-8\""));
        EXPECT_TRUE(html.contains(QString::fromUtf8("субтитр"), Qt::CaseInsensitive));
        EXPECT_FALSE(network.match(html).hasMatch());
    }
    QFile faq(faqPagePath());
    ASSERT_TRUE(faq.open(QIODevice::ReadOnly));
    EXPECT_FALSE(network.match(QString::fromUtf8(faq.readAll())).hasMatch());

    QStringList common;
    ASSERT_TRUE(loadDictionary(common, commonDictionaryPath()));
    // A lower bound, so entries can be added to the common dictionary without touching this test.
    EXPECT_GE(common.size(), 24);
    for (const QString& e : common)
        EXPECT_GT(e.indexOf("^^"), 0) << e.toStdString();
    // Units only after a number, in the form the number asks for; the
    // interjection "Мм" and the mines ("две мин.") stay as they are.
    EXPECT_EQ(dictionaryPass(QString::fromUtf8("Мм... 21 км и 3 км, т.е. 24 км. Там две мин."), common),
              QString::fromUtf8(" Мм... 21 километр и 3 километра, то есть 24 километра. Там две мин. "));
}

TEST(ShippedData, ExamplePresetUsesCatalogueVoicesAndHasDefaultRow) {
    glx::test::ProgramFolder folder;
    const QStringList voices = {
        QString::fromUtf8("Муж. 35лет - Zahar"),  QString::fromUtf8("Муж. 50лет - Ermil"),
        QString::fromUtf8("Муж. 50лет - Filipp"), QString::fromUtf8("Жен. 15лет - Jane"),
        QString::fromUtf8("Жен. 50лет - Omazh"),  QString::fromUtf8("Жен. 35лет - Alena")};
    GridModel grid(gridSetVoiceColumns(false));
    // Language and title together form the file name, here presets/RUS_Red Dead Redemption 2.csv.
    ASSERT_TRUE(loadPreset(grid, presetFilePath("RUS", "Red Dead Redemption 2")).ok);
    ASSERT_GE(grid.rows(), 3);
    int defaults = 0;
    for (int r = 0; r < grid.rows(); ++r) {
        EXPECT_TRUE(voices.contains(grid.cell(r, "GSV_Voice"))) << grid.cell(r, "GSV_Voice").toStdString();
        const QString npcs = grid.cell(r, "GSV_SpisokNPC");
        EXPECT_EQ(npcs, npcs.toLower());
        // A lone "-" in the NPC list marks the default row, and exactly one such row must exist.
        if (npcs == "-") ++defaults;
        // Starts at 1, so column 0 may be empty.
        for (int c = 1; c < grid.columnCount(); ++c)
            EXPECT_FALSE(grid.cell(r, c).isEmpty()) << r << "," << c;
    }
    EXPECT_EQ(defaults, 1);
    // Saving the loaded preset reproduces the shipped file byte for byte.
    const QByteArray shipped = folder.read("presets/RUS_Red Dead Redemption 2.csv");
    // Saving goes to the path the preset came from, so the shipped bytes have to be read before
    // this call.
    ASSERT_TRUE(savePreset(grid, presetFilePath("RUS", "Red Dead Redemption 2")));
    EXPECT_EQ(folder.read("presets/RUS_Red Dead Redemption 2.csv"), shipped);
}

TEST(ShippedData, DefaultSettingsFileReadsAsDefaults) {
    glx::test::ProgramFolder folder;
    IniFile ini(settingsFilePath());
    // Without this check a missing file could go unnoticed, because absent keys read as the same
    // defaults that are expected below.
    ASSERT_TRUE(ini.load());
    TSysRecord rec;
    readSettingsAtStartup(ini, rec);
    EXPECT_EQ(rec.LangVoice, "RUS");
    EXPECT_EQ(rec.TipScanaOkna, 1);
    EXPECT_EQ(rec.MaxSpeedProcess, 100);
    EXPECT_EQ(rec.Theme_name, "Lavender Classico");
    EXPECT_EQ(rec.cbb_key, "1");
    EXPECT_EQ(rec.Token, "");
}
