// `murmurix-cli recognize` for every fixed-layout profile: a generated frame
// of the game's subtitle style at its 1920x1080 row and at one other row goes
// through the window search, the layout, the real preparation and Tesseract.
#include "cli/cli_fixture.h"
#include "frame_generator.h"
#include "support/program_folder.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glx::cli::test {
namespace {

struct Case {
    const char* game;
    QSize size;
    const char* speaker;  // as drawn
    const char* expected; // as the profile hands it to the voice assignment
    unsigned seed = 1;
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
    };
    for (const Case& c : cases) {
        const QString game = QString::fromUtf8(c.game);
        SCOPED_TRACE(
            QStringLiteral("%1 %2x%3").arg(game).arg(c.size.width()).arg(c.size.height()).toStdString());
        framegen::FrameRequest request{game, c.size, 4,
                                       framegen::Dialogue{QString::fromUtf8(c.speaker), line}, c.seed};
        QString error;
        const QImage frame = framegen::renderFrame(request, &error);
        ASSERT_FALSE(frame.isNull()) << error.toStdString();
        const QString path =
            savePng(frame, work.filePath(QStringLiteral("%1_%2.png").arg(c.game).arg(c.size.width())));
        const CliRun run = runCliBinary({"recognize", "--game", game, "--screen", path}, 120000);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        ASSERT_EQ(run.outLines().size(), 1) << run.out.toStdString();
        const QJsonObject voiced = QJsonDocument::fromJson(run.outLines().first().toUtf8()).object();
        EXPECT_EQ(voiced.value("speaker").toString(), QString::fromUtf8(c.expected));
        EXPECT_EQ(voiced.value("text").toString(), line.toLower());
    }
}

} // namespace
} // namespace glx::cli::test
