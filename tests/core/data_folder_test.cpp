/*
 * Checks how a player's data folder is filled from the shipped folder on the first start and
 * brought up to date on later ones without losing the player's edits. The fixture tests keep both
 * folders under one temporary directory, call seedDataFolder, then compare the bytes on disk and
 * the returned report. Their order matters: ship, seed, edit as the player, ship again, seed
 * again. The remaining tests cover the in-memory merge of games rows, the environment variables
 * that place the data and state folders, and the marker that tells whether an installation uses a
 * data folder.
 */
#include "core/data_folder.h"

#include "core/ini_file.h"
#include "core/paths.h"
#include "core/sys_record.h"
#include "core/text_file.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace glx::core;

namespace {

// The UTF-8 byte-order mark is three bytes long, which is why the table text is read back with
// mid(3).
const QByteArray kBom("\xEF\xBB\xBF");
const QByteArray kHeader("GG_Game^GG_idGame^GG_Text^GG_Status^GG_Exe^GG_List^GG_Note\r\n");

// A shipped folder and a player's data folder side by side.
class DataFolderTest : public ::testing::Test {
protected:
    // Without an argument this gives the folder itself. Google Test builds a new fixture for each
    // test, so no test sees files left by another.
    QString shipped(const QString& rel = {}) const { return m_dir.path() + "/shipped/" + rel; }
    QString data(const QString& rel = {}) const { return m_dir.path() + "/data/" + rel; }

    // Makes the parent folders first and truncates an existing file, so the same call serves to
    // create a file and to stand in for an edit. A failed ASSERT leaves only this helper; the
    // calling test goes on.
    static void put(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // The marker text keeps a missing file apart from an empty one, and a comparison with the
    // expected bytes then fails visibly.
    static QByteArray get(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
    }
    // Every file below `root` with its bytes.
    static QMap<QString, QByteArray> snapshot(const QString& root) {
        // Keys are paths relative to the root, so an entry of the shipped snapshot can be looked
        // up for the same file in the data folder. Hidden files are included, so a stray dot file
        // also breaks equality; empty folders leave no trace.
        QMap<QString, QByteArray> files;
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            files.insert(QDir(root).relativeFilePath(p), get(p));
        }
        return files;
    }

    // Version 1 of the shipped data: two games.
    void shipVersion1() {
        put(shipped("sys/system.ini"), "[System]\r\nSelect_Games=0\r\nLangVoice=RUS\r\n");
        put(shipped("sys/htm/FAQ.htm"), "<p>FAQ 1</p>");
        put(shipped("sys/sounds/RUS_On.mp3"), "ID3 on");
        put(shipped("presets/Games.csv"),
            kBom + kHeader + "Alpha^1^Первая^0^a.exe^On^\r\nBeta^2^Вторая^0^b.exe^On^\r\n");
        put(shipped("presets/RUS_Alpha.csv"), "Alpha preset 1");
        put(shipped("presets/SlovarGame_Alpha.txt"), "a^^b\r\n");
        put(shipped("presets/SlovarGame_Beta.txt"), "c^^d\r\n");
        put(shipped("lib/Beta/Цвет субтитров.txt"), "white");
        // Not the player's data: never copied.
        put(shipped("murmurix"), "\x7F"
                                 "ELF");
        put(shipped("tessdata/rus.traineddata"), "ocr");
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(DataFolderTest, FirstStartCopiesTheShippedDataAndLeavesTheShippedFolderAlone) {
    shipVersion1();
    const auto before = snapshot(shipped());
    const SeedReport report = seedDataFolder(shipped(), data());
    EXPECT_TRUE(report.error.isEmpty()) << report.error.toStdString();
    // Seeding may only read the shipped folder: a changed, added or removed file there would show
    // up in the snapshot.
    EXPECT_EQ(snapshot(shipped()), before);

    const QStringList expected = {"lib/Beta/Цвет субтитров.txt", "presets/Games.csv",
                                  "presets/RUS_Alpha.csv",       "presets/SlovarGame_Alpha.txt",
                                  "presets/SlovarGame_Beta.txt", "sys/htm/FAQ.htm",
                                  "sys/sounds/RUS_On.mp3",       "sys/system.ini"};
    // The order of copying is not part of the contract, so the list is sorted before the
    // comparison. The expected list is written in sorted order and has to stay so.
    QStringList copied = report.copied;
    copied.sort();
    EXPECT_EQ(copied, expected);
    for (const QString& rel : expected)
        EXPECT_EQ(get(data(rel)), before.value(rel)) << rel.toStdString();
    EXPECT_FALSE(QFileInfo::exists(data("murmurix")));
    EXPECT_FALSE(QFileInfo::exists(data("tessdata")));
    // No shipped file lies in temp, so seeding has to create this folder by itself.
    EXPECT_TRUE(QFileInfo(data("temp")).isDir());

    // A second start with nothing new writes nothing.
    const auto seeded = snapshot(data());
    const SeedReport again = seedDataFolder(shipped(), data());
    // The kept list must be empty too: a file that is the same on both sides does not count as
    // kept.
    EXPECT_TRUE(again.copied.isEmpty() && again.updated.isEmpty() && again.kept.isEmpty() &&
                again.gamesAdded.isEmpty());
    EXPECT_EQ(snapshot(data()), seeded);
}

// A newer version ships changed files and a third game over a folder the
// player has used: what the player changed stays, the rest follows.
TEST_F(DataFolderTest, NewerVersionAddsNewGamesAndKeepsWhatThePlayerEdited) {
    shipVersion1();
    seedDataFolder(shipped(), data());

    // The player's edits after the first start; the old settings file lacks
    // keys a newer version knows.
    const QByteArray playerSettings("[System]\r\nSelect_Games=1\r\nLangVoice=RUS\r\nToken=abc\r\n");
    // These settings have a Token that the shipped file lacks and no [Theme] section, which the
    // next shipped version brings. Replacing the file would lose the first, and merging it would
    // add the second.
    put(data("sys/system.ini"), playerSettings);
    put(data("presets/RUS_Alpha.csv"), "Alpha preset edited");
    // The player's table differs from version 1 in two places: the status of Alpha goes from 0 to
    // 1 and Beta is switched from On to Off.
    put(data("presets/Games.csv"),
        kBom + kHeader + "Alpha^1^Первая^1^a.exe^On^\r\nBeta^2^Вторая^0^b.exe^Off^\r\n");

    put(shipped("sys/system.ini"),
        "[System]\r\nSelect_Games=0\r\nSpeechServer=\r\n[Theme]\r\nTheme_name=Lavender Classico\r\n");
    put(shipped("sys/htm/FAQ.htm"), "<p>FAQ 2</p>");
    put(shipped("presets/RUS_Alpha.csv"), "Alpha preset 2");
    put(shipped("presets/SlovarGame_Beta.txt"), "c^^d\r\ne^^f\r\n");
    // Besides the new Gamma row, the shipped title of Alpha changes to "Первая (2)". That tests
    // whether a row the player already has is left alone as a whole.
    put(shipped("presets/Games.csv"), kBom + kHeader +
                                          "Alpha^1^Первая (2)^0^a.exe^On^\r\nBeta^2^Вторая^0^b.exe^On^\r\n"
                                          "Gamma^3^Третья^0^g.exe^On^\r\n");
    put(shipped("presets/RUS_Gamma.csv"), "Gamma preset");
    put(shipped("presets/SlovarGame_Gamma.txt"), "g^^h\r\n");

    const SeedReport report = seedDataFolder(shipped(), data());
    EXPECT_TRUE(report.error.isEmpty()) << report.error.toStdString();

    struct Case {
        const char* rel;
        QByteArray expected;
    };
    const Case cases[] = {
        {"sys/system.ini", playerSettings},                  // the player's settings, never replaced
        {"presets/RUS_Alpha.csv", "Alpha preset edited"},    // edited: kept
        {"sys/htm/FAQ.htm", "<p>FAQ 2</p>"},                 // unedited: follows the new version
        {"presets/SlovarGame_Beta.txt", "c^^d\r\ne^^f\r\n"}, // unedited: follows the new version
        {"presets/SlovarGame_Alpha.txt", "a^^b\r\n"},        // unchanged in both
        {"presets/RUS_Gamma.csv", "Gamma preset"},           // new game
        {"presets/SlovarGame_Gamma.txt", "g^^h\r\n"},        // new game
    };
    for (const Case& c : cases)
        EXPECT_EQ(get(data(c.rel)), c.expected) << c.rel;
    // Only the preset is reported. The settings and the games table were also changed on both
    // sides, but they follow rules of their own: the first is never replaced, the second is merged
    // by rows.
    EXPECT_EQ(report.kept, QStringList{"presets/RUS_Alpha.csv"});

    // The player's rows stay as they were (status, listing); the new game
    // takes the first free row.
    EXPECT_EQ(report.gamesAdded, QStringList{"Gamma"});
    const QStringList lines = splitLines(QString::fromUtf8(get(data("presets/Games.csv")).mid(3)));
    // The merged table is written at its full length, header and empty rows included. The check
    // has to stop the test on failure, because the lines are indexed next.
    ASSERT_EQ(lines.size(), kGamesTableRows);
    EXPECT_EQ(lines[1], QString::fromUtf8("Alpha^1^Первая^1^a.exe^On^"));
    EXPECT_EQ(lines[2], QString::fromUtf8("Beta^2^Вторая^0^b.exe^Off^"));
    EXPECT_EQ(lines[3], QString::fromUtf8("Gamma^3^Третья^0^g.exe^On^"));

    // The old settings file reads with the player's values and the defaults
    // for the keys it lacks.
    IniFile ini(data("sys/system.ini"));
    ASSERT_TRUE(ini.load());
    TSysRecord rec;
    readStartupSettings(ini, rec);
    EXPECT_EQ(rec.Select_Games, 1);
    EXPECT_EQ(rec.Token, "abc");
    // The data folder's settings were just shown to be unreplaced and have no [Theme] section, so
    // this value comes from the defaults of readStartupSettings, not from the shipped file that
    // holds the same name.
    EXPECT_EQ(rec.Theme_name, "Lavender Classico");
    EXPECT_EQ(rec.MaxSpeedProcess, 100);
}

// The games table is merged only when the shipped one changed: a game the
// player removed does not come back on the next start.
TEST_F(DataFolderTest, GameThePlayerRemovedStaysRemoved) {
    shipVersion1();
    seedDataFolder(shipped(), data());
    // Beta is missing here but still present in the shipped table. Comparing the two tables alone
    // would bring it back.
    const QByteArray onlyAlpha = kBom + kHeader + "Alpha^1^Первая^0^a.exe^On^\r\n";
    put(data("presets/Games.csv"), onlyAlpha);
    const SeedReport report = seedDataFolder(shipped(), data());
    EXPECT_TRUE(report.gamesAdded.isEmpty());
    EXPECT_EQ(get(data("presets/Games.csv")), onlyAlpha);
}

TEST(AddNewGames, FillsFreeRowsInOrderAndStopsWhenTheTableIsFull) {
    // The "h" line stands for the header, which puts Alpha, Beta and Gamma in rows 1 to 3.
    const GamesTable shipped = parseGamesTable(QString::fromUtf8("h\r\nAlpha^1\r\nBeta^2\r\nGamma^3\r\n"));
    struct Case {
        const char* name;
        QString player;
        QStringList added;
    };
    // Fills each row after the header, for example "G5^5" in row 5, and leaves no room for a new
    // game.
    QString full = QStringLiteral("h\r\n");
    for (int r = 1; r < kGamesTableRows; ++r)
        full += QStringLiteral("G%1^%1\r\n").arg(r);
    // In the first case the player has Beta in row 1 and Delta in row 3. Beta is not added again,
    // Alpha goes to the empty row 2 and Gamma to row 4. In the second, row 1 has only an eighth
    // field, "x", and must be passed over, so the games start in row 2.
    const Case cases[] = {
        {"empty rows between games are reused", "h\r\nBeta^2\r\n\r\nDelta^4\r\n", {"Alpha", "Gamma"}},
        {"a row with only extra fields is not free", "h\r\n^^^^^^^x\r\n", {"Alpha", "Beta", "Gamma"}},
        {"no free row", full, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GamesTable player = parseGamesTable(c.player);
        // addNewGames changes the table in place, so a copy is needed to tell afterwards which
        // rows it touched.
        const GamesTable before = player;
        EXPECT_EQ(addNewGames(player, shipped), c.added);
        int changed = 0;
        for (int r = 0; r < kGamesTableRows; ++r)
            if (player.rows[r] != before.rows[r]) {
                ++changed;
                // The joined fields are empty only if every field is, so overwriting the row that
                // holds just "x" fails here.
                EXPECT_TRUE(before.rows[r].join(QString()).isEmpty()) << "row " << r << " was not free";
            }
        // One changed row per added game: nothing is written twice and no other row is altered.
        EXPECT_EQ(changed, c.added.size());
    }
}

TEST(XdgFolders, FollowTheBaseDirectoryVariables) {
    // A variable that is unset gives a null array, one set to nothing an empty one. The restore
    // step at the end depends on that difference.
    const QByteArray oldData = qgetenv("XDG_DATA_HOME"), oldState = qgetenv("XDG_STATE_HOME");
    const QString home = QDir::homePath();
    struct Case {
        const char* value; // nullptr: unset
        QString data;
        QString state;
    };
    // A trailing slash is not doubled, and a relative or empty value is treated as if the variable
    // were unset. Both variables get the same value, so absolute paths give equal folders, while
    // the fallbacks differ: share for data, state for state.
    const Case cases[] = {
        {"/srv/x", "/srv/x/glossivox", "/srv/x/glossivox"},
        {"/srv/x/", "/srv/x/glossivox", "/srv/x/glossivox"},
        {"relative/x", home + "/.local/share/glossivox", home + "/.local/state/glossivox"},
        {"", home + "/.local/share/glossivox", home + "/.local/state/glossivox"},
        {nullptr, home + "/.local/share/glossivox", home + "/.local/state/glossivox"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value) {
            qputenv("XDG_DATA_HOME", c.value);
            qputenv("XDG_STATE_HOME", c.value);
        } else {
            qunsetenv("XDG_DATA_HOME");
            qunsetenv("XDG_STATE_HOME");
        }
        EXPECT_EQ(dataFolder(), c.data);
        EXPECT_EQ(stateFolder(), c.state);
    }
    // The environment belongs to the whole process, so tests that run later would see the last
    // case's values. The checks above use EXPECT, which does not return, so a failed case still
    // reaches this loop.
    for (const auto& [name, old] :
         {std::pair{"XDG_DATA_HOME", oldData}, std::pair{"XDG_STATE_HOME", oldState}}) {
        if (old.isNull())
            qunsetenv(name);
        else
            qputenv(name, old);
    }
}

TEST(InstallFolder, PackagedMarkerMovesTheDataOut) {
    QTemporaryDir dir;
    EXPECT_FALSE(usesDataFolder(dir.path()));
    // The marker is created empty; its presence alone decides.
    QFile marker(dir.path() + "/" + kPackagedMarker);
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    EXPECT_TRUE(usesDataFolder(dir.path()));
    // A folder that does not exist gives true as well, although it holds no marker.
    EXPECT_TRUE(usesDataFolder(dir.path() + "/absent"));
}
