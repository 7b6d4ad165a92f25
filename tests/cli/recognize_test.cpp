// `murmurix-cli recognize` on generated 1920x1080 "Red Dead Redemption 2"
// frames: one real scan cycle (window search, layout, preparer, Tesseract).
#include "cli/cli_fixture.h"
#include "support/program_folder.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glx::cli::test {
namespace {

// One parsed output line. parseJsonLines sets all three members; a confidence of -1 there means
// the field was missing or not an integer, which keeps it apart from a real 0.
struct Voiced {
    QString speaker;
    QString text;
    int confidence = 0;
};

// Parses each stdout line as a document of its own, since the command prints one object per line
// and not an array. The checks are EXPECT because gtest's ASSERT macros need a void function. A
// malformed line therefore still adds an entry with empty strings and -1, and counts towards the
// sizes the tests compare.
std::vector<Voiced> parseJsonLines(const CliRun& run) {
    std::vector<Voiced> out;
    for (const QString& line : run.outLines()) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        const QJsonObject o = doc.object();
        // Pins the exact field set: an added field would fail here even though the three values
        // below still parse.
        EXPECT_EQ(o.size(), 3) << line.toStdString();
        out.push_back(
            {o.value("speaker").toString(), o.value("text").toString(), o.value("confidence").toInt(-1)});
    }
    return out;
}

class CliRecognize : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so every test gets its own program folder and
    // frame directory.
    glx::test::ProgramFolder folder;
    QTemporaryDir frames;

    // Saves the image, then runs the real binary on it; extra options follow the screen path, so a
    // test can add to the command line without rebuilding it.
    CliRun recognize(const QImage& image, const QString& name, const QStringList& extra = {}) {
        const QString path = savePng(image, frames.filePath(name));
        return runCliBinary(QStringList{"recognize", "--game", kRdr2, "--screen", path} + extra);
    }
};

TEST_F(CliRecognize, OneSpeakerLineIsPrintedAsJson) {
    const CliRun run = recognize(
        rdr2Frame(QStringLiteral("Артур"), QStringLiteral("Нам нужно уехать до рассвета."), 3), "one.png");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const std::vector<Voiced> voiced = parseJsonLines(run);
    // Must be fatal, because the entries are indexed right after it.
    ASSERT_EQ(voiced.size(), 1u) << run.out.toStdString();
    // The frame is drawn with a capital letter, but the command prints recognised text in lower
    // case.
    EXPECT_EQ(voiced[0].speaker, QStringLiteral("артур"));
    EXPECT_EQ(voiced[0].text, QStringLiteral("нам нужно уехать до рассвета."));
    EXPECT_GT(voiced[0].confidence, 65);
    EXPECT_LE(voiced[0].confidence, 100);
}

TEST_F(CliRecognize, TwoSpeakersGiveTwoObjectsInOrder) {
    const CliRun run =
        recognize(rdr2TwoSpeakerFrame(QStringLiteral("Сэди"), QStringLiteral("Лошади готовы."),
                                      QStringLiteral("Хозея"), QStringLiteral("Тогда едем на север."), 5),
                  "two.png");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const std::vector<Voiced> voiced = parseJsonLines(run);
    ASSERT_EQ(voiced.size(), 2u) << run.out.toStdString();
    EXPECT_EQ(voiced[0].speaker, QStringLiteral("сэди"));
    EXPECT_EQ(voiced[0].text, QStringLiteral("лошади готовы."));
    EXPECT_EQ(voiced[1].speaker, QStringLiteral("хозея"));
    EXPECT_EQ(voiced[1].text, QStringLiteral("тогда едем на север."));
}

TEST_F(CliRecognize, NoSubtitlesPrintNothing) {
    const CliRun run = recognize(rdr2EmptyFrame(7), "empty.png");
    // A screen without subtitles is a success with empty output, not an error.
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
}

TEST_F(CliRecognize, WindowOptionPlacesTheClientInALargerScreen) {
    // The game's client at (200, 120) of a 2200x1300 desktop: without
    // --window the client is the whole image, a size no layout row covers,
    // so the cycle captures nothing.
    QImage desktop(2200, 1300, QImage::Format_RGB32);
    // QImage leaves new pixels uninitialised, so the area around the client needs a defined
    // colour.
    desktop.fill(QColor(40, 40, 140));
    QPainter painter(&desktop);
    painter.drawImage(200, 120, rdr2Frame(QStringLiteral("Датч"), QStringLiteral("У меня есть план."), 2));
    painter.end();

    // The rectangle is exactly where the frame was drawn: it ends at 200 + 1920 = 2120 and 120 +
    // 1080 = 1200, inside the 2200x1300 desktop.
    const CliRun placed = recognize(desktop, "desktop.png", {"--window", "200,120,1920,1080"});
    ASSERT_EQ(placed.exitCode, 0) << placed.err.toStdString();
    const std::vector<Voiced> voiced = parseJsonLines(placed);
    ASSERT_EQ(voiced.size(), 1u) << placed.out.toStdString();
    EXPECT_EQ(voiced[0].speaker, QStringLiteral("датч"));
    EXPECT_EQ(voiced[0].text, QStringLiteral("у меня есть план."));

    // Same picture, no option: the empty result shows that --window made the difference above.
    const CliRun whole = recognize(desktop, "desktop.png");
    EXPECT_EQ(whole.exitCode, 0) << whole.err.toStdString();
    EXPECT_TRUE(whole.out.isEmpty()) << whole.out.toStdString();
}

} // namespace
} // namespace glx::cli::test
