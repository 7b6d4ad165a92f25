// The five probe-gated profiles over generated frames: the frame generator
// draws each game's dialogue box, panel or area where the game does, and one
// scan cycle per frame runs the real profile (presence probes or scale
// detection, capture, filters, Tesseract, parse) in the headless host.
#include "cli/cli_fixture.h"
#include "cli/game_windows.h"
#include "cli/headless_host.h"
#include "probe_game_styles.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

namespace glx::cli::test {
namespace {

struct Scan {
    std::vector<VoicedLine> voiced;
    QStringList log;
    int previews = 0; // prepared images shown: one per recognised strip
};

// One scan cycle per frame, the client filling the screen.
Scan scanFrames(const QString& game, const std::vector<QImage>& frames, bool gamepad = false,
                bool twoPlayers = false) {
    std::vector<cv::Mat> mats;
    for (const QImage& f : frames)
        mats.push_back(framegen::toBgr(f));
    capture::StillScreen screen(mats);
    const QSize size = frames.front().size();
    capture::StillWindowLister windows(
        {stillGameWindow(game, WindowRect{0, 0, size.width(), size.height()})});
    HostOptions options;
    options.game = game;
    options.gamepad = gamepad;
    options.twoPlayers = twoPlayers;
    HeadlessHost host(screen, windows, options);
    QString error;
    EXPECT_TRUE(host.open(&error)) << error.toStdString();
    host.setCycleEndHook([&](int) {
        if (!screen.advance()) host.endRun();
    });
    host.clickStartStop();
    return {host.voicedLines(), host.logEntries(), host.previewCount()};
}

QImage frame(const QString& game, QSize size, const QString& mode, const QString& speaker,
             const QString& line, unsigned seed) {
    framegen::FrameRequest request;
    request.game = game;
    request.windowSize = size;
    request.seed = seed;
    request.frameIndex = static_cast<int>(seed);
    if (!line.isEmpty()) request.dialogue = framegen::Dialogue{speaker, line};
    QString error;
    const QImage image = framegen::renderProbeGameFrame(request, mode, &error);
    EXPECT_FALSE(image.isNull()) << error.toStdString();
    return image;
}

QString describe(const Scan& scan) {
    QString text;
    for (const VoicedLine& v : scan.voiced)
        text += v.speaker + " | " + v.text + " (" + v.confidenceText + ")\n";
    return text.isEmpty() ? QStringLiteral("nothing voiced\n") + scan.log.join("\n").right(600) : text;
}

struct Case {
    const char* game;
    QSize size;
    const char* mode;
    const char* speaker;
    const char* line;
    const char* expectedSpeaker;
};

class ProbeGames : public ::testing::Test {
protected:
    glx::test::ProgramFolder folder;

    void expectVoiced(const Case& c, unsigned seed) {
        const QString game = QString::fromUtf8(c.game);
        SCOPED_TRACE(std::string(c.game) + " " + std::to_string(c.size.width()) + "x" +
                     std::to_string(c.size.height()) + " " + c.mode);
        const QString mode = QString::fromUtf8(c.mode);
        const Scan scan = scanFrames(
            game, {frame(game, c.size, mode, QString::fromUtf8(c.speaker), QString::fromUtf8(c.line), seed)},
            mode.startsWith("gamepad"));
        ASSERT_EQ(scan.voiced.size(), 1u) << describe(scan).toStdString();
        EXPECT_EQ(scan.voiced[0].speaker, QString::fromUtf8(c.expectedSpeaker))
            << describe(scan).toStdString();
        EXPECT_EQ(scan.voiced[0].text, QString::fromUtf8(c.line).toLower()) << describe(scan).toStdString();
    }
};

TEST_F(ProbeGames, ElexNameStripAndOutlinedLine) {
    const Case cases[] = {
        {"Elex", {1920, 1080}, "", "Дюкс", "Держись ближе ко мне, впереди лагерь берсерков.", "дюкс"},
        // No name on the strip: the hero speaks.
        {"Elex", {1920, 1080}, "", "", "Надо найти дорогу к старому форту.", "джакс"},
        // 187 rows of line part squeezed into 147.
        {"Elex", {1920, 1200}, "", "Нассира", "Берсерки не любят чужаков у ворот.", "нассира"},
        // No row of this size: the area is derived from 1920x1080 and read at its scale.
        {"Elex", {3840, 2160}, "", "Дюкс", "Держись ближе ко мне, впереди лагерь берсерков.", "дюкс"},
        // Smaller than any row, read at 1920x1080's scale: the outlined
        // letters are found by their rims, not by the measured profiles.
        {"Elex", {1366, 768}, "", "Нассира", "Берсерки не любят чужаков у ворот.", "нассира"},
    };
    unsigned seed = 3;
    for (const Case& c : cases)
        expectVoiced(c, seed++);
}

TEST_F(ProbeGames, DivinityKeyboardAndGamepadBoxes) {
    const Case cases[] = {
        {"Divinity - Original Sin",
         {1920, 1080},
         "keyboard",
         "Тарквин",
         "Не трогай мои книги, Искатель.",
         "тарквин"},
        {"Divinity - Original Sin",
         {1920, 1080},
         "gamepad",
         "Мадора",
         "Мы идём в Сайсил, и точка.",
         "мадора"},
        {"Divinity - Original Sin",
         {2560, 1440},
         "gamepad",
         "Джахан",
         "Магия Источника опасна для всех.",
         "джахан"},
        // The name filter's line height and strip width scaled with the box.
        {"Divinity - Original Sin",
         {2560, 1440},
         "keyboard",
         "Арху",
         "Ключ от подвала у меня, не спорь.",
         "арху"},
        {"Divinity - Original Sin 2",
         {1920, 1080},
         "keyboard",
         "Фейн",
         "Ты слишком много говоришь, смертный.",
         "фейн"},
        {"Divinity - Original Sin 2",
         {1920, 1080},
         "gamepad",
         "Себилла",
         "Мы почти у цели, не отставай.",
         "себилла"},
        {"Divinity - Original Sin 2",
         {2560, 1600},
         "keyboard",
         "Лоусе",
         "Голоса в голове опять шепчут.",
         "лоусе"},
    };
    unsigned seed = 11;
    for (const Case& c : cases)
        expectVoiced(c, seed++);
}

TEST_F(ProbeGames, DivinityTwoPlayersAlternateBetweenTheirBoxes) {
    const QString game = QStringLiteral("Divinity - Original Sin");
    const QSize size(1920, 1080);
    const Scan scan = scanFrames(
        game,
        {frame(game, size, "gamepad-left", "Рыцарь", "Я пойду первым, держи щит.", 21),
         frame(game, size, "gamepad-right", "Волшебница", "Ветер несёт запах гари с востока.", 22)},
        true, true);
    ASSERT_EQ(scan.voiced.size(), 2u) << describe(scan).toStdString();
    EXPECT_EQ(scan.voiced[0].speaker, QStringLiteral("рыцарь"));
    EXPECT_EQ(scan.voiced[1].speaker, QStringLiteral("волшебница"));
    EXPECT_EQ(scan.voiced[1].text, QStringLiteral("ветер несёт запах гари с востока."));
}

TEST_F(ProbeGames, PathfinderPanelAtEachAspectRatio) {
    const Case cases[] = {
        {"Pathfinder - Kingmaker", {1920, 1080}, "", "Линцзы", "Вы правда хотите это знать?", "линцзы"},
        {"Pathfinder - Kingmaker", {1942, 1136}, "", "Октавия", "Я бы не стала туда спускаться.", "октавия"},
        {"Pathfinder - Kingmaker", {3440, 1440}, "", "Валери", "Королевство не построится само.", "валери"},
    };
    unsigned seed = 31;
    for (const Case& c : cases)
        expectVoiced(c, seed++);
}

// Below 1080 rows the panel's small letters are read from their grey: cut
// by the threshold they lost strokes ("сзди" for "Сэди", "прочту" for "прошу").
TEST_F(ProbeGames, PathfinderSmallWindowsReadTheLettersWhole) {
    struct SmallCase {
        QSize size;
        unsigned style; // the varied style of this seed
        const char* speaker;
        const char* line;
    };
    const SmallCase cases[] = {
        {{1366, 768}, 40000, "Сэди", "Лошади готовы, можно ехать на север."},
        {{1280, 720}, 40001, "Оминис", "Только не в запретную секцию, прошу тебя."},
    };
    const QString game = QStringLiteral("Pathfinder - Kingmaker");
    for (const SmallCase& c : cases) {
        SCOPED_TRACE(c.speaker);
        framegen::FrameRequest request;
        request.game = game;
        request.windowSize = c.size;
        request.seed = c.style;
        request.frameIndex = 1;
        request.dialogue = framegen::Dialogue{QString::fromUtf8(c.speaker), QString::fromUtf8(c.line)};
        request.variation = framegen::randomVariation(c.style);
        QString error;
        const QImage image = framegen::renderProbeGameFrame(request, QString(), &error);
        ASSERT_FALSE(image.isNull()) << error.toStdString();
        const Scan scan = scanFrames(game, {image});
        ASSERT_EQ(scan.voiced.size(), 1u) << describe(scan).toStdString();
        EXPECT_EQ(scan.voiced[0].speaker, QString::fromUtf8(c.speaker).toLower())
            << describe(scan).toStdString();
        EXPECT_EQ(scan.voiced[0].text, QString::fromUtf8(c.line).toLower()) << describe(scan).toStdString();
    }
}

TEST_F(ProbeGames, NeverwinterDialogueAreaAtEachScale) {
    const Case cases[] = {
        {"Neverwinter Nights Enhanced Edition",
         {1920, 1080},
         "x1",
         "Нашер",
         "Добро пожаловать в Невервинтер.",
         "нашер"},
        {"Neverwinter Nights Enhanced Edition",
         {1920, 1080},
         "x2",
         "Тоби",
         "Таверна открыта всю ночь, странник.",
         "тоби"},
        {"Neverwinter Nights Enhanced Edition",
         {1920, 1080},
         "x3",
         "Десфер",
         "Чума не щадит никого в этом городе.",
         "десфер"},
        // The game draws its interface higher on these screens; the profile
        // corrects the origin for them.
        {"Neverwinter Nights Enhanced Edition",
         {1280, 720},
         "x2",
         "Тоби",
         "Таверна открыта всю ночь, странник.",
         "тоби"},
        {"Neverwinter Nights Enhanced Edition",
         {1280, 800},
         "x2",
         "Тоби",
         "Таверна открыта всю ночь, странник.",
         "тоби"},
    };
    unsigned seed = 41;
    for (const Case& c : cases)
        expectVoiced(c, seed++);
}

TEST_F(ProbeGames, NoBoxNoCapture) {
    // Frames without dialogue: the probes find no box (or no scale), nothing
    // is prepared or recognised.
    for (const char* game : {"Divinity - Original Sin", "Divinity - Original Sin 2", "Pathfinder - Kingmaker",
                             "Neverwinter Nights Enhanced Edition"}) {
        SCOPED_TRACE(game);
        const QString title = QString::fromUtf8(game);
        const Scan scan = scanFrames(title, {frame(title, {1920, 1080}, "", "", "", 5)});
        EXPECT_TRUE(scan.voiced.empty());
        EXPECT_EQ(scan.previews, 0);
    }
}

} // namespace
} // namespace glx::cli::test
