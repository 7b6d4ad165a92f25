// Player-made profiles: the file format read back into the same profile,
// malformed and hand-edited files, the games list and the colour filter.
#include "core/grid_model.h"
#include "core/game_files.h"
#include "recognition/player_colour_filter.h"
#include "scan/cycle_runner.h"
#include "scan/player_games.h"
#include "scan/player_profile.h"
#include "support/program_folder.h"

#include <QDir>

#include <gtest/gtest.h>

namespace glx::scan {
namespace {

// The common starting point of the tests below: only the title, caption, area and text colour are
// set, so every other field keeps the default of PlayerProfileData until a test changes it.
PlayerProfileData sample() {
    PlayerProfileData d;
    d.title = QStringLiteral("Сказки Севера");
    d.windowTitle = QStringLiteral("Northern Tales");
    // Shares such as 880 / 1080 = 0.814814... do not end after six decimals, so the round trip
    // really meets rounding. That shifts an edge by at most 0.0000005 of the client, under 0.004
    // pixel at 7680 wide.
    d.area = areaFromPixels(300, 880, 1320, 140, 1920, 1080);
    d.textColour = {235, 70, 200};
    return d;
}

TEST(PlayerProfileFormat, SavedFileReadsBackIntoTheSameProfile) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. Each edit is
        // applied to a fresh sample, so no case inherits the changes of another.
        void (*edit)(PlayerProfileData&);
    };
    const Case cases[] = {
        {"defaults", [](PlayerProfileData&) {}},
        {"speaker colour, three frames, name above",
         [](PlayerProfileData& d) {
             d.speakerColour = recognition::PickedColour{255, 210, 0};
             d.frames = 3;
             d.parse = PlayerParse::Above;
         }},
        {"no names, English, process, zero tolerance",
         [](PlayerProfileData& d) {
             d.parse = PlayerParse::None;
             d.language = PlayerLanguage::Eng;
             d.processName = QStringLiteral("NorthernTales.exe");
             // Zero is a legal tolerance and has to survive as zero, not turn into the default; -1
             // is refused in the malformed cases below.
             d.tolerance = 0;
         }},
        {"both languages, widest tolerance, area on the edges",
         [](PlayerProfileData& d) {
             d.language = PlayerLanguage::RusEng;
             d.tolerance = kMaxTolerance;
             // The area covers the whole client, so x + width and y + height come to exactly 1,
             // the limit that must still be accepted.
             d.area = areaFromPixels(0, 0, 7680, 4320, 7680, 4320);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerProfileData d = sample();
        c.edit(d);
        PlayerProfileError error;
        const auto back = parsePlayerProfile(formatPlayerProfile(d), &error);
        // ASSERT, because the lines below dereference the result; a failure here ends the whole
        // test, not just this case.
        ASSERT_TRUE(back.has_value()) << error.field.toStdString() << ": " << error.message.toStdString();
        EXPECT_EQ(back->title, d.title);
        EXPECT_EQ(back->windowTitle, d.windowTitle);
        EXPECT_EQ(back->processName, d.processName);
        EXPECT_EQ(back->textColour, d.textColour);
        EXPECT_EQ(back->speakerColour, d.speakerColour);
        EXPECT_EQ(back->tolerance, d.tolerance);
        EXPECT_EQ(back->frames, d.frames);
        EXPECT_EQ(back->parse, d.parse);
        EXPECT_EQ(back->language, d.language);
        // Six decimals restore every pixel of the pointing, also on an 8K client.
        for (const auto& [W, H] : {std::pair{1920, 1080}, std::pair{7680, 4320}, std::pair{1280, 720}})
            EXPECT_EQ(areaInClient(back->area, W, H), areaInClient(d.area, W, H)) << W << "x" << H;
    }
}

TEST(PlayerProfileFormat, HandEditedFileWithBomCrLfCommentsAndBlanksIsRead) {
    // The byte order mark stands directly before the comment sign, so it has to be dropped before
    // the first line is recognised as a comment. Blanks occur before a key, around the equals
    // sign, around the commas and at a line's end.
    const QString text = QStringLiteral("\uFEFF# my game\r\n\r\nformat = 1\r\n  title= Сказки Севера \r\n"
                                        "area=0.15, 0.8 ,0.7,0.15\r\ntext-colour = 235,70,200\r\n");
    PlayerProfileError error;
    const auto d = parsePlayerProfile(text, &error);
    ASSERT_TRUE(d.has_value()) << error.field.toStdString() << ": " << error.message.toStdString();
    EXPECT_EQ(d->title, QStringLiteral("Сказки Севера"));
    EXPECT_EQ(d->windowTitle, d->title); // the caption defaults to the title
    EXPECT_EQ(d->tolerance, kDefaultTolerance);
    EXPECT_EQ(d->frames, 1);
    EXPECT_EQ(d->parse, PlayerParse::Colon);
    EXPECT_EQ(d->language, PlayerLanguage::Rus);
    // 0.15 * 1920 = 288, 0.8 * 1080 = 864, 0.7 * 1920 = 1344 and 0.15 * 1080 = 162.
    EXPECT_EQ(areaInClient(d->area, 1920, 1080), (SubtitleRect{288, 864, 1344, 162}));
}

TEST(PlayerProfileFormat, MalformedFieldsAreNamed) {
    const QString good = formatPlayerProfile(sample());
    // Swaps the value of one field in a well-formed file. It relies on the writer putting the
    // equals sign right after the key, and the sign keeps a short key from matching a longer one.
    // A key that is not found leaves the text valid, and the case then fails at EXPECT_FALSE.
    const auto replace = [&good](const char* key, const QString& value) {
        QStringList lines = good.split(u'\n');
        for (QString& line : lines)
            if (line.startsWith(QLatin1String(key) + u'=')) line = QLatin1String(key) + u'=' + value;
        return lines.join(u'\n');
    };
    // Takes the whole line out, which tests a missing field as opposed to an empty value.
    const auto drop = [&good](const char* key) {
        QStringList lines = good.split(u'\n');
        lines.removeIf([key](const QString& l) { return l.startsWith(QLatin1String(key) + u'='); });
        return lines.join(u'\n');
    };
    struct Case {
        QString text;
        const char* field;
    };
    // Each case breaks one thing, and the second member is the field the error must name. In the
    // area that reaches too far, 0.5 + 0.6 = 1.1 of the width. The second title is refused because
    // the file already has one. A line without an equals sign has no field to name, so its number
    // is reported: the appended line is the eleventh.
    const Case cases[] = {
        {drop("area"), "area"},
        {replace("area", "0.1,0.8,0.8"), "area"},
        {replace("area", "0,1;0,8;0,8;0,1"), "area"},
        {replace("area", "0.5,0.8,0.6,0.1"), "area"}, // reaches past the right edge
        {replace("area", "0.1,0.8,0,0.1"), "area"},   // no width
        {replace("area", "nan,0.8,0.5,0.1"), "area"},
        {replace("text-colour", "255,0"), "text-colour"},
        {replace("text-colour", "256,0,0"), "text-colour"},
        {good + "speaker-colour=red\n", "speaker-colour"},
        {good + "tolerance=-1\n", "tolerance"},
        {good + "tolerance=500\n", "tolerance"},
        {good + "frames=2\n", "frames"},
        {good + "parse=dash\n", "parse"},
        {good + "language=deu\n", "language"},
        {replace("format", "2"), "format"},
        {drop("format"), "format"},
        {good + "colour=1,2,3\n", "colour"}, // a misspelt field is not silently ignored
        {good + "title=Другая игра\n", "title"},
        {replace("title", "../../sys/system"), "title"},
        {replace("title", "Red Dead Redemption 2"), "title"}, // a built-in game
        {replace("title", "A^B"), "title"},
        {replace("window-title", ""), "window-title"},
        {good + "just some words\n", "строка 11"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that a field name left by an earlier case cannot satisfy
        // this one.
        PlayerProfileError error;
        EXPECT_FALSE(parsePlayerProfile(c.text, &error).has_value()) << c.text.toStdString();
        // The expected names are read as UTF-8 because one of them is Cyrillic.
        EXPECT_EQ(error.field, QString::fromUtf8(c.field)) << c.text.toStdString();
        EXPECT_FALSE(error.message.isEmpty());
    }
}

TEST(PlayerProfileFormat, BuiltProfileTakesTheAreaAsSharesOfEveryClient) {
    PlayerProfileData d = sample();
    d.frames = 3;
    d.parse = PlayerParse::None;
    const Profile p = buildPlayerProfile(d);
    EXPECT_EQ(p.frames, 3);
    // Choosing no names has two effects on the built profile: the text is taken whole, and nobody
    // is named as its speaker.
    EXPECT_EQ(p.parseMode, ParseMode::Whole);
    EXPECT_EQ(p.speaker, SpeakerRule::Nobody);
    // The same size is passed for both pairs of dimensions, so the rectangle depends on W and H
    // alone.
    const auto at = [&p](int W, int H) { return chooseLayout(p, W, H, W, H)->rect; };
    EXPECT_EQ(at(1920, 1080), (SubtitleRect{300, 880, 1320, 140}));
    // The pixels pointed out at 1920x1080 shrink by 2/3 and are rounded to the nearest: 880
    // becomes 586.67, so 587, and 140 becomes 93.33, so 93.
    EXPECT_EQ(at(1280, 720), (SubtitleRect{200, 587, 880, 93}));
    EXPECT_EQ(at(3840, 2160), (SubtitleRect{600, 1760, 2640, 280}));
    EXPECT_EQ(playerIdentity(d).ocrLanguage, QStringLiteral("RUS"));
    // The sample sets no process name, and the identity then carries the constant that stands for
    // any process instead of an empty list.
    EXPECT_EQ(playerIdentity(d).processNames, QStringList{kAnyProcessName});
}

TEST(PlayerColourFilter, KeepsPixelsNearAPickedColourInEveryFrame) {
    // One row: the text colour, within tolerance, just outside it, the
    // speaker colour, and a pixel that is text only in the first frame.
    const auto row = [](std::initializer_list<cv::Vec3b> px) {
        cv::Mat m(1, static_cast<int>(px.size()), CV_8UC3);
        int i = 0;
        for (const cv::Vec3b& p : px)
            m.at<cv::Vec3b>(0, i++) = p;
        return m;
    };
    const cv::Vec3b text(200, 70, 235); // B, G, R
    // Differs from the text colour by 30 in each channel. The straight-line distance would be
    // about 52, so its being kept shows that the tolerance of 40 applies to each channel
    // separately.
    const cv::Vec3b near(230, 40, 205);
    // Only blue differs, 241 - 200 = 41, one more than the tolerance.
    const cv::Vec3b outside(241, 70, 235);
    const cv::Vec3b speaker(0, 210, 255);
    const cv::Vec3b scene(30, 120, 40);
    const cv::Mat still = row({text, near, outside, speaker, text});
    const cv::Mat moved = row({text, near, outside, speaker, scene});
    // Picked colours are in R, G, B order, the reverse of the pixels above: the first is the text,
    // the second the speaker.
    const recognition::PickedColour colours[] = {{235, 70, 200}, {255, 210, 0}};

    cv::Mat one = still.clone();
    // Source and result are the same image here, hence the clone: the untouched row is needed
    // again for the later calls.
    recognition::playerColourFilter(std::span(&one, 1), one, colours, 40); // in place
    // Kept pixels come out black and all others white, so 0 means a match.
    const std::vector<int> expectOne = {0, 0, 255, 0, 0};
    cv::Mat three;
    const cv::Mat frames[] = {still, still, moved};
    recognition::playerColourFilter(frames, three, colours, 40);
    // The last pixel matches in two frames out of three and still turns white, as a single
    // mismatch is enough.
    const std::vector<int> expectThree = {0, 0, 255, 0, 255};
    cv::Mat textOnly;
    // With the span cut to the first colour, the speaker's pixel is no longer kept and turns
    // white.
    recognition::playerColourFilter(std::span(&still, 1), textOnly, std::span(colours, 1), 40);
    const std::vector<int> expectTextOnly = {0, 0, 255, 255, 0};
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(one.at<cv::Vec3b>(0, x), cv::Vec3b::all(static_cast<uchar>(expectOne[x]))) << x;
        EXPECT_EQ(three.at<cv::Vec3b>(0, x), cv::Vec3b::all(static_cast<uchar>(expectThree[x]))) << x;
        EXPECT_EQ(textOnly.at<cv::Vec3b>(0, x), cv::Vec3b::all(static_cast<uchar>(expectTextOnly[x]))) << x;
    }
}

TEST(PlayerGames, ListedAfterTheTableAndABrokenFileIsOneLogLine) {
    glx::test::ProgramFolder folder;
    QDir().mkpath(playerProfilesFolder());
    PlayerProfileData good = sample();
    ASSERT_TRUE(writePlayerProfile(playerProfilePath(good.title), good));
    // The title and colour are well formed and the area has two numbers instead of four, so the
    // area is what the log line must name.
    folder.write("profiles/Сломанная.profile", "format=1\ntitle=Сломанная\narea=1,2\ntext-colour=1,2,3\n");
    // Has another extension, so it must be passed over silently; a complaint about it would make a
    // second log line.
    folder.write("profiles/notes.txt", "not a profile");

    core::GridModel grid(core::gridGamesColumns());
    QStringList log;
    const core::GamesLoadResult games = loadGamesList(grid, core::gamesTablePath(), QStringLiteral("RUS"),
                                                      [&log](const QString& line) { log << line; });
    ASSERT_TRUE(games.ok) << games.error.toStdString();
    // Fifteen games from the table and one player profile. Row indexes start at 0, so the profile
    // is in row 15 and numbered 16.
    ASSERT_EQ(grid.rows(), 16);
    EXPECT_EQ(grid.cell(15, QStringLiteral("GG_Game")), good.title);
    EXPECT_EQ(grid.cell(15, QStringLiteral("GG_Num")), QStringLiteral("16"));
    EXPECT_EQ(grid.cell(15, QStringLiteral("GG_Setting")), QStringLiteral("2")); // no preset yet
    EXPECT_EQ(games.comment, QStringLiteral("Найдено игр: 16"));
    ASSERT_EQ(log.size(), 1) << log.join('\n').toStdString();
    EXPECT_TRUE(log[0].contains(QStringLiteral("Сломанная.profile"))) << log[0].toStdString();
    EXPECT_TRUE(log[0].contains(QStringLiteral("поле \"area\""))) << log[0].toStdString();

    const GameEntry* entry = findGame(good.title);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->profile, nullptr);
    // The window is searched for by the caption given in the profile, not by the title shown in
    // the list.
    EXPECT_EQ(entry->identity.titleSearchTitle, QStringLiteral("Northern Tales"));
    EXPECT_EQ(findGame(QStringLiteral("Сломанная")), nullptr);

    // Deleted from the folder: gone from the list at the next load.
    ASSERT_TRUE(QFile::remove(playerProfilePath(good.title)));
    // The same grid is loaded again, so 15 rows also prove that old rows are replaced, not added
    // to. The broken file is still in the folder while no log callback is given, so the load must
    // manage without one.
    loadGamesList(grid, core::gamesTablePath(), QStringLiteral("RUS"), {});
    EXPECT_EQ(grid.rows(), 15);
    EXPECT_EQ(findGame(good.title), nullptr);
}

} // namespace
} // namespace glx::scan
