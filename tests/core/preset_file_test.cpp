#include "core/preset_file.h"

#include "core/game_files.h"

#include "support/program_folder.h"

#include <gtest/gtest.h>

using namespace glx::core;

TEST(PresetFile, LoadCountsEmptyLinesAndPlacesFields) {
    glx::test::ProgramFolder folder(false);
    QByteArray wide = "9";
    for (int i = 1; i < 30; ++i) wide += "^f" + QByteArray::number(i);
    folder.write("presets/RUS_Game.csv", "\xEF\xBB\xBF"
                                         "1^Воин^11^Муж. 50лет - Ermil^100^0^10^гром,буря^100^1.00^0^0^0^0\r\n"
                                         "\r\n"
                                         "2^^12^Жен. 15лет - Jane\r\n"
                                         "\r\n"
                                         "3^-^12^Муж. 35лет - Zahar^100^0^10^-^100^1.00^0^0^0^0\r\n" +
                                             wide + "\r\n");
    GridModel grid(gridSetVoiceColumns(true));
    const PresetLoadResult res = loadPreset(grid, presetFilePath("RUS", "Game"));
    ASSERT_TRUE(res.ok);
    ASSERT_EQ(grid.rows(), 4);
    EXPECT_EQ(res.rows, 4);

    EXPECT_EQ(grid.cell(0, "GSV_SpisokNPC"), QString::fromUtf8("гром,буря"));
    // Empty second field: column 1 stays empty, column 2 from the third field.
    EXPECT_EQ(grid.cell(1, 0), "3");
    EXPECT_EQ(grid.cell(1, "GSV_Type"), "");
    EXPECT_EQ(grid.cell(1, "GSV_NPCs"), "12");
    EXPECT_EQ(grid.cell(1, "GSV_Vol"), "");
    // The fifth line keeps its line number, not the row count.
    EXPECT_EQ(grid.rowCells(2), QStringList({"5", "-", "12", QString::fromUtf8("Муж. 35лет - Zahar"), "100", "0",
                                             "10", "-", "100", "1.00", "0", "0", "0", "0", ""}));
    // 30 fields: the grid takes what fits (15 columns), the rest is ignored.
    EXPECT_EQ(grid.cell(3, 0), "6");
    EXPECT_EQ(grid.cell(3, 14), "f14");
}

TEST(PresetFile, SaveRoundTripsAndReportsSaved) {
    glx::test::ProgramFolder folder(false);
    GridModel grid(gridSetVoiceColumns(false));
    grid.addRow();
    const QStringList cells = {"1", "-", "12", QString::fromUtf8("Жен. 35лет - Alena"), "100", "0", "10", "-",
                               "90", "1.10", "-2", "3", "0", "-1"};
    for (int c = 0; c < cells.size(); ++c) grid.setCell(0, c, cells[c]);
    grid.addRow();
    grid.setCell(1, 0, "2");
    grid.setCell(1, 1, "a^b\r\nc"); // would split into other cells
    QString message;
    const QString path = presetFilePath("RUS", "Game");
    ASSERT_TRUE(savePreset(grid, path, nullptr, &message));
    EXPECT_EQ(message, QString::fromUtf8("Файл сохранён!"));
    EXPECT_EQ(folder.read("presets/RUS_Game.csv"),
              QByteArray("\xEF\xBB\xBF") + cells.join('^').toUtf8() + "\r\n2^a b  c^^^^^^^^^^^^\r\n");

    GridModel back(gridSetVoiceColumns(false));
    ASSERT_TRUE(loadPreset(back, path).ok);
    ASSERT_EQ(back.rows(), 2);
    EXPECT_EQ(back.rowCells(0), cells);
    EXPECT_EQ(back.cell(1, 1), "a b  c");
}

TEST(PresetFile, MissingOrUnnamedPresetIsAbsent) {
    glx::test::ProgramFolder folder(false);
    GridModel grid(gridSetVoiceColumns(false));
    grid.addRow();
    for (const QString& path : {presetFilePath("RUS", "Nope"), presetFilePath("RUS", "../../x"), QString()}) {
        const PresetLoadResult res = loadPreset(grid, path);
        EXPECT_FALSE(res.ok);
        EXPECT_TRUE(res.missing);
        EXPECT_EQ(grid.rows(), 0);
    }
    QString error;
    EXPECT_FALSE(savePreset(grid, presetFilePath("RUS", "a/b"), &error));
    EXPECT_FALSE(error.isEmpty());
}
