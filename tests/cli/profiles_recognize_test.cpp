// `murmurix-cli recognize` for every fixed-layout profile: a generated frame
// of the game's subtitle style at its 1920x1080 row and at one other row (or
// a size whose layout is derived) goes through the window search, the
// layout, the real preparation and Tesseract.
#include "cli/cli_fixture.h"
#include "frame_generator.h"
#include "support/program_folder.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>

#include <string>

#include <gtest/gtest.h>

namespace glx::cli::test {
namespace {

// `recognize` of `game` on one frame, saved as `file` in `work`: the one line
// it voices, or an empty object, the failure said, when the run fails or
// voices other than one line.
QJsonObject voicedLine(const QTemporaryDir& work, const QImage& frame, const QString& game,
                       const QString& file, const QStringList& options = {}) {
    const QString path = savePng(frame, work.filePath(file));
    const CliRun run = runCliBinary(
        QStringList{"recognize", "--game", game} + options + QStringList{"--screen", path}, 120000);
    if (run.exitCode != 0) {
        ADD_FAILURE() << run.err.toStdString();
        return {};
    }
    if (run.outLines().size() != 1) {
        ADD_FAILURE() << "not one line voiced: " << run.out.toStdString();
        return {};
    }
    return QJsonDocument::fromJson(run.outLines().first().toUtf8()).object();
}

// The frame the request asks for; a null image, the failure said, when the
// generator cannot draw it.
QImage drawn(const framegen::FrameRequest& request) {
    QString error;
    QImage frame = framegen::renderFrame(request, &error);
    if (frame.isNull()) ADD_FAILURE() << error.toStdString();
    return frame;
}

// The fidelity report's frame of the subtitle whose style seed is `seed`
// (the row's subtitle seed % 1000, over scene frame 10 times that), in the
// game's input layout or interface scale `mode`.
framegen::FrameRequest reportFrame(const QString& game, QSize size, unsigned seed,
                                   const framegen::Dialogue& d, const QString& mode = {}) {
    framegen::FrameRequest request{game, size, 10 * static_cast<int>(seed % 1000), d, seed};
    request.mode = mode;
    request.variation = framegen::randomVariation(seed);
    return request;
}

void expectVoiced(const QJsonObject& voiced, const QString& speaker, const QString& line) {
    EXPECT_EQ(voiced.value("speaker").toString(), speaker);
    EXPECT_EQ(voiced.value("text").toString(), line.toLower());
}

struct Case {
    const char* game;
    QSize size;
    const char* speaker;  // as drawn
    const char* expected; // as the profile hands it to the voice assignment
    unsigned seed = 1;
    const char* line = nullptr; // else the test's common line
};

TEST(CliRecognizeProfiles, EveryProfileReadsItsGeneratedSubtitle) {
    glx::test::ProgramFolder folder;
    QTemporaryDir work;
    const QString line = QStringLiteral("Нам нужно уходить, пока не стемнело.");
    const Case cases[] = {
        {"The Elder Scrolls Online", {1920, 1080}, "Наирин", "наирин"},
        {"The Elder Scrolls Online", {1280, 720}, "Наирин", "наирин"},
        {"Gears 5", {1920, 1080}, "Кейт", "кейт"},
        {"Gears 5", {2560, 1440}, "Кейт", "кейт"},
        {"Elden Ring", {1920, 1080}, "Мелина", "мелина"},
        {"Elden Ring", {3840, 2160}, "Мелина", "мелина"},
        {"Max Payne 3", {1920, 1080}, "", "Нет"},
        {"Max Payne 3", {2560, 1440}, "", "Нет"},
        {"Grand Theft Auto IV", {1920, 1080}, "", "Нет"},
        {"Grand Theft Auto IV", {1280, 720}, "", "Нет"},
        {"Grand Theft Auto V", {1920, 1080}, "", "Нет"},
        {"Grand Theft Auto V", {1600, 900}, "", "Нет"},
        {"Dying Light", {1920, 1080}, "Рахим", "рахим"},
        {"Dying Light", {2560, 1440}, "Рахим", "рахим"},
        {"Fallout 4", {1920, 1080}, "Престон", "престон"},
        {"Fallout 4", {1280, 720}, "Престон", "престон"},
        {"Hogwarts Legacy", {1920, 1080}, "Себастьян", "себастьян", 3},
        {"Hogwarts Legacy", {1600, 900}, "Себастьян", "себастьян"},
        // Sizes without a row of their own: the layout is derived.
        {"Fallout 4", {1366, 768}, "Престон", "престон"},
        {"Grand Theft Auto V", {1280, 800}, "", "Нет"},
        // Enlarged from 1366x768 and shrunk from 1920x1200 to the 1920x1080
        // row: the line search allows the nearby text heights, and the full
        // stop stays a full stop.
        {"Red Dead Redemption 2", {1366, 768}, "Хозея", "хозея"},
        {"Red Dead Redemption 2", {1920, 1200}, "Хозея", "хозея"},
        // A measured row whose font reaches a row above and below the row's
        // x-height on its round letters: the nearby heights find the line.
        {"Red Dead Redemption 2", {3840, 2160}, "Тамара", "тамара", 1, "Здесь кто-то был совсем недавно."},
        // Resampled boxes: the lines are found by their letters, not by the
        // hit templates' pixels.
        {"Hogwarts Legacy", {1920, 1200}, "Себастьян", "себастьян", 3},
        {"Hogwarts Legacy", {1280, 720}, "Себастьян", "себастьян"},
    };
    for (const Case& c : cases) {
        const QString game = QString::fromUtf8(c.game);
        SCOPED_TRACE(
            QStringLiteral("%1 %2x%3").arg(game).arg(c.size.width()).arg(c.size.height()).toStdString());
        const QString shown = c.line ? QString::fromUtf8(c.line) : line;
        framegen::FrameRequest request{game, c.size, 4,
                                       framegen::Dialogue{QString::fromUtf8(c.speaker), shown}, c.seed};
        const QImage frame = drawn(request);
        ASSERT_FALSE(frame.isNull());
        const QJsonObject voiced =
            voicedLine(work, frame, game, QStringLiteral("%1_%2.png").arg(c.game).arg(c.size.width()));
        expectVoiced(voiced, QString::fromUtf8(c.expected), shown);
    }
}

// "Elex" lines drawn in fonts other than the game's own: the outline fill
// loses letters and stops of their lines, the outlined letters read them
// whole, and the surer of the two readings is voiced. A window larger than
// the measured rows has its small cyan name read as captured (averaged down
// to the measured scale it blends into the scene), and a taller window's
// wider gap between two rows still joins them into one line. A smaller
// window's name is read as captured and enlarged smoothly ("сигриц" for
// "Сигрид" before), and its line keeps the dim bar of "ы" ("ть обещал, что
// это бьло") and its one-pixel full stop.
TEST(CliRecognizeProfiles, ElexReadsOtherFontsWhole) {
    glx::test::ProgramFolder folder;
    QTemporaryDir work;
    const QString game = QStringLiteral("Elex");
    // `variation`: a style drawn by framegen::randomVariation, else the
    // game's style in URW Gothic; `family` replaces the drawn font.
    struct FontCase {
        QSize size;
        unsigned variation;
        const char* family;
        const char* speaker;
        const char* line;
    };
    const char* const smith = "Кузнец просит принести ему немного железа.";
    const char* const secret = "Никому не говори, что видел меня здесь.";
    const FontCase cases[] = {
        {{1920, 1080}, 0, "URW Gothic", "Сигрид", smith},
        {{1920, 1080}, 0, "URW Gothic", "Тарек", secret},
        {{1920, 1200}, 17002, nullptr, "Сигрид", smith},
        {{2560, 1440}, 17002, nullptr, "Сигрид", smith},
        {{3840, 2160}, 17005, "URW Gothic", "Тарек", secret},
        {{1280, 720}, 17002, nullptr, "Сигрид", smith},
        {{1280, 720}, 17000, "URW Gothic", "Эбигейл", "Ты обещал, что это было в последний раз."},
        {{1280, 720}, 17006, "URW Gothic", "Элис", "Письмо нужно доставить до заката."},
        // Enlarged by whole pixels, the rims' steps cut "о снова" and "всёму".
        {{1280, 720}, 17008, nullptr, "Вера", "Он снова опоздал на целый час."},
        {{1366, 768}, 17004, nullptr, "Мира", "Стража ищет тебя по всему городу."},
    };
    int n = 0;
    for (const FontCase& c : cases) {
        const framegen::Dialogue d{QString::fromUtf8(c.speaker), QString::fromUtf8(c.line)};
        SCOPED_TRACE(QStringLiteral("%1x%2 %3: %4")
                         .arg(c.size.width())
                         .arg(c.size.height())
                         .arg(c.variation)
                         .arg(d.line)
                         .toStdString());
        framegen::FrameRequest request = c.variation ? reportFrame(game, c.size, c.variation, d)
                                                     : framegen::FrameRequest{game, c.size, 4, d, 1};
        if (c.family) {
            if (!request.variation) request.variation = framegen::StyleVariation{};
            request.variation->fontFamily = QString::fromUtf8(c.family);
        }
        const QImage frame = drawn(request);
        ASSERT_FALSE(frame.isNull());
        const QJsonObject voiced = voicedLine(work, frame, game, QStringLiteral("elex_%1.png").arg(++n));
        expectVoiced(voiced, d.speaker.toLower(), d.line);
    }
}

// Small text on the fidelity report's frames that read wrong before:
// - "Divinity - Original Sin" with a keyboard: at 1366x768 the name strip
//   starts at the capitals' top row, and the engine misread letters touching
//   the image's edge ("5рок", "пииба"); at 1680x1050 it dropped the line's
//   final full stop as a speck;
// - "Divinity - Original Sin 2" with a gamepad reads the name from a strip of
//   its own: a speck at the strip's edge read as a full stop after the name
//   ("варрик.") would give the speaker another voice; read as a block of
//   text, the strip of "Ника" at 1366x768 gave no text at all, read as one
//   line it gives the name;
// - "Neverwinter Nights Enhanced Edition" at interface scale 1 (letters 5 to
//   7 pixels high): the doubled area was read below the gate ("они залерли
//   ворота эзнутри.") and nothing was voiced;
// - the same game is read in Russian and English: a short Russian name in a
//   font whose letters English draws alike was read as an English word
//   ("kapa" for "Карл", a speaker of its own) at every interface scale;
//   above a Russian line it is read again in Russian alone.
TEST(CliRecognizeProfiles, NamesAndSmallTextAreReadWhole) {
    glx::test::ProgramFolder folder;
    QTemporaryDir work;
    const QString first = QStringLiteral("Divinity - Original Sin");
    const QString second = QStringLiteral("Divinity - Original Sin 2");
    const QString neverwinter = QStringLiteral("Neverwinter Nights Enhanced Edition");
    const struct {
        const QString& game;
        const char* mode;
        const char16_t* speaker;
        const char16_t* line;
        QSize size;
        unsigned seed;
        const char* family = nullptr; // replaces the drawn font
    } cases[] = {
        {first, "keyboard", u"Ника", u"Переправа закрыта, придётся искать другой путь.", {1366, 768}, 11000},
        {first, "keyboard", u"Брок", u"Склад пуст уже третий день подряд.", {1366, 768}, 11002},
        {first, "keyboard", u"Эбигейл", u"Ты обещал, что это было в последний раз.", {1680, 1050}, 11006},
        {second, "gamepad", u"Варрик", u"Он обещал вернуться к полудню с новостями.", {1280, 720}, 72002},
        {second,
         "gamepad",
         u"Ника",
         u"Переправа закрыта, придётся искать другой путь.",
         {1366, 768},
         72003,
         "URW Gothic"},
        {neverwinter, "x1", u"Марк", u"Они заперли ворота изнутри.", {1920, 1080}, 60002},
        {neverwinter,
         "x1",
         u"Карл",
         u"Сигнал пропал где-то возле старой станции.",
         {1920, 1080},
         60000,
         "URW Gothic"},
        {neverwinter,
         "x3",
         u"Карл",
         u"Сигнал пропал где-то возле старой станции.",
         {2560, 1440},
         60000,
         "URW Gothic"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.seed) + " " + c.mode);
        const framegen::Dialogue d{QString::fromUtf16(c.speaker), QString::fromUtf16(c.line)};
        const QString mode = QString::fromLatin1(c.mode);
        framegen::FrameRequest request = reportFrame(c.game, c.size, c.seed, d, mode);
        if (c.family) request.variation->fontFamily = QString::fromUtf8(c.family);
        const QImage frame = drawn(request);
        ASSERT_FALSE(frame.isNull());
        const QStringList options =
            mode == QLatin1String("gamepad") ? QStringList{"--gamepad"} : QStringList{};
        const QJsonObject voiced = voicedLine(work, frame, c.game, QStringLiteral("small.png"), options);
        expectVoiced(voiced, d.speaker.toLower(), d.line);
    }
}

// A font whose misreads the spelling's letter swaps do not hold: "Добро" in
// URW Gothic at 1366x768 was read "аобро", a word the engine was unsure of,
// and the one known word a letter away is voiced.
TEST(CliRecognizeProfiles, AWordTheEngineWasUnsureOfIsMended) {
    glx::test::ProgramFolder folder;
    QTemporaryDir work;
    const QString game = QStringLiteral("Max Payne 3");
    const framegen::Dialogue d{QStringLiteral("Наирин"),
                               QStringLiteral("Добро пожаловать в наш город, путник.")};
    framegen::FrameRequest request = reportFrame(game, {1366, 768}, 66004, d);
    request.variation->fontFamily = QStringLiteral("URW Gothic");
    const QImage frame = drawn(request);
    ASSERT_FALSE(frame.isNull());
    const QJsonObject voiced = voicedLine(work, frame, game, QStringLiteral("mp3.png"));
    EXPECT_EQ(voiced.value("text").toString(), d.line.toLower());
}

// "Neverwinter Nights Enhanced Edition" finds its interface scale from the
// two ends of its dialogue area's light top edge. A light scene behind the
// game's area where a larger scale's right end lies (the smaller scale's
// edge under its left end) matches that scale too: the scale whose edge is
// light all along is the one read; when the scene is light along the larger
// edge as well, the scale whose area is the game's dark panel.
TEST(CliRecognizeProfiles, NeverwinterScaleIsTheOneWhoseEdgeIsWhole) {
    glx::test::ProgramFolder folder;
    QTemporaryDir work;
    const QString game = QStringLiteral("Neverwinter Nights Enhanced Edition");
    const framegen::Dialogue d{QStringLiteral("Карл"),
                               QStringLiteral("Сигнал пропал где-то возле старой станции.")};
    framegen::FrameRequest request{game, {2560, 1600}, 4, d, 1};
    request.mode = QStringLiteral("x2");
    const QImage scene = drawn(request);
    ASSERT_FALSE(scene.isNull());
    // Scale 2's edge runs from x = 10 to 708; scale 3's right end is at 1062.
    const std::pair<const char*, QRect> scenes[] = {
        {"a light post at scale 3's right end", QRect(1058, 0, 9, 200)},
        {"a light wall from scale 2's right end on", QRect(710, 0, 600, 1000)},
    };
    for (const auto& [what, light] : scenes) {
        SCOPED_TRACE(what);
        QImage frame = scene;
        QPainter(&frame).fillRect(light, QColor(230, 230, 230));
        const QJsonObject voiced = voicedLine(work, frame, game, QStringLiteral("nwn.png"));
        expectVoiced(voiced, QStringLiteral("карл"), d.line);
    }
}

// Several images are the successive captures of the one cycle: a three-frame
// profile keeps what stays while the scene moves, and a subtitle that is
// gone from the later images is not read.
TEST(CliRecognizeProfiles, ImagesAreTheCapturesOfOneCycle) {
    glx::test::ProgramFolder folder;
    QTemporaryDir work;
    const QString game = QStringLiteral("Grand Theft Auto V");
    const QString line = QStringLiteral("Машина ждёт у заднего входа, поторопись.");
    auto image = [&](int frameIndex, bool subtitle, QSize size = {1920, 1080}) {
        framegen::FrameRequest request{game, size, frameIndex, std::nullopt, 9};
        if (subtitle) request.dialogue = framegen::Dialogue{QString(), line};
        const QImage frame = drawn(request);
        return savePng(
            frame,
            work.filePath(QStringLiteral("f%1_%2_%3.png").arg(frameIndex).arg(subtitle).arg(size.width())));
    };
    const CliRun kept = runCliBinary(
        {"recognize", "--game", game, "--screen", image(20, true), image(21, true), image(22, true)}, 120000);
    ASSERT_EQ(kept.exitCode, 0) << kept.err.toStdString();
    ASSERT_EQ(kept.outLines().size(), 1) << kept.out.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(kept.outLines().first().toUtf8()).object().value("text").toString(),
              line.toLower());

    const CliRun gone = runCliBinary(
        {"recognize", "--game", game, "--screen", image(20, true), image(21, false), image(22, false)},
        120000);
    ASSERT_EQ(gone.exitCode, 0) << gone.err.toStdString();
    EXPECT_TRUE(gone.out.isEmpty()) << gone.out.toStdString();

    const CliRun mixed = runCliBinary(
        {"recognize", "--game", game, "--screen", image(20, true), image(21, true, {1280, 720})});
    EXPECT_EQ(mixed.exitCode, 1);
    EXPECT_TRUE(mixed.err.contains("differ in size")) << mixed.err.toStdString();
}

} // namespace
} // namespace glx::cli::test
