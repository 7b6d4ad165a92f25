// The fixed-layout game profiles under a scripted host: their layout tables,
// window searches, capture, gates, parse rules, rings and log variants.
#include "scripted_host.h"

#include "scan/cycle_runner.h"
#include "scan/derived_layout.h"
#include "scan/game_identity.h"
#include "scan/profiles.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace glx::scan::test {
namespace {

TEST(ProfileLayouts, RowsExactRangesAndComputedAreas) {
    struct Case {
        const char* game;
        int W, H;    // client size
        int screenW; // screen width (the Gears 5 scale)
        SubtitleRect rect;
        int nameRows;
    };
    const Case cases[] = {
        {"Red Dead Redemption 2", 1920, 1080, 1920, {530, 800, 860, 154}, 0},
        {"The Elder Scrolls Online", 1920, 1080, 1920, {1037, 173, 787, 324}, 0},
        {"The Elder Scrolls Online", 1366, 768, 1366, {738, 123, 560, 230}, 0},
        {"Gears 5", 2560, 1440, 2560, {507, 1140, 1547, 247}, 0},
        {"Gears 5", 1280, 720, 1920, {380, 855, 1160, 185}, 0}, // the screen decides, not the window
        {"Elden Ring", 3840, 2160, 3840, {350, 1868, 3140, 144}, 0},
        {"Elden Ring", 3790, 2110, 3790, {350, 1868, 3090, 144}, 0},
        {"Elden Ring", 1920, 1080, 1920, {150, 947, 1620, 74}, 0},
        {"Max Payne 3", 3440, 1440, 3440, {970, 1095, 1500, 172}, 0},
        {"Max Payne 3", 3840, 1600, 3840, {1270, 1237, 1300, 188}, 0},
        {"Grand Theft Auto IV", 3840, 2160, 3840, {358, 1810, 3124, 244}, 0},
        {"Grand Theft Auto V", 1920, 1200, 1920, {360, 1063, 1200, 123}, 0},
        {"Dying Light", 3890, 2210, 3890, {400, 1635, 3090, 462}, 0},
        {"Fallout 4", 1920, 1080, 1920, {326, 807, 1268, 254}, 38},
        {"Fallout 4", 3840, 2160, 3840, {640, 1598, 2560, 512}, 73},
        {"Hogwarts Legacy", 1920, 1080, 1920, {460, 830, 1000, 150}, 0},
        {"Hogwarts Legacy", 3840, 1600, 3840, {1185, 1164, 1470, 288}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.game) + " " + std::to_string(c.W) + "x" + std::to_string(c.H));
        const Profile* profile = findProfile(QString::fromUtf8(c.game));
        ASSERT_NE(profile, nullptr);
        const auto layout = chooseLayout(*profile, c.W, c.H, c.screenW, c.H);
        ASSERT_TRUE(layout.has_value());
        EXPECT_EQ(layout->rect, c.rect);
        EXPECT_EQ(layout->nameRows, c.nameRows);
    }
    // Below the smallest readable client nothing applies, the previous area stays.
    for (const char* game : {"Elden Ring", "Max Payne 3", "Fallout 4", "Hogwarts Legacy", "Dying Light"})
        EXPECT_FALSE(chooseLayout(*findProfile(QString::fromUtf8(game)), 1000, 700, 1000, 700).has_value())
            << game;
    for (const auto& [W, H] : {std::pair{1279, 1024}, std::pair{1600, 719}})
        EXPECT_FALSE(chooseLayout(*findProfile("Red Dead Redemption 2"), W, H, W, H).has_value());
}

// Where no row matches, the area and the name part are the measured row's,
// scaled by the client height about the horizontal centre and the nearer
// edge; the row is of the client's aspect class (else the nearest one), the
// nearest in height among those at least 1080 high.
TEST(ProfileLayouts, DerivedFromTheNearestMeasuredRow) {
    struct Case {
        const char* game;
        int W, H;
        const char* from; // the measured row
        SubtitleRect rect;
        int nameRows;
    };
    const Case cases[] = {
        // 16:9 below every 1080 row: s = 768 / 1080.
        {"Red Dead Redemption 2", 1366, 768, "1920x1080", {377, 569, 612, 110}, 0},
        {"Hogwarts Legacy", 1366, 768, "1920x1080", {327, 590, 711, 107}, 0},
        // The Elex area is in the upper half: it keeps its distance from the top.
        {"Elex", 1366, 768, "1920x1080", {495, 71, 356, 131}, 0},
        // No 16:10 row: the 16:9 one re-centred, name part scaled too.
        {"Fallout 4", 1280, 800, "1920x1080", {170, 598, 939, 188}, 28},
        // 16:10 rows 1440x900, 1920x1200, 2560x1600: the 1920x1200 one, s = 0.875.
        {"Grand Theft Auto V", 1680, 1050, "1920x1200", {315, 930, 1050, 108}, 0},
        // 21:9 from 3440x1440, s = 1.5.
        {"Elden Ring", 5120, 2160, "3440x1440", {955, 1894, 3210, 135}, 0},
        // A range row is measured at its centre: 4K, s = 4 / 3.
        {"Dying Light", 5120, 2880, "3840x2160", {533, 2180, 4053, 616}, 0},
        // Of no aspect class: the nearest (16:9), re-centred.
        {"Elden Ring", 3891, 2160, "3840x2160", {376, 1868, 3140, 144}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.game) + " " + std::to_string(c.W) + "x" + std::to_string(c.H));
        const auto layout = chooseLayout(*findProfile(QString::fromUtf8(c.game)), c.W, c.H, c.W, c.H);
        ASSERT_TRUE(layout.has_value());
        ASSERT_TRUE(layout->derivedFrom.has_value());
        EXPECT_EQ(layout->derivedFrom->sizeText, QString::fromUtf8(c.from));
        EXPECT_EQ(layout->rect, c.rect);
        EXPECT_EQ(layout->nameRows, c.nameRows);
    }
    // A measured size keeps its row exactly.
    const auto measured = chooseLayout(*findProfile("Red Dead Redemption 2"), 1280, 720, 1280, 720);
    ASSERT_TRUE(measured.has_value());
    EXPECT_FALSE(measured->derivedFrom.has_value());
    EXPECT_EQ(measured->rect, (SubtitleRect{356, 533, 568, 140}));
}

// A capture larger than the measured area is brought down by whole pixels,
// which can drop a thin stroke altogether, unless the profile asks for
// averaging; a smaller one is always enlarged by whole pixels.
TEST(ProfileLayouts, DerivedCaptureIsShrunkAsTheProfileAsks) {
    const LayoutSource source{"1920x1080", 1920, 1080, {0, 0, 6, 3}, 0, 4.0 / 3.0};
    cv::Mat strip(4, 8, CV_8UC3, cv::Scalar::all(255));
    strip.row(3).setTo(cv::Scalar::all(0)); // a stroke one row thin
    double darkest = 0;
    cv::Mat dropped = strip.clone();
    toMeasuredScale(dropped, source, Shrink::WholePixels);
    ASSERT_EQ(dropped.size(), cv::Size(6, 3));
    cv::minMaxLoc(dropped.reshape(1), &darkest);
    EXPECT_EQ(darkest, 255);
    cv::Mat averaged = strip.clone();
    toMeasuredScale(averaged, source, Shrink::Averaged);
    ASSERT_EQ(averaged.size(), cv::Size(6, 3));
    cv::minMaxLoc(averaged.reshape(1), &darkest);
    EXPECT_LT(darkest, 255);
    // Below half size too: a quarter of the rows still shows the stroke.
    cv::Mat quarter(12, 24, CV_8UC3, cv::Scalar::all(255));
    quarter.row(7).setTo(cv::Scalar::all(0)); // a row a bilinear sample would pass over
    toMeasuredScale(quarter, source, Shrink::Averaged);
    ASSERT_EQ(quarter.size(), cv::Size(6, 3));
    cv::minMaxLoc(quarter.reshape(1), &darkest);
    EXPECT_LT(darkest, 255);
    EXPECT_EQ(findProfile("Elex")->shrink, Shrink::Averaged);
    EXPECT_EQ(findProfile("Red Dead Redemption 2")->shrink, Shrink::WholePixels);

    cv::Mat small(2, 4, CV_8UC3, cv::Scalar::all(255));
    small.at<cv::Vec3b>(1, 1) = cv::Vec3b(0, 0, 0);
    toMeasuredScale(small, source, Shrink::Averaged);
    ASSERT_EQ(small.size(), cv::Size(6, 3));
    const cv::Mat values = small.reshape(1);
    EXPECT_EQ(cv::countNonZero((values != 0) & (values != 255)), 0); // no greys made
    // A smooth enlargement keeps the shapes, with grey edges.
    cv::Mat smooth(2, 4, CV_8UC3, cv::Scalar::all(255));
    smooth.at<cv::Vec3b>(1, 1) = cv::Vec3b(0, 0, 0);
    toMeasuredScale(smooth, source, Shrink::Averaged, Enlarge::Smooth);
    ASSERT_EQ(smooth.size(), cv::Size(6, 3));
    const cv::Mat smoothValues = smooth.reshape(1);
    EXPECT_GT(cv::countNonZero((smoothValues != 0) & (smoothValues != 255)), 0);
    EXPECT_EQ(findProfile("Elex")->enlarge, Enlarge::Smooth);
    EXPECT_EQ(findProfile("Max Payne 3")->enlarge, Enlarge::WholePixels);
}

TEST(ProfileTable, EveryGameHasAnIdentityAndAProfile) {
    QStringList withProfile;
    for (const GameEntry& game : supportedGames())
        if (game.profile) withProfile << game.identity.dispatchTitle;
    EXPECT_EQ(supportedGames().size(), 15);
    EXPECT_EQ(withProfile.size(), 15);
}

// One game's profile run under the scripted host on a plain 1920x1080 scene.
class ProfileRun : public ::testing::Test {
protected:
    ProfileRun()
        : gridGames(core::gridGamesColumns()),
          gridVoice(core::gridVoiceColumns()), ctx{host, sys, gridGames, gridVoice, state, QString()} {
        const int v = gridVoice.addRow();
        gridVoice.setCell(v, "GV_Golos", QStringLiteral("Голос 1"));
        gridVoice.setCell(v, "GV_Pro", QStringLiteral("Espeak")); // not "Yandex": "♫ " lines are written
        host.ctx = &ctx;
        // A game scene with one white bar across the middle of the lower
        // third, where the band crop of Gears 5 finds its text rows.
        cv::Mat scene(1080, 1920, CV_8UC3, cv::Scalar(200, 40, 20));
        scene(cv::Rect(300, 900, 1320, 30)).setTo(cv::Scalar(255, 255, 255));
        host.screenSource = capture::StillScreen(std::vector<cv::Mat>{scene});
        sys.chk_SkorostSrabativaniya = 1;
    }

    void selectGame(const QString& game, int W = 1920, int H = 1080) {
        ctx.selectedGame = game;
        gridGames.setCell(gridGames.addRow(), 1, game);
        const ProfileIdentity* id = findProfileIdentity(game);
        host.windowList.setWindows({{id->titleSearchTitle, id->processNames.value(0), 0, 0, W, H}});
    }

    // Plays the OCR answers, one per OCR call, and clicks Stop after the last.
    void run(const std::vector<recognition::OcrResult>& answers) {
        host.ocr = [answers](int call) {
            return call <= static_cast<int>(answers.size()) ? answers[call - 1] : recognition::OcrResult{};
        };
        host.duringOcr = [this, n = static_cast<int>(answers.size())](int call) {
            if (call == n) host.clickStartStop();
        };
        TsBtn_StartClick(ctx);
    }

    QStringList logWith(const QString& marker) const {
        QStringList out;
        for (const QString& l : host.logLines)
            if (l.contains(marker)) out << l;
        return out;
    }

    glx::test::ProgramFolder folder;
    ScriptedHost host;
    core::TSysRecord sys;
    core::GridModel gridGames;
    core::GridModel gridVoice;
    ScanState state;
    ScanContext ctx;
};

TEST_F(ProfileRun, GamesWithoutNamesSpeakAsNobody) {
    for (const char* game : {"Max Payne 3", "Grand Theft Auto IV", "Grand Theft Auto V"}) {
        SCOPED_TRACE(game);
        host.queued.clear();
        host.logLines.clear();
        host.ocrCalls = 0;
        selectGame(QString::fromUtf8(game));
        run({ocrAnswer({"майкл: поехали отсюда, быстрее"}, 90),
             ocrAnswer({"а теперь налево у заправки"}, 90)});
        ASSERT_EQ(host.queued.size(), 2u);
        EXPECT_EQ(host.queued[0],
                  std::make_pair(QStringLiteral("Нет"), QStringLiteral("поехали отсюда, быстрее")));
        EXPECT_EQ(host.queued[1],
                  std::make_pair(QStringLiteral("Нет"), QStringLiteral("а теперь налево у заправки")));
        EXPECT_EQ(logWith("Разрешение экрана=1920x1080").size(), 2);
    }
}

TEST_F(ProfileRun, ThreeFramesFiftyMillisecondsApart) {
    selectGame(QStringLiteral("Elden Ring"));
    int captures = 0;
    host.onPreview = [&](const cv::Mat& image) {
        EXPECT_EQ(image.size(), cv::Size(1620, 74));
        ++captures;
    };
    run({ocrAnswer({"мелина: <в пути> ты ещё не готов"}, 80)});
    EXPECT_EQ(captures, 1);
    // Three 50 ms waits, then pacing (100 ms from the cycle start are over by then).
    ASSERT_GE(host.sleeps.size(), 3u);
    EXPECT_EQ(std::vector<int>(host.sleeps.begin(), host.sleeps.begin() + 3), std::vector<int>({50, 50, 50}));
    ASSERT_EQ(host.queued.size(), 1u);
    EXPECT_EQ(host.queued[0], std::make_pair(QStringLiteral("мелина"), QStringLiteral("ты ещё не готов")));
}

TEST_F(ProfileRun, GearsRemovesTheMarkAndCleansTheName) {
    selectGame(QStringLiteral("Gears 5"));
    run({ocrAnswer({"кейт \"диаз\": <рация> держитесь вместе, идём к вышке"}, 80)});
    ASSERT_EQ(host.queued.size(), 1u);
    EXPECT_EQ(host.queued[0].first, QStringLiteral("кейтдиаз"));
    EXPECT_EQ(host.queued[0].second, QStringLiteral("держитесь вместе, идём к вышке"));
    EXPECT_EQ(logWith("Разрешение экрана=game 1920x1080").size(), 1);
    EXPECT_EQ(state.rect, (SubtitleRect{380, 855, 1160, 185}));
}

TEST_F(ProfileRun, GatesOfTheProfiles) {
    struct Case {
        const char* game;
        int atGate;
    };
    for (const Case& c : {Case{"Gears 5", 75}, Case{"Dying Light", 75}, Case{"Hogwarts Legacy", 70},
                          Case{"The Elder Scrolls Online", 65}}) {
        SCOPED_TRACE(c.game);
        host.queued.clear();
        host.ocrCalls = 0;
        selectGame(QString::fromUtf8(c.game));
        run({ocrAnswer({"<кто-то>: вот это было близко"}, c.atGate),
             ocrAnswer({"<кто-то>: вот это было близко"}, c.atGate + 1)});
        EXPECT_EQ(host.queued.size(), 1u);
    }
}

TEST_F(ProfileRun, ElderScrollsOnlineBlockHasNoDifferenceAndNoNoteLine) {
    selectGame(QStringLiteral("The Elder Scrolls Online"));
    state.aspectClass = QStringLiteral("16:9");
    run({ocrAnswer({"<раз-ма'дж>: добро пожаловать, друг мой"}, 80)});
    ASSERT_EQ(host.queued.size(), 1u);
    EXPECT_EQ(host.queued[0],
              std::make_pair(QStringLiteral("раз-мадж"), QStringLiteral("добро пожаловать, друг мой")));
    EXPECT_EQ(state.rect, (SubtitleRect{1037, 173, 787, 324}));
    ASSERT_EQ(logWith("NPC=").size(), 1);
    const QString block = logWith("NPC=").first();
    EXPECT_FALSE(block.contains("РазныеТекты=")) << block.toStdString();
    EXPECT_TRUE(block.contains("Разрешение экрана=[16:9] 1920x1080\r\nРаспознал=")) << block.toStdString();
    EXPECT_TRUE(logWith("♫ ").isEmpty());
}

TEST_F(ProfileRun, DyingLightClearsTheSpeakerOfALineWithoutName) {
    selectGame(QStringLiteral("Dying Light"));
    state.speakerName = QStringLiteral("старый");
    run({ocrAnswer({"рахим; крейн, ты где?"}, 80), ocrAnswer({"осторожно, там прыгуны"}, 80)});
    ASSERT_EQ(host.queued.size(), 2u);
    EXPECT_EQ(host.queued[0], std::make_pair(QStringLiteral("рахим"), QStringLiteral("крейн, ты где?")));
    EXPECT_EQ(host.queued[1].first, QString());
    EXPECT_EQ(logWith("♫ ").size(), 2);
}

TEST_F(ProfileRun, VoicedLineEndsOnAFullStopWithItsMisreadWordsMended) {
    selectGame(QStringLiteral("Dying Light"));
    // The comma before the guillemet the cleanup removes ends the line; the
    // speaker's name, unknown to the dictionary, stays as read.
    run({ocrAnswer({"рахим; ищи лругой путь,»"}, 80)});
    ASSERT_EQ(host.queued.size(), 1u);
    EXPECT_EQ(host.queued[0], std::make_pair(QStringLiteral("рахим"), QStringLiteral("ищи другой путь.")));
}

TEST_F(ProfileRun, HogwartsKeepsCaseAndRingsTwenty) {
    selectGame(QStringLiteral("Hogwarts Legacy"));
    // Two speakers; then the first line again in another case (new for the
    // ring); then the first line exactly (a repeat).
    run({ocrAnswer({"Себастьян: Ты идёшь (шёпотом) со мной?", "Оминис: Только не в библиотеку."}, 80),
         ocrAnswer({"Себастьян: ТЫ ИДЁШЬ СО МНОЙ?"}, 80), ocrAnswer({"Оминис: Я подожду тут, пожалуй."}, 80),
         ocrAnswer({"Себастьян: Ты идёшь со мной?"}, 80)});
    ASSERT_EQ(host.queued.size(), 4u);
    EXPECT_EQ(host.queued[0],
              std::make_pair(QStringLiteral("Себастьян"), QStringLiteral("Ты идёшь со мной?")));
    EXPECT_EQ(host.queued[1],
              std::make_pair(QStringLiteral("Оминис"), QStringLiteral("Только не в библиотеку.")));
    EXPECT_EQ(host.queued[2].second, QStringLiteral("ТЫ ИДЁШЬ СО МНОЙ?"));
    EXPECT_EQ(host.queued[3].second, QStringLiteral("Я подожду тут, пожалуй."));
    ASSERT_EQ(logWith("СОВПАДЕНИЕ ДИАЛОГА").size(), 1);
    EXPECT_TRUE(logWith("СОВПАДЕНИЕ ДИАЛОГА").first().endsWith("Ты идёшь со мной?"));
    EXPECT_EQ(logWith("Разрешение=1920x1080 (1920x1080)").size(), 4);
}

TEST_F(ProfileRun, FalloutRecognisesTheLineOnlyAfterAName) {
    selectGame(QStringLiteral("Fallout 4"));
    // Cycle 1: no name (one character) -> no line call, no pacing, nothing
    // logged. Cycle 2: the name, then the line.
    host.ocrDurationMs = 5;
    run({ocrAnswer({}, 0), ocrAnswer({"престон гарви"}, 90),
         ocrAnswer({"генерал, ещё одному поселению", "нужна помощь."}, 85)});
    EXPECT_EQ(host.ocrCalls, 3);
    const QStringList speed = logWith("Сработал за");
    ASSERT_EQ(speed.size(), 1); // only the cycle that recognised a line was paced
    ASSERT_EQ(host.queued.size(), 1u);
    EXPECT_EQ(host.queued[0].first, QStringLiteral("престон гарви"));
    EXPECT_EQ(host.queued[0].second, QStringLiteral("генерал, ещё одному поселению нужна помощь."));
    EXPECT_EQ(state.rect, (SubtitleRect{326, 807, 1268, 254}));
}

TEST_F(ProfileRun, GrandTheftAutoIvAcceptsEflcWindowsOfAnyProcess) {
    selectGame(QStringLiteral("Grand Theft Auto IV"), 1280, 720);
    sys.TipScanaOkna = 2;
    host.windowList.setWindows(
        {{QStringLiteral("Something else"), QStringLiteral("GTAIV.exe"), 0, 0, 800, 600},
         {QStringLiteral("EFLC"), QStringLiteral("LaunchEFLC.exe"), 40, 30, 1280, 720}});
    run({ocrAnswer({"луис: это не моя война"}, 90)});
    EXPECT_EQ(state.geometry, (capture::GameWindowGeometry{40, 30, 1280, 720}));
    EXPECT_EQ(state.rect, (SubtitleRect{118, 604, 1044, 82}));
    EXPECT_EQ(host.queued.size(), 1u);
}

TEST_F(ProfileRun, DerivedSizeIsSaidOnceAndPreparedAtTheMeasuredScale) {
    selectGame("Max Payne 3", 1366, 768);
    std::vector<cv::Size> prepared;
    host.onPreview = [&](const cv::Mat& image) { prepared.push_back(image.size()); };
    host.maxCycles = 3;
    run({});
    EXPECT_EQ(logWith("Размер окна").size(), 1);
    EXPECT_EQ(host.logLines.first(),
              QStringLiteral("Размер окна 1366x768: области субтитров рассчитаны от 1920x1080"));
    // The 1920x1080 area (1614 x 144) whatever the client's own pixels.
    ASSERT_EQ(prepared.size(), 3u);
    EXPECT_EQ(prepared[0], cv::Size(1614, 144));
    EXPECT_EQ(state.rect, (SubtitleRect{109, 582, 1148, 102}));
}

// A preparer of colour classes only reads a derived area as captured once
// its text is at least as tall as in a 1920x1080 window; smaller text is
// still brought to the row's scale.
TEST_F(ProfileRun, ScaleFreePreparerReadsTallDerivedAreasAsCaptured) {
    struct Case {
        int W, H;
        cv::Size row; // the area of the row the layout comes from
        bool asCaptured;
    };
    for (const Case& c : {Case{1920, 1200, {2160, 95}, true}, Case{1366, 768, {1620, 74}, false}}) {
        SCOPED_TRACE(c.H);
        host.screenSource =
            capture::StillScreen(std::vector<cv::Mat>{cv::Mat(c.H, c.W, CV_8UC3, cv::Scalar(200, 40, 20))});
        selectGame("Elden Ring", c.W, c.H);
        std::vector<cv::Size> prepared;
        host.onPreview = [&](const cv::Mat& image) { prepared.push_back(image.size()); };
        host.maxCycles = 1;
        run({});
        ASSERT_EQ(prepared.size(), 1u);
        const cv::Size captured(state.rect.w, state.rect.h);
        EXPECT_NE(captured, c.row);
        EXPECT_EQ(prepared[0], c.asCaptured ? captured : c.row);
    }
    EXPECT_FALSE(findProfile("Max Payne 3")->scaleFreePreparer);
}

TEST_F(ProfileRun, UnreadableSizeIsNamedOnceAndShownInTheStatus) {
    selectGame("Red Dead Redemption 2", 1024, 768);
    host.maxCycles = 3;
    run({});
    EXPECT_EQ(host.cyclesEnded, 3);
    const QStringList said = logWith("Размер окна");
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith("Размер окна 1024x768 не читается: субтитры читаются в окне от 1280x720"))
        << said[0].toStdString();
    EXPECT_TRUE(said[0].contains("1280x720, 1280x1024, 1440x900")) << said[0].toStdString();
    EXPECT_EQ(host.statusLabel, QStringLiteral("Окно игры: НАЙДЕНО [1024x768], размер не читается"));
    EXPECT_EQ(host.ocrCalls, 0);
}

// The length test counts the blank the parse leaves after the last word,
// though the voiced text is trimmed: a two-letter reply goes on, one letter does not.
TEST_F(ProfileRun, TwoLetterReplyAfterANameIsVoiced) {
    selectGame("Gears 5");
    run({ocrAnswer({"Марк: Да"}, 90), ocrAnswer({"Кейт: О"}, 90), ocrAnswer({"Кейт: Нет"}, 90)});
    ASSERT_EQ(host.queued.size(), 2u);
    EXPECT_EQ(host.queued[0], std::make_pair(QStringLiteral("Марк"), QStringLiteral("да")));
    EXPECT_EQ(host.queued[1], std::make_pair(QStringLiteral("Кейт"), QStringLiteral("нет")));
}

TEST_F(ProfileRun, CycleEndsAreReportedToTheHost) {
    struct CountingHost : ScriptedHost {
        std::vector<int> ended;
        void cycleEnded(int cycle) override { ended.push_back(cycle); }
    };
    CountingHost counting;
    counting.screenSource = host.screenSource;
    ScanContext c{counting, sys, gridGames, gridVoice, state, QStringLiteral("Dying Light")};
    counting.ctx = &c;
    gridGames.setCell(gridGames.addRow(), 1, c.selectedGame);
    counting.windowList.setWindows({{"Dying Light", "DyingLightGame.exe", 0, 0, 1920, 1080}});
    counting.duringOcr = [&](int call) {
        if (call == 3) counting.clickStartStop();
    };
    TsBtn_StartClick(c);
    EXPECT_EQ(counting.ended, std::vector<int>({1, 2, 3}));
}

} // namespace
} // namespace glx::scan::test
