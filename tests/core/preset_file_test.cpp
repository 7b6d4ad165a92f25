/*
 * Exercises the path between a GridModel and a caret-separated preset file in both directions.
 * Loading fills grid rows from the lines of the file, and saving joins the cells again after
 * cleaning out characters that would break the format. The last two tests fork a child process to
 * make a save fail or die part-way, then check from the parent that a complete file is still
 * there. They depend on POSIX signals and process limits, and on parent and child sharing one
 * temporary folder.
 */
#include "core/preset_file.h"

#include "core/game_files.h"

#include "support/program_folder.h"

#include <QDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace glx::core;

TEST(PresetFile, LoadCountsEmptyLinesAndPlacesFields) {
    glx::test::ProgramFolder folder(false);
    // Builds "9^f1^f2" and so on up to f29, which is 30 fields, twice what the widest grid here
    // can hold.
    QByteArray wide = "9";
    for (int i = 1; i < 30; ++i)
        wide += "^f" + QByteArray::number(i);
    // The byte-order mark stands in a literal of its own because a hex escape takes as many hex
    // digits as follow: written together, the "1" of the first field would become part of \xBF.
    folder.write("presets/RUS_Game.csv",
                 "\xEF\xBB\xBF"
                 "1^Воин^11^Муж. 50лет - Ermil^100^0^10^гром,буря^100^1.00^0^0^0^0\r\n"
                 "\r\n"
                 "2^^12^Жен. 15лет - Jane\r\n"
                 "\r\n"
                 "3^-^12^Муж. 35лет - Zahar^100^0^10^-^100^1.00^0^0^0^0\r\n" +
                     wide + "\r\n");
    // With true the grid has 15 columns, one more than the 14 fields of a full preset line; with
    // false it has 14.
    GridModel grid(gridSetVoiceColumns(true));
    const PresetLoadResult res = loadPreset(grid, presetFilePath("RUS", "Game"));
    ASSERT_TRUE(res.ok);
    // Six lines give four rows, as the two empty lines add none but still count in the numbering.
    ASSERT_EQ(grid.rows(), 4);
    EXPECT_EQ(res.rows, 4);

    // The caret is the sole field separator, so a list with commas stays in one cell.
    EXPECT_EQ(grid.cell(0, "GSV_SpisokNPC"), QString::fromUtf8("гром,буря"));
    // Empty second field: column 1 stays empty, column 2 from the third field.
    EXPECT_EQ(grid.cell(1, 0), "3");
    EXPECT_EQ(grid.cell(1, "GSV_Type"), "");
    EXPECT_EQ(grid.cell(1, "GSV_NPCs"), "12");
    // This line stops after its fourth field, and the cells past the end of a short line are left
    // empty.
    EXPECT_EQ(grid.cell(1, "GSV_Vol"), "");
    // The fifth line keeps its line number, not the row count.
    EXPECT_EQ(grid.rowCells(2), QStringList({"5", "-", "12", QString::fromUtf8("Муж. 35лет - Zahar"), "100",
                                             "0", "10", "-", "100", "1.00", "0", "0", "0", "0", ""}));
    // 30 fields: the grid takes what fits (15 columns), the rest is ignored.
    EXPECT_EQ(grid.cell(3, 0), "6");
    EXPECT_EQ(grid.cell(3, 14), "f14");
}

TEST(PresetFile, SaveRoundTripsAndReportsSaved) {
    glx::test::ProgramFolder folder(false);
    GridModel grid(gridSetVoiceColumns(false));
    grid.addRow();
    const QStringList cells = {
        "1", "-", "12", QString::fromUtf8("Жен. 35лет - Alena"), "100", "0", "10", "-", "90", "1.10", "-2",
        "3", "0", "-1"};
    for (int c = 0; c < cells.size(); ++c)
        grid.setCell(0, c, cells[c]);
    grid.addRow();
    grid.setCell(1, 0, "2");
    // The caret, CR and LF are each replaced by one space, which gives "a b  c" with two spaces
    // before the c. The change is permanent: loading the file returns the cleaned text, not the
    // original.
    grid.setCell(1, 1, "a^b\r\nc"); // would split into other cells
    QString message;
    const QString path = presetFilePath("RUS", "Game");
    ASSERT_TRUE(savePreset(grid, path, nullptr, &message));
    EXPECT_EQ(message, QString::fromUtf8("Файл сохранён!"));
    // The second row has two filled cells, and its twelve empty ones are still written as carets,
    // so each saved line has 14 fields.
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
    // The grid starts with a row so that the first failed load has something to clear; a preset
    // that is absent must not leave the previous one on show.
    grid.addRow();
    // A name that climbs out of the folder and an empty path are both reported as missing, just
    // like a plain name with no file.
    for (const QString& path : {presetFilePath("RUS", "Nope"), presetFilePath("RUS", "../../x"), QString()}) {
        const PresetLoadResult res = loadPreset(grid, path);
        EXPECT_FALSE(res.ok);
        EXPECT_TRUE(res.missing);
        EXPECT_EQ(grid.rows(), 0);
    }
    QString error;
    // Saving is stricter than loading: a name with a slash is an error with a message.
    EXPECT_FALSE(savePreset(grid, presetFilePath("RUS", "a/b"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(PresetFile, FilesWithoutMarkAreUtf8WhenValidElseWindows1251) {
    glx::test::ProgramFolder folder(false);
    // The line starts with 1 and has all 14 fields, so the renumbering on load and the padding on
    // save change nothing and the saved bytes can be compared exactly.
    const QString line =
        QString::fromUtf8("1^Стража^11^Муж. 50лет - Ermil^100^0^10^стражник,капитан^100^1.00^0^0^0^0");
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // D1 opens a two-byte UTF-8 sequence, but F2 cannot continue it, so the text fails as UTF-8
    // and is read as Windows-1251.
    QByteArray cp1251 = "1^\xD1\xF2\xF0\xE0\xE6\xE0^11^"; // "Стража" in Windows-1251
    const Case cases[] = {
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + line.toUtf8() + "\r\n"},
        {"UTF-8 without a mark (a Linux editor), LF only", line.toUtf8() + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folder.write("presets/RUS_Game.csv", c.bytes);
        GridModel grid(gridSetVoiceColumns(false));
        ASSERT_TRUE(loadPreset(grid, presetFilePath("RUS", "Game")).ok);
        ASSERT_EQ(grid.rows(), 1);
        EXPECT_EQ(grid.cell(0, "GSV_Type"), QString::fromUtf8("Стража"));
        EXPECT_EQ(grid.cell(0, "GSV_Voice"), QString::fromUtf8("Муж. 50лет - Ermil"));
        EXPECT_EQ(grid.cell(0, "GSV_SpisokNPC"), QString::fromUtf8("стражник,капитан"));
        // Saving writes it back as the program writes: with the mark, CR LF.
        ASSERT_TRUE(savePreset(grid, presetFilePath("RUS", "Game")));
        EXPECT_EQ(folder.read("presets/RUS_Game.csv"), "\xEF\xBB\xBF" + line.toUtf8() + "\r\n");
    }
    folder.write("presets/RUS_Game.csv", cp1251 + "\r\n");
    GridModel grid(gridSetVoiceColumns(false));
    ASSERT_TRUE(loadPreset(grid, presetFilePath("RUS", "Game")).ok);
    EXPECT_EQ(grid.cell(0, "GSV_Type"), QString::fromUtf8("Стража")) << "an older ANSI file still reads";
}

TEST(PresetFile, MainWindowCopyWritesOnlyTheFileColumns) {
    glx::test::ProgramFolder folder(false);
    GridModel grid(gridSetVoiceColumns(true));
    const int r = grid.addRow();
    const QStringList cells = {"1",   "-",    "12",       QString::fromUtf8("Выберите голос.."),
                               "100", "0",    "10",       "-",
                               "100", "1.00", "0",        "0",
                               "0",   "0",    "api-voice"};
    // Fills all 15 columns; the last, "api-voice", must be missing from the line below, which ends
    // at the 14th field.
    for (int c = 0; c < cells.size(); ++c)
        grid.setCell(r, c, cells[c]);
    EXPECT_EQ(presetLines(grid),
              QStringList{QString::fromUtf8("1^-^12^Выберите голос..^100^0^10^-^100^1.00^0^0^0^0")});
}

namespace {

// Adds `rows` rows whose every cell carries `tag`: big enough that
// writing it takes many write calls.
void fillBig(GridModel& grid, int rows, const QString& tag) {
    // Rows are appended to what the grid already holds. Tags of equal length give files of equal
    // size, so a comparison has to look at content, not length.
    for (int i = 0; i < rows; ++i) {
        const int r = grid.addRow();
        for (int c = 0; c < grid.columnCount(); ++c)
            grid.setCell(r, c, tag + QString::number(i));
    }
}

} // namespace

// The old file survives a save that fails half-way: the child may write only
// a few kilobytes (RLIMIT_FSIZE), so the write of a large preset fails.
TEST(PresetFile, FailedWriteLeavesTheOldFileAndSaysSo) {
    glx::test::ProgramFolder folder(false);
    const QString path = presetFilePath("RUS", "Game");
    GridModel old(gridSetVoiceColumns(false));
    fillBig(old, 3, "old");
    ASSERT_TRUE(savePreset(old, path));
    const QByteArray before = folder.read("presets/RUS_Game.csv");

    // The file size limit applies to a whole process, and with the hard limit lowered too an
    // unprivileged process cannot raise it again, so the limit is set in a child and the parent
    // stays unaffected.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN); // a too-large write fails with EFBIG instead
        const rlimit small{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &small);
        QString error;
        GridModel big(gridSetVoiceColumns(false));
        // About 210,000 bytes are to be written against a limit of 4096.
        fillBig(big, 2000, "new");
        const bool ok = savePreset(big, path, &error);
        // A failed expectation in the child would not reach the parent's test results, so the
        // outcome travels as an exit code: 0 for a failed save with a message, 1 for a save that
        // succeeded, 2 for a failure without a message. _exit skips the exit handlers copied from
        // the parent.
        _exit(ok ? 1 : (error.isEmpty() ? 2 : 0));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code to read, so this must hold before WEXITSTATUS is
    // used.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed save must report an error";
    EXPECT_EQ(folder.read("presets/RUS_Game.csv"), before);
}

// A program killed while saving leaves either the old or the new file,
// never a mix or a torn one.
TEST(PresetFile, KilledMidSaveLeavesOldOrNewFileWhole) {
    glx::test::ProgramFolder folder(false);
    const QString path = presetFilePath("RUS", "Game");
    GridModel a(gridSetVoiceColumns(false));
    GridModel b(gridSetVoiceColumns(false));
    fillBig(a, 4000, "a");
    fillBig(b, 4000, "b");
    // Each version is saved once to record its exact bytes. This also leaves a whole file on disk,
    // so a child killed before its first save completes still passes.
    ASSERT_TRUE(savePreset(a, path));
    const QByteArray bytesA = folder.read("presets/RUS_Game.csv");
    ASSERT_TRUE(savePreset(b, path));
    const QByteArray bytesB = folder.read("presets/RUS_Game.csv");
    ASSERT_GT(bytesA.size(), 200000);

    int saw[2] = {0, 0};
    for (int round = 0; round < 12; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The loop has no way out except the parent's SIGKILL, which cannot be caught and so
            // gives the save no chance to tidy up. Even passes write a, odd ones b.
            for (int i = 0;; ++i)
                savePreset(i % 2 ? b : a, path);
        }
        // The delay grows from 15 ms in the first round to 136 ms in the twelfth, so the kills
        // land at different points of a save.
        std::this_thread::sleep_for(std::chrono::milliseconds(15 + 11 * round));
        kill(child, SIGKILL);
        int status = 0;
        // Once waitpid returns the child is gone, so nothing can change the file while it is read.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        const QByteArray now = folder.read("presets/RUS_Game.csv");
        ASSERT_TRUE(now == bytesA || now == bytesB)
            << "round " << round << ": torn file of " << now.size() << " bytes";
        ++saw[now == bytesA ? 0 : 1];
        GridModel back(gridSetVoiceColumns(false));
        ASSERT_TRUE(loadPreset(back, path).ok);
        EXPECT_EQ(back.rows(), 4000);
    }
    // Timing decides which version remains, so the split between the two is not checked.
    EXPECT_EQ(saw[0] + saw[1], 12);
    // The unfinished copies leave nothing behind in the presets folder.
    EXPECT_EQ(QDir(folder.file("presets")).entryList(QDir::Files | QDir::Hidden),
              QStringList{"RUS_Game.csv"});
}
