// speak-text and voice through the library: the shipped "Red Dead Redemption
// 2" preset and dictionaries in a throw-away program folder.
#include "cli/cli_fixture.h"
#include "cli/commands.h"
#include "cli/headless_host.h"
#include "support/program_folder.h"

#include <QFile>
#include <QMap>

#include <gtest/gtest.h>

namespace glx::cli::test {
namespace {

// A host over a still screen and window list, so no display is needed. The order of the members
// matters: host is built from screen and windows, so they must be constructed before it and
// outlive it. A constructor cannot return a result, so tests check opened before they use the host
// and find the reason in error.
struct OfflineHost {
    capture::StillScreen screen;
    capture::StillWindowLister windows;
    HeadlessHost host;
    QString error;
    bool opened = false;

    explicit OfflineHost(const QString& game)
        : host(screen, windows, HostOptions{game, false, {}, 0.0, false, {}, {}}) {
        opened = host.open(&error);
    }
};

TEST(CliSpeakText, PunctuationBothDictionariesAndSentenceSplit) {
    // Declared ahead of the host in each test, so the folder is in place when the host opens and
    // is removed only after the host is gone.
    glx::test::ProgramFolder folder;
    OfflineHost offline(kRdr2);
    ASSERT_TRUE(offline.opened) << offline.error.toStdString();

    // "..." becomes "."; the game dictionary renames Сэди and Мика, the
    // common one spells out "кг"; a full stop followed by a blank cuts.
    QStringList sentences;
    QString error;
    ASSERT_TRUE(speakTextSentences(offline.host, QString(),
                                   QStringLiteral("Сэди везёт 5 кг... Мика ждёт у реки."), sentences, &error))
        << error.toStdString();
    EXPECT_EQ(sentences, (QStringList{QStringLiteral("Сэйди везёт 5 килограммов."),
                                      QStringLiteral("Майка ждёт у реки.")}));

    // The slots were only borrowed.
    EXPECT_EQ(offline.host.pipeline().playSlots().freeCount(), voice::kPlaySlotCount);
}

// The dictionary is gone before the host opens, yet opening succeeds: the lack shows only when a
// text is prepared. The message has to name the file, so that the user knows what to restore.
TEST(CliSpeakText, MissingGameDictionaryIsAnError) {
    glx::test::ProgramFolder folder;
    QFile::remove(folder.file(QStringLiteral("presets/SlovarGame_Red Dead Redemption 2.txt")));
    OfflineHost offline(kRdr2);
    ASSERT_TRUE(offline.opened) << offline.error.toStdString();
    QStringList sentences;
    QString error;
    EXPECT_FALSE(speakTextSentences(offline.host, QString(), QStringLiteral("Привет."), sentences, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("SlovarGame_Red Dead Redemption 2.txt")))
        << error.toStdString();
}

TEST(CliVoice, PresetRowBySpeakerElseTheCatchAllRow) {
    glx::test::ProgramFolder folder;
    OfflineHost offline(kRdr2);
    ASSERT_TRUE(offline.opened) << offline.error.toStdString();

    struct Case {
        QString speaker;
        QString voice;
        QString npcType;
        voice::SoundSettings settings;
    };
    // Rows of "RUS_Red Dead Redemption 2.csv"; names compare lower-cased, as
    // the recognised text arrives.
    const Case cases[] = {
        {QStringLiteral("Артур"),
         QStringLiteral("zahar"),
         QStringLiteral("Артур"),
         {"100", "1.00", "0", "0", "0", "0"}},
        {QStringLiteral("датч"),
         QStringLiteral("ermil"),
         QStringLiteral("Банда"),
         {"100", "1.00", "-1", "0", "0", "0"}},
        {QStringLiteral("Пирсон"),
         QStringLiteral("filipp"),
         QStringLiteral("Старики"),
         {"95", "0.95", "-2", "1", "0", "0"}},
        {QStringLiteral("Джек"),
         QStringLiteral("jane"),
         QStringLiteral("Дети"),
         {"100", "1.05", "2", "0", "0", "0"}},
        {QStringLiteral("незнакомец"),
         QStringLiteral("zahar"),
         QStringLiteral("-"),
         {"100", "1.00", "0", "0", "0", "0"}},
    };
    for (const Case& c : cases) {
        // Names the speaker in a failure message, since all the cases share the same three checks.
        SCOPED_TRACE(c.speaker.toStdString());
        const voice::VoiceChoice choice = voiceForSpeaker(offline.host, c.speaker);
        EXPECT_EQ(choice.voice, c.voice);
        // The type is what tells the catch-all row from a real one: the unknown speaker gets the
        // same voice and settings as "Артур", and only "-" shows that no row of his own was found.
        EXPECT_EQ(choice.npcType, c.npcType);
        EXPECT_EQ(choice.settings, c.settings);
    }
}

TEST(CliHost, UnlistedGameAndMissingGamesTableFailToOpen) {
    glx::test::ProgramFolder folder;
    {
        OfflineHost offline(QStringLiteral("Half-Life 3"));
        EXPECT_FALSE(offline.opened);
        EXPECT_TRUE(offline.error.contains(QStringLiteral("Half-Life 3"))) << offline.error.toStdString();
        EXPECT_TRUE(offline.error.contains(kRdr2)) << "the error lists the games that are there";
    }
    QFile::remove(folder.file(QStringLiteral("presets/Games.csv")));
    OfflineHost offline(kRdr2);
    EXPECT_FALSE(offline.opened);
    EXPECT_FALSE(offline.error.isEmpty());
}

// Without system.ini the host still opens and the settings hold their defaults. The selected row
// is checked as well, because the game comes from the games table and must be found without the
// settings file.
TEST(CliHost, MissingSettingsFileGivesDefaults) {
    glx::test::ProgramFolder folder;
    QFile::remove(folder.file(QStringLiteral("sys/system.ini")));
    OfflineHost offline(kRdr2);
    ASSERT_TRUE(offline.opened) << offline.error.toStdString();
    EXPECT_EQ(offline.host.settings().MaxSpeedProcess, 100);
    EXPECT_EQ(offline.host.settings().TipScanaOkna, 1);
    EXPECT_EQ(offline.host.gridGames().cell(offline.host.selectedRow(), QStringLiteral("GG_Game")), kRdr2);
}

} // namespace
} // namespace glx::cli::test

namespace glx::cli::test {
namespace {

TEST(CliProfiles, ListsTheGamesWithAProfileAndTheirSizes) {
    glx::test::ProgramFolder folder;
    // Runs the real program, unlike the tests above, which call the library; one minute replaces
    // the helper's default of five.
    const CliRun run = runCliBinary({"profiles"}, 60000);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.outLines();
    // Counted before the map is filled, because a game listed twice would overwrite its own entry
    // there and go unnoticed.
    ASSERT_EQ(lines.size(), 15) << run.out.toStdString();
    QMap<QString, QString> sizes;
    for (const QString& line : lines)
        sizes.insert(line.section(u'\t', 0, 0), line.section(u'\t', 1));
    // Each entry gives a range of widths and then of heights: 1920..1920x1080..1180 takes a client
    // of 1920x1100 but not one of 1921x1100.
    EXPECT_EQ(sizes.value("Elex"),
              QStringLiteral("1920..1920x1080..1180, 1920..1920x1200..1200, "
                             "2560..2560x1080..1080; other sizes from 1280x720 derived"));
    // Layouts by aspect class or detected scale fit any client.
    EXPECT_EQ(sizes.value("Divinity - Original Sin"), QStringLiteral("any"));
    EXPECT_EQ(sizes.value("Neverwinter Nights Enhanced Edition"), QStringLiteral("any"));
    EXPECT_TRUE(sizes.value(kRdr2).startsWith("1280x720, 1280x1024, ")) << sizes.value(kRdr2).toStdString();
    // The separators on both sides show that this is a whole entry in the middle of the list, not
    // part of a longer number.
    EXPECT_TRUE(sizes.value("Elden Ring").contains(", 3790..3890x2110..2210, "));
    EXPECT_TRUE(
        sizes.value("Max Payne 3").endsWith(", 3390..3490x1390..1490; other sizes from 1280x720 derived"));
    EXPECT_EQ(sizes.value("Gears 5"), QStringLiteral("any"));
    // Nine commas part ten entries.
    EXPECT_EQ(sizes.value("Hogwarts Legacy").count(u','), 9);
}

} // namespace
} // namespace glx::cli::test
