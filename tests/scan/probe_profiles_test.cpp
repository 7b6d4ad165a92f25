// The probe-gated game profiles under a scripted host: presence tests,
// layouts by aspect class, input device, aspect ratio and detected scale,
// the two-player alternation, the Elex name strip and voicing, gates and
// log blocks. Recognition is scripted here; the generated-frame tests run
// the same profiles through the real filters and Tesseract.
#include "scripted_host.h"

#include "scan/cycle_runner.h"
#include "scan/game_identity.h"
#include "support/program_folder.h"

#include <QFile>

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace glx::scan {
inline void PrintTo(const SubtitleRect& r, std::ostream* os) {
    *os << "{" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << "}";
}
} // namespace glx::scan

namespace glx::scan::test {
namespace {

// The scripted host with the Divinity check boxes, the interface label and
// a record of every cycle's area and of the images handed to recognition.
class ProbeHost : public ScriptedHost {
public:
    bool gamepad = false;
    bool twoPlayers = false;
    QString interfaceLabel;
    std::vector<SubtitleRect> cycleRects;
    std::vector<cv::Size> recognised;

    bool gamepadMode() override { return gamepad; }
    bool twoPlayersMode() override { return twoPlayers; }
    void setInterfaceLabel(const QString& caption) override { interfaceLabel = caption; }
    recognition::OcrResult recognise(const cv::Mat& image, const QString& lang,
                                     recognition::TextLayout text = recognition::TextLayout::Block) override {
        recognised.push_back(image.size());
        return ScriptedHost::recognise(image, lang, text);
    }
    void cycleEnded(int cycle) override {
        cycleRects.push_back(ctx->state.rect);
        ScriptedHost::cycleEnded(cycle);
    }
};

class ProbeProfileRun : public ::testing::Test {
protected:
    ProbeProfileRun()
        : gridGames(core::gridGamesColumns()),
          gridVoice(core::gridVoiceColumns()), ctx{host, sys, gridGames, gridVoice, state, QString()} {
        const int v = gridVoice.addRow();
        gridVoice.setCell(v, "GV_Golos", QStringLiteral("Голос 1"));
        gridVoice.setCell(v, "GV_Pro", QStringLiteral("Espeak"));
        host.ctx = &ctx;
        sys.chk_SkorostSrabativaniya = 1;
    }

    // The game's window at (0, 0) over a screen of the same size showing `scene`.
    void selectGame(const QString& game, const cv::Mat& scene, const QString& caption = QString()) {
        ctx.selectedGame = game;
        gridGames.setCell(gridGames.addRow(), 1, game);
        const ProfileIdentity* id = findProfileIdentity(game);
        host.screenSource = capture::StillScreen(std::vector<cv::Mat>{scene});
        host.windowList.setWindows({{caption.isEmpty() ? id->titleSearchTitle : caption,
                                     id->processNames.value(0), 0, 0, scene.cols, scene.rows}});
    }

    // Plays the OCR answers, one per OCR call; the run stops after `cycles` cycles.
    void run(const std::vector<recognition::OcrResult>& answers, int cycles) {
        host.ocr = [answers](int call) {
            return call <= static_cast<int>(answers.size()) ? answers[call - 1] : recognition::OcrResult{};
        };
        host.maxCycles = cycles;
        TsBtn_StartClick(ctx);
    }

    QStringList logWith(const QString& marker) const {
        QStringList out;
        for (const QString& l : host.logLines)
            if (l.contains(marker)) out << l;
        return out;
    }

    glx::test::ProgramFolder folder;
    ProbeHost host;
    core::TSysRecord sys;
    core::GridModel gridGames;
    core::GridModel gridVoice;
    ScanState state;
    ScanContext ctx;
};

cv::Mat plain(int w, int h, cv::Scalar bgr) {
    return cv::Mat(h, w, CV_8UC3, bgr);
}

void paint(cv::Mat& scene, int x, int y, int r, int g, int b) {
    scene.at<cv::Vec3b>(y, x) =
        cv::Vec3b(static_cast<uchar>(b), static_cast<uchar>(g), static_cast<uchar>(r));
}

TEST_F(ProbeProfileRun, DivinityTwoPlayersAlternateLeftAndRight) {
    // A dark screen: the gamepad box's three dark points are there in every cycle.
    selectGame("Divinity - Original Sin", plain(1920, 1080, cv::Scalar(10, 10, 10)));
    host.gamepad = true;
    host.twoPlayers = true;
    run({ocrAnswer({"лоус"}, 90), ocrAnswer({"куда теперь пойдём?"}, 90), ocrAnswer({"джахан"}, 90),
         ocrAnswer({"вторая реплика правого игрока"}, 90), ocrAnswer({"лоус"}, 90),
         ocrAnswer({"мне нужен отдых"}, 90)},
        3);
    ASSERT_EQ(host.cycleRects.size(), 3u);
    EXPECT_EQ(host.cycleRects[0], (SubtitleRect{202, 152, 654, 483}));
    EXPECT_EQ(host.cycleRects[1], (SubtitleRect{1161, 152, 654, 483}));
    EXPECT_EQ(host.cycleRects[2], (SubtitleRect{202, 152, 654, 483}));
    // Name strip, then line strip, in every cycle.
    ASSERT_EQ(host.recognised.size(), 6u);
    EXPECT_EQ(host.recognised[0], cv::Size(654, 36));
    EXPECT_EQ(host.recognised[1], cv::Size(654, 483));
    ASSERT_EQ(host.queued.size(), 3u);
    EXPECT_EQ(host.queued[1],
              std::make_pair(QStringLiteral("джахан"), QStringLiteral("вторая реплика правого игрока")));
    EXPECT_EQ(logWith("Разр. экрана=[16:9] 1920x1080 геймпад 1\r\n").size(), 3);
    EXPECT_EQ(state.aspectClass, QStringLiteral("16:9"));
}

TEST_F(ProbeProfileRun, DivinityKeyboardBoxNeedsAllThreePointsAndCutsAtTheAnswers) {
    cv::Mat scene = plain(1920, 1080, cv::Scalar(10, 10, 10));
    selectGame("Divinity - Original Sin", scene);
    // The third point lacks the frame's colour: no capture, no OCR, no pacing.
    run({}, 3);
    EXPECT_EQ(host.ocrCalls, 0);
    ASSERT_GE(host.sleeps.size(), 3u);
    EXPECT_EQ(std::vector<int>(host.sleeps.begin(), host.sleeps.begin() + 3), std::vector<int>({10, 10, 10}));
    EXPECT_EQ(state.rect, (SubtitleRect{590, 724, 790, 216}));

    paint(scene, 369, 715, 200, 170, 100);
    // A light name in the name strip's first rows (one line of 27).
    scene(cv::Rect(451, 723, 142, 10)).setTo(cv::Scalar(200, 200, 200));
    host.sleeps.clear();
    host.cycleRects.clear();
    selectGame("Divinity - Original Sin", scene);
    run({ocrAnswer({"тарквин"}, 90), ocrAnswer({"не трогай мои книги.", "1. уйти"}, 90)}, 1);
    EXPECT_EQ(host.ocrCalls, 2);
    ASSERT_EQ(host.queued.size(), 1u);
    EXPECT_EQ(host.queued[0],
              std::make_pair(QStringLiteral("тарквин"), QStringLiteral("не трогай мои книги.")));
    EXPECT_EQ(logWith("Разр. экрана=[16:9] 1920x1080\r\n").size(), 1);
}

TEST_F(ProbeProfileRun, DivinityLayoutsByAspectClass) {
    struct Case {
        const char* game;
        int W, H;
        bool gamepad;
        SubtitleRect rect;
        const char* aspect;
    };
    const Case cases[] = {
        // "16:10" scaled by 2560 / 1920.
        {"Divinity - Original Sin 2", 2560, 1600, false, {561, 1047, 1533, 175}, "16:10"},
        {"Divinity - Original Sin 2", 2560, 1600, true, {563, 856, 1504, 231}, "16:10"},
        {"Divinity - Original Sin 2", 2560, 1080, true, {744, 587, 1121, 158}, "21:9"},
        {"Divinity - Original Sin", 1280, 720, false, {393, 483, 527, 144}, "16:9"},
        {"Divinity - Original Sin", 2560, 1080, false, {910, 724, 790, 216}, "21:9"},
        {"Divinity - Original Sin", 3440, 1440, true, {1352, 204, 863, 644}, "21:9"},
        // "21:9" without a row, and "-": derived from the nearest measured
        // row (3440x1440), by the height about the centre and the nearer edge.
        {"Divinity - Original Sin", 3840, 1600, true, {1511, 227, 959, 716}, "21:9"},
        {"Divinity - Original Sin 2", 5120, 1440, false, {1914, 942, 1412, 152}, "-"},
        // Smaller than any readable client: the values stay 0.
        {"Divinity - Original Sin 2", 1024, 768, false, {0, 0, 0, 0}, "4:3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.game) + " " + std::to_string(c.W) + "x" + std::to_string(c.H));
        host.gamepad = c.gamepad;
        host.ocrCalls = 0;
        state.rect = {};
        selectGame(QString::fromUtf8(c.game), plain(c.W, c.H, cv::Scalar(200, 200, 200)));
        run({}, 1);
        EXPECT_EQ(state.rect, c.rect);
        EXPECT_EQ(state.aspectClass, QString::fromLatin1(c.aspect));
        EXPECT_EQ(host.ocrCalls, 0);
    }
}

TEST_F(ProbeProfileRun, DivinityNeverCapturesWithoutALayout) {
    // A dark screen: every probe point matches, yet a client too small to
    // read (1100x650, of no aspect class) never captures; the log says so once.
    selectGame("Divinity - Original Sin", plain(1100, 650, cv::Scalar(0, 0, 0)));
    host.gamepad = true;
    run({ocrAnswer({"x"}, 90)}, 3);
    EXPECT_EQ(host.ocrCalls, 0);
    EXPECT_EQ(state.aspectClass, QStringLiteral("-"));
    ASSERT_EQ(logWith("Размер окна").size(), 1);
    EXPECT_TRUE(logWith("Размер окна").first().startsWith("Размер окна 1100x650 не читается"));
    EXPECT_EQ(host.statusLabel, QStringLiteral("Окно игры: НАЙДЕНО [1100x650], размер не читается"));
}

TEST_F(ProbeProfileRun, DivinityTitleAcceptsTheSecondGamesWindow) {
    selectGame("Divinity - Original Sin", plain(1920, 1080, cv::Scalar(10, 10, 10)),
               QStringLiteral("Divinity: Original Sin 2 - DOS II"));
    host.gamepad = true;
    run({ocrAnswer({"себилла"}, 90), ocrAnswer({"мы почти у цели."}, 90)}, 1);
    EXPECT_EQ(state.geometry, (capture::GameWindowGeometry{0, 0, 1920, 1080}));
    EXPECT_EQ(host.queued.size(), 1u);
}

TEST_F(ProbeProfileRun, DivinityTwoKeyboardParsesSpeakerBeforeDashAndGamepadReadsTheNameStrip) {
    // Keyboard: the dark box at the three points of the "16:9" row.
    cv::Mat keyboard = plain(1920, 1080, cv::Scalar(100, 100, 100));
    paint(keyboard, 367, 700, 19, 15, 14);
    paint(keyboard, 958, 700, 30, 25, 23);
    paint(keyboard, 1555, 700, 23, 18, 17);
    selectGame("Divinity - Original Sin 2", keyboard);
    run({ocrAnswer({"фейн - ты слишком много говоришь."}, 90)}, 1);
    ASSERT_EQ(host.queued.size(), 1u);
    EXPECT_EQ(host.queued[0],
              std::make_pair(QStringLiteral("фейн"), QStringLiteral("ты слишком много говоришь.")));
    EXPECT_EQ(host.recognised, std::vector<cv::Size>({cv::Size(1041, 106)}));

    // Gamepad: the line first, the name strip only after the gate.
    cv::Mat gamepad = plain(1920, 1080, cv::Scalar(100, 100, 100));
    paint(gamepad, 298, 526, 145, 110, 100);
    paint(gamepad, 298, 1010, 119, 91, 78);
    paint(gamepad, 1610, 526, 120, 90, 80);
    host.gamepad = true;
    host.queued.clear();
    host.recognised.clear();
    host.ocrCalls = 0;
    selectGame("Divinity - Original Sin 2", gamepad);
    run({ocrAnswer({"а - это мы ещё посмотрим."}, 60), ocrAnswer({"а - это мы ещё посмотрим."}, 90),
         ocrAnswer({"красный принц"}, 90)},
        2);
    EXPECT_EQ(host.recognised,
              std::vector<cv::Size>({cv::Size(1123, 160), cv::Size(1123, 160), cv::Size(560, 34)}));
    ASSERT_EQ(host.queued.size(), 1u);
    EXPECT_EQ(host.queued[0],
              std::make_pair(QStringLiteral("красный принц"), QStringLiteral("а - это мы ещё посмотрим.")));
    EXPECT_EQ(logWith("Разр. экрана=[16:9] 1920x1080 геймпад\r\n").size(), 1);
}

TEST_F(ProbeProfileRun, ElexSqueezesTallClientsAndNamesTheHeroWhenNoNameIsShown) {
    host.debugImages = true;
    selectGame("Elex", plain(1920, 1200, cv::Scalar(60, 60, 60)));
    state.aspectClass = QStringLiteral("16:10");
    run({ocrAnswer({}, 0), ocrAnswer({"надо найти", "дорогу к лагерю"}, 80)}, 1);
    EXPECT_EQ(state.rect, (SubtitleRect{695, 100, 500, 224}));
    const cv::Mat full = cv::imread(folder.file("log/Elex_1_1.bmp").toStdString());
    const cv::Mat linePart = cv::imread(folder.file("log/Elex_1_3.bmp").toStdString());
    EXPECT_EQ(full.size(), cv::Size(500, 224));
    EXPECT_EQ(cv::imread(folder.file("log/Elex_1_2.bmp").toStdString()).size(), cv::Size(500, 34));
    EXPECT_EQ(linePart.size(), cv::Size(500, 147));
    ASSERT_EQ(host.queued.size(), 1u);
    EXPECT_EQ(host.queued[0],
              std::make_pair(QStringLiteral("джакс"), QStringLiteral("надо найти дорогу к лагерю")));
    ASSERT_EQ(logWith("NPC=").size(), 1);
    const QString block = logWith("NPC=").first();
    EXPECT_TRUE(block.contains(">>>надо найти\r\nдорогу к лагерю\r\nИнтерфейс=audio\r\nNPC=джакс\r\n"))
        << block.toStdString();
    EXPECT_TRUE(block.contains("Разрешение экрана=1920x1200\r\n")) << block.toStdString();
    EXPECT_EQ(host.interfaceLabel, QStringLiteral("Геймплей: audio"));
}

TEST_F(ProbeProfileRun, ElexVoicesWithoutRingAndComparesWithTheLastVoicedLine) {
    selectGame("Elex", plain(1920, 1100, cv::Scalar(60, 60, 60)));
    // A, B, A again (no ring: voiced again), then a 3-letter line (it goes on:
    // the joined text's last blank counts) and a 2-letter one (noise: dropped).
    run({ocrAnswer({"<дюкс!>"}, 80), ocrAnswer({"держись ближе ко мне"}, 80), ocrAnswer({"нассира"}, 80),
         ocrAnswer({"берсерки идут сюда"}, 80), ocrAnswer({"дюкс"}, 80),
         ocrAnswer({"держись ближе ко мне"}, 80), ocrAnswer({}, 0), ocrAnswer({"ага"}, 80), ocrAnswer({}, 0),
         ocrAnswer({"ну", "да"}, 80)},
        5);
    ASSERT_EQ(host.queued.size(), 4u);
    EXPECT_EQ(host.queued[0], std::make_pair(QStringLiteral("дюкс"), QStringLiteral("держись ближе ко мне")));
    EXPECT_EQ(host.queued[1].first, QStringLiteral("нассира"));
    EXPECT_EQ(host.queued[2].second, QStringLiteral("держись ближе ко мне"));
    EXPECT_EQ(host.queued[3], std::make_pair(QStringLiteral("джакс"), QStringLiteral("ага")));
    EXPECT_EQ(logWith("Разрешение экрана=1920x1080\r\n").size(), 4);
    EXPECT_TRUE(logWith("СОВПАДЕНИЕ ДИАЛОГА").isEmpty());
}

TEST_F(ProbeProfileRun, PathfinderGateSevenAndTheFramedWindowOrigin) {
    cv::Mat scene = plain(1942, 1136, cv::Scalar(30, 30, 30));
    // The panel's corners at the moved origin (464 + 12, 762 + 46) and 985 to its right.
    paint(scene, 476, 808, 174, 155, 120);
    paint(scene, 476 + 985, 808, 174, 155, 120);
    selectGame("Pathfinder - Kingmaker", scene);
    run({ocrAnswer({"линцзы: [с улыбкой] вы правда", "хотите это знать?", "1. \"да\""}, 7),
         ocrAnswer({"линцзы: [с улыбкой] вы правда", "хотите это знать?", "1. \"да\""}, 8)},
        2);
    EXPECT_EQ(state.rect, (SubtitleRect{476, 808, 985, 168}));
    // Captured at the moved origin and doubled for recognition.
    ASSERT_EQ(host.recognised.size(), 2u);
    EXPECT_EQ(host.recognised[0], cv::Size(1970, 336));
    ASSERT_EQ(host.queued.size(), 1u);
    EXPECT_EQ(host.queued[0],
              std::make_pair(QStringLiteral("линцзы"), QStringLiteral("вы правда хотите это знать?")));
    const QString block = logWith("NPC=").value(0);
    EXPECT_TRUE(
        block.contains("Разрешение экрана=game 1942x1136\r\nНейросеть=RUS\r\n-----\r\n [с улыбкой] вы правда "
                       "хотите это знать? \r\n-----\r\nРаспознал="))
        << block.toStdString();
}

TEST_F(ProbeProfileRun, PathfinderRowsByAspectRatio) {
    struct Case {
        int W, H;
        SubtitleRect rect;
    };
    for (const Case& c :
         {Case{1920, 1080, {464, 762, 985, 168}}, Case{2560, 1440, {619, 1016, 1313, 224}},
          Case{1920, 1200, {464, 882, 985, 168}}, Case{3440, 1440, {1057, 1017, 1316, 226}}}) {
        SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H));
        selectGame("Pathfinder - Kingmaker", plain(c.W, c.H, cv::Scalar(30, 30, 30)));
        run({}, 1);
        EXPECT_EQ(state.rect, c.rect);
        EXPECT_EQ(host.ocrCalls, 0);
    }
}

TEST_F(ProbeProfileRun, NeverwinterScaleFromTheLightPairs) {
    struct Case {
        int c;
        cv::Size prepared;
    };
    // A full-screen game on a 1920x1080 screen: the second pass moves the
    // origin 34 rows down, so the pairs are read at y = 84.
    for (const Case& k : {Case{1, {676, 476}}, Case{2, {676, 476}}, Case{3, {679, 478}}}) {
        SCOPED_TRACE(k.c);
        cv::Mat scene = plain(1920, 1080, cv::Scalar(20, 20, 20));
        paint(scene, 5 * k.c, 84, 200, 200, 200);
        paint(scene, 354 * k.c, 84, 200, 200, 200);
        host.recognised.clear();
        host.queued.clear();
        host.logLines.clear();
        host.ocrCalls = 0;
        selectGame("Neverwinter Nights Enhanced Edition", scene);
        run({ocrAnswer({"тоби", "добро пожаловать в таверну.", "1. уйти"}, 90)}, 1);
        EXPECT_EQ(state.rect, (SubtitleRect{11 * k.c, 34 + 14 * k.c, 338 * k.c, 238 * k.c}));
        EXPECT_EQ(host.recognised, std::vector<cv::Size>({k.prepared}));
        ASSERT_EQ(host.queued.size(), 1u);
        EXPECT_EQ(host.queued[0],
                  std::make_pair(QStringLiteral("тоби"), QStringLiteral("добро пожаловать в таверну.")));
        EXPECT_EQ(logWith(QStringLiteral("Разрешение экрана=1920x1080 x%1\r\n").arg(k.c)).size(), 1);
    }
    // No pair: nothing captured, no pacing.
    host.sleeps.clear();
    host.ocrCalls = 0;
    selectGame("Neverwinter Nights Enhanced Edition", plain(1920, 1080, cv::Scalar(20, 20, 20)));
    run({}, 2);
    EXPECT_EQ(host.ocrCalls, 0);
    ASSERT_GE(host.sleeps.size(), 2u);
    EXPECT_EQ(std::vector<int>(host.sleeps.begin(), host.sleeps.begin() + 2), std::vector<int>({10, 10}));
}

TEST_F(ProbeProfileRun, NeverwinterOriginFollowsScreenStartDpiAndWindowMode) {
    struct Case {
        const char* what;
        int screenW, screenH;
        capture::StillWindow window; // client at (x, y), w x h
        int startDpi;
        int originX, originY; // the corrected origin the pairs and the area are read from
    };
    const Case cases[] = {
        // Full screen: the second pass adds 34 rows to the screen's own correction.
        {"full screen, 96 dpi", 1920, 1080, {"", "", 0, 0, 1920, 1080}, 96, 0, -11 + 34},
        {"full screen, 120 dpi", 1920, 1080, {"", "", 0, 0, 1920, 1080}, 120, 0, -5 + 34},
        {"1280x720 screen", 1280, 720, {"", "", 0, 0, 1280, 720}, 96, 0, -34 + 34},
        // In a window: the third pass moves the origin by (11, 45) instead.
        {"windowed", 1920, 1080, {"", "", 100, 100, 1280, 720}, 0, 100 + 11, 100 + 45},
    };
    const int c = 2;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        cv::Mat scene = plain(k.screenW, k.screenH, cv::Scalar(20, 20, 20));
        paint(scene, k.originX + 5 * c, k.originY + 50, 220, 220, 220);
        paint(scene, k.originX + 354 * c, k.originY + 50, 220, 220, 220);
        selectGame("Neverwinter Nights Enhanced Edition", scene);
        capture::StillWindow window = k.window;
        window.caption = findProfileIdentity("Neverwinter Nights Enhanced Edition")->titleSearchTitle;
        host.windowList.setWindows({window});
        sys.DPI_in_start = k.startDpi;
        host.recognised.clear();
        run({}, 1);
        EXPECT_EQ(state.rect, (SubtitleRect{k.originX - k.window.x + 11 * c, k.originY - k.window.y + 14 * c,
                                            338 * c, 238 * c}));
        EXPECT_EQ(host.recognised.size(), 1u);
    }
}

} // namespace
} // namespace glx::scan::test
