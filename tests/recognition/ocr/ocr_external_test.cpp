/*
 * Checks the OCR route that runs a command-line program and reads the table it writes.
 * readTsvWords() is tested on a stored table and on tables without words, recogniseExternally() on
 * real runs in a program folder of the test's own, where the picture and the table pass through
 * temp/. Its answer has two kinds of nothing: no value for an image without pixels, and an empty
 * list when the picture cannot be saved or the program does not run.
 */
#include "recognition/ocr_external.h"

#include "ocr_test_images.h"
#include "support/program_folder.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace glx::recognition {
namespace {

// A file that cannot be opened reads as an empty string, so the table test rules that out before
// it looks at words.
QString readFixture(const QString& name) {
    QFile file(test::fixturePath(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(OcrTsv, WordsAboveTheThresholdUnlessTooManyAreLow) {
    const QString tsv = readFixture("words.tsv");
    ASSERT_FALSE(tsv.isEmpty());
    // The fixture has six words (96.5, 91.2, 45, 12.3, 70, 88), one word row
    // without text, rows of other levels, a CR LF row, an empty row and runs
    // of tabs and blanks between fields.
    struct Case {
        int threshold;
        int allowedLow;
        const char* expected;
    };
    // Words below the threshold are dropped, but if more than allowedLow are, the answer is empty.
    // At 50 the words with 45 and 12.3 are low: two allowed keeps the other four, one allowed
    // gives nothing. At 91 four are low and 91.2 just stays; at 92 it falls too. At 100 all six
    // are low and allowed, yet none is left.
    const Case cases[] = {
        {0, 0, "Привет, странник. куда ь мы идём? "},
        {50, 2, "Привет, странник. мы идём? "},
        {50, 1, ""},
        {91, 4, "Привет, странник. "},
        {91, 3, ""},
        {92, 5, "Привет, "},
        {100, 6, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readTsvWords(tsv, c.threshold, c.allowedLow), QString::fromUtf8(c.expected))
            << "threshold " << c.threshold << ", allowed " << c.allowedLow;
}

TEST(OcrTsv, TablesWithoutWordsGiveNothing) {
    // The last table is a word row that ends after its confidence, with no text field.
    for (const char* tsv : {"", "level\tpage_num\tconf\ttext\n", "\n\n\n", "5 1 1 1 1 1 0 0 9 9 95.0\n"})
        EXPECT_EQ(readTsvWords(QString::fromUtf8(tsv), 0, 2), QString()) << tsv;
}

class OcrExternalTest : public ::testing::Test {
protected:
    test::ProgramFolder m_folder{false};
    test::RecordingHost m_host;
};

TEST_F(OcrExternalTest, CommandLineProgramReadsTheStrip) {
    const cv::Mat strip = test::renderSubtitle(test::stripLines(), test::stripLayout());
    const auto lines = recogniseExternally(strip, {QStringLiteral("tesseract"), 0, 2}, m_host);
    ASSERT_TRUE(lines.has_value());
    // Both lines of the image come back joined into one, unlike the result of OcrRecogniser, which
    // keeps them apart.
    ASSERT_EQ(lines->size(), 1);
    // Words each followed by one blank; the program may miss a full stop.
    const QString line = lines->first();
    EXPECT_TRUE(line.endsWith(QLatin1Char(' ')) && !line.endsWith(QStringLiteral("  ")))
        << line.toStdString();
    QString words = line.toLower();
    words.remove(QLatin1Char('.'));
    EXPECT_EQ(words.split(QLatin1Char(' '), Qt::SkipEmptyParts),
              QStringLiteral(
                  "артур: не стой столбом, помоги мне с лошадьми нам нужно уйти до рассвета, пока они не "
                  "вернулись")
                  .split(QLatin1Char(' ')));
    // The picture and the table stay in temp/ after the call, which is why the next test has to
    // deal with an old table.
    EXPECT_TRUE(QFileInfo(m_folder.file("temp/temp.png")).isFile());
    EXPECT_TRUE(QFileInfo(m_folder.file("temp/out.tsv")).isFile());
    EXPECT_GE(m_host.pumps, 1);
}

TEST_F(OcrExternalTest, ProgramThatDoesNotRunGivesNoLineEvenWithAnOldTable) {
    const cv::Mat strip = test::renderSubtitle({QStringLiteral("Текст")});
    const QString marker = m_folder.file("temp/started");
    // The second name would run a command if it ever went through a shell.
    for (const QString& program :
         {m_folder.file("missing/tesseract"), QStringLiteral("tesseract; touch ") + marker, QString()}) {
        SCOPED_TRACE(program.toStdString());
        // Written anew for each program. It holds readable words, so a call that took it for the
        // output of its own run would return a line.
        m_folder.write("temp/out.tsv", readFixture("words.tsv").toUtf8());
        const auto lines = recogniseExternally(strip, {program, 0, 2}, m_host);
        ASSERT_TRUE(lines.has_value());
        EXPECT_TRUE(lines->isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(marker));
}

TEST_F(OcrExternalTest, ImagesThatCannotBeSavedGiveNothing) {
    EXPECT_FALSE(recogniseExternally(cv::Mat(), {}, m_host).has_value());
    EXPECT_FALSE(QFileInfo::exists(m_folder.file("temp/temp.png")));

    // The old picture must not be read in place of the two-channel image, which cannot be saved as
    // PNG.
    m_folder.write("temp/temp.png", "left from an earlier run");
    const auto lines = recogniseExternally(cv::Mat(8, 8, CV_8UC2, cv::Scalar::all(0)), {}, m_host);
    ASSERT_TRUE(lines.has_value());
    EXPECT_TRUE(lines->isEmpty());
}

} // namespace
} // namespace glx::recognition
