/*
 * Renders game frames with known subtitles, cuts out the subtitle strip and sends it through the
 * recognition code that would read a real capture, so that generator and filters are checked
 * against each other. captureOf() produces the strip; the tests then look at masks, at the height
 * of the prepared image or at the text the OCR engine returns. Others check refusals, the subtitle
 * text format and the frame-writing program. Tests that read text skip that part when the Russian
 * OCR data does not load.
 */
#include "frame_generator.h"
#include "game_styles.h"

#include "recognition/box_filters.h"
#include "recognition/ocr_engine.h"
#include "recognition/rdr2_preparer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace glx::framegen {
namespace {

const QString kRdr2 = QStringLiteral("Red Dead Redemption 2");
const QString kFallout4 = QStringLiteral("Fallout 4");
const Dialogue kShort{QStringLiteral("Артур"), QStringLiteral("Нам нужно уехать до рассвета.")};
const Dialogue kLong{QStringLiteral("Артур"),
                     QStringLiteral("Я видел, чем заканчиваются твои планы, и мне это совсем не нравится.")};
const Dialogue kSadie{QStringLiteral("Сэди"), QStringLiteral("Лошади готовы.")};
const Dialogue kJavier{QStringLiteral("Хозея"), QStringLiteral("Тогда едем на север.")};

struct Rdr2Band {
    QSize size;
    int h;
    int s;
};
// Band height h and spacing s of the RDR2 line search for each size.
const Rdr2Band kRdr2Bands[] = {{{1280, 720}, 18, 2}, {{1920, 1080}, 27, 2}, {{2560, 1440}, 35, 2}};

QString sizeText(QSize size) {
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// Does nothing unless GLX_FRAMEGEN_DUMP names a directory, which is created on demand. An empty
// image is passed over, since imwrite cannot encode one.
void dump(const QString& name, const cv::Mat& image) {
    const QString dir = qEnvironmentVariable("GLX_FRAMEGEN_DUMP");
    if (dir.isEmpty() || image.empty()) return;
    QDir().mkpath(dir);
    cv::imwrite((dir + "/" + name).toStdString(), image);
}

// Renders one frame and returns its subtitle strip as BGR. On failure it records a failed
// expectation and returns an empty Mat, so a caller still has to cope with an empty image.
cv::Mat captureOf(const QString& game, QSize size, const std::optional<Dialogue>& dialogue, int frame = 3,
                  const std::optional<Dialogue>& second = std::nullopt) {
    QString error;
    const QImage image = renderFrame({game, size, frame, dialogue, 7, second}, &error);
    EXPECT_FALSE(image.isNull()) << error.toStdString();
    if (image.isNull()) return {};
    EXPECT_EQ(image.size(), size);
    // The rectangle is unwrapped only after the frame has rendered; a game or size the generator
    // refuses has already returned above.
    const QRect rect = *subtitleRect(game, size);
    // A cv::Rect view shares the pixels of the whole frame. The clone gives the strip a buffer of
    // its own, which callers then hand to the in-place preparer.
    return toBgr(image)(cv::Rect(rect.x(), rect.y(), rect.width(), rect.height())).clone();
}

// Edit distance kept in a single row: before round i, row[j] is the distance from the first i - 1
// characters of a to the first j of b. For "кот" and "кит" the row goes 0 1 2 3, then 1 0 1 2, 2 1
// 1 2 and 3 2 2 1, so the result is 1. An empty a gives the length of b.
int levenshtein(const QString& a, const QString& b) {
    std::vector<int> row(static_cast<size_t>(b.size()) + 1);
    for (size_t j = 0; j < row.size(); ++j)
        row[j] = static_cast<int>(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            // The old row[j] is saved before it is overwritten, because the next column needs it
            // as its diagonal.
            const int up = row[static_cast<size_t>(j)];
            row[static_cast<size_t>(j)] = std::min(
                {up + 1, row[static_cast<size_t>(j - 1)] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row.back();
}

TEST(FrameGenerator, KnowsItsGamesAndRefusesTheRest) {
    EXPECT_TRUE(supportedGames().contains(kRdr2));
    EXPECT_TRUE(supportedGames().contains(kFallout4));
    // Both rectangles are centred on the frame: 530 + 860 + 530 and 326 + 1268 + 326 each make
    // 1920.
    EXPECT_EQ(subtitleRect(kRdr2, {1920, 1080}), QRect(530, 800, 860, 154));
    EXPECT_EQ(subtitleRect(kFallout4, {1920, 1080}), QRect(326, 807, 1268, 254));
    QString error;
    // A refusal shows as a null image. The three cases are a size, a game and a text of 60 words
    // that the generator does not take.
    EXPECT_TRUE(renderFrame({kRdr2, {1000, 1000}, 0, kShort, 1}, &error).isNull());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(renderFrame({"Unknown", {1920, 1080}, 0, kShort, 1}, &error).isNull());
    const Dialogue endless{"Артур", QStringList(60, QStringLiteral("слово")).join(' ')};
    EXPECT_TRUE(renderFrame({kRdr2, {1920, 1080}, 0, endless, 1}, &error).isNull());
    // Two speakers: each must fit a single row, and only the grey centred style shows them.
    error.clear();
    // The error was cleared first, so a text left by an earlier refusal cannot satisfy the check.
    // kSadie fits one row; kLong, as the second speaker, needs two and is what causes the refusal.
    EXPECT_TRUE(renderFrame({kRdr2, {1920, 1080}, 0, kSadie, 1, kLong}, &error).isNull());
    EXPECT_TRUE(error.contains(QStringLiteral("one row"))) << error.toStdString();
    error.clear();
    EXPECT_TRUE(renderFrame({kFallout4, {1920, 1080}, 0, kSadie, 1, kJavier}, &error).isNull());
    EXPECT_FALSE(error.isEmpty());
}

// Five lines of input give three subtitles: the comment and the blank line are dropped and outer
// spaces are trimmed. A line without ^ has an empty speaker, and || separates two speakers shown
// at once.
TEST(FrameGenerator, SubtitleTextRoundTrips) {
    const std::vector<Subtitle> parsed =
        parseSubtitles(QStringLiteral("# a comment\n"
                                      "Артур^Нам пора.\n"
                                      "\n"
                                      "  Без имени.  \n"
                                      "Сэди^Лошади готовы.||Хозея^Тогда едем.\n"));
    // A wrong count ends the test here, since the checks below index up to parsed[2].
    ASSERT_EQ(parsed.size(), 3u);
    EXPECT_EQ(parsed[0].first.speaker, QStringLiteral("Артур"));
    EXPECT_EQ(parsed[0].first.line, QStringLiteral("Нам пора."));
    EXPECT_FALSE(parsed[0].second);
    EXPECT_TRUE(parsed[1].first.speaker.isEmpty());
    EXPECT_EQ(parsed[1].first.line, QStringLiteral("Без имени."));
    ASSERT_TRUE(parsed[2].second);
    EXPECT_EQ(parsed[2].first.speaker, QStringLiteral("Сэди"));
    EXPECT_EQ(parsed[2].first.line, QStringLiteral("Лошади готовы."));
    EXPECT_EQ(parsed[2].second->speaker, QStringLiteral("Хозея"));
    EXPECT_EQ(parsed[2].second->line, QStringLiteral("Тогда едем."));
    EXPECT_EQ(formatSubtitle(parsed[0]), QStringLiteral("Артур^Нам пора."));
    EXPECT_EQ(formatSubtitle(parsed[2]), QStringLiteral("Сэди^Лошади готовы.||Хозея^Тогда едем."));
}

// Without dialogue, anything the filters mark as text would come from the background, and would
// later spoil line counts and OCR. So the bare scene must differ between frames 1 and 2 yet leave
// every mask free of ink.
TEST(FrameGenerator, SceneMovesAndKeepsClearOfTextColours) {
    for (const Rdr2Band& band : kRdr2Bands) {
        const cv::Mat first = captureOf(kRdr2, band.size, std::nullopt, 1);
        const cv::Mat second = captureOf(kRdr2, band.size, std::nullopt, 2);
        EXPECT_GT(cv::norm(first, second, cv::NORM_L1), 0.0) << "the scene stands still";
        const cv::Mat mask = recognition::rdr2Mask(first, sizeText(band.size));
        ASSERT_FALSE(mask.empty());
        // Ink is 0 in the mask, so the zeros are counted and not the non-zero pixels.
        EXPECT_EQ(cv::countNonZero(mask == 0), 0)
            << "scene pixels read as text at " << sizeText(band.size).toStdString();
    }
    const cv::Mat strip = captureOf(kFallout4, {1920, 1080}, std::nullopt);
    cv::Mat name;
    cv::Mat line;
    recognition::fallout4NameFilter(strip, name, 38);
    recognition::fallout4LineFilter(strip, line, 38);
    // The Fallout 4 filters return colour images while countNonZero takes a single channel, hence
    // the conversion to grey before looking for black.
    cv::Mat grey;
    cv::cvtColor(name, grey, cv::COLOR_BGR2GRAY);
    EXPECT_EQ(cv::countNonZero(grey == 0), 0);
    cv::cvtColor(line, grey, cv::COLOR_BGR2GRAY);
    EXPECT_EQ(cv::countNonZero(grey == 0), 0);
}

// The RDR2 preparer stacks one band per line it accepts: s white rows, then
// h rows and s white rows per line.
TEST(FrameGenerator, Rdr2LinesPassTheLineSearch) {
    for (const Rdr2Band& band : kRdr2Bands) {
        for (const auto& [dialogue, lines] : {std::pair{kShort, 1}, std::pair{kLong, 2}}) {
            cv::Mat image = captureOf(kRdr2, band.size, dialogue);
            dump(QStringLiteral("rdr2_%1_%2_capture.png").arg(sizeText(band.size)).arg(lines), image);
            // prepareRdr2() replaces the image in place, so the raw capture has to be dumped
            // before this call.
            recognition::prepareRdr2(image, sizeText(band.size));
            dump(QStringLiteral("rdr2_%1_%2_prepared.png").arg(sizeText(band.size)).arg(lines), image);
            // At 1280x720 with h 18 and s 2, one line gives 2 + 20 = 22 rows and two give 42. A
            // missed or an extra line changes the height by h + s, which makes the height a line
            // count.
            EXPECT_EQ(image.rows, band.s + lines * (band.h + band.s))
                << sizeText(band.size).toStdString() << ", " << lines << " line(s)";
        }
    }
}

// Two speakers at once: each on a row of its own, both kept by the line search.
TEST(FrameGenerator, Rdr2TwoSpeakersGiveTwoLines) {
    for (const Rdr2Band& band : kRdr2Bands) {
        // Both dialogues are short enough for one row each, so two accepted lines mean two
        // speakers and not a wrapped text.
        cv::Mat image = captureOf(kRdr2, band.size, kSadie, 5, kJavier);
        dump(QStringLiteral("rdr2_%1_two_capture.png").arg(sizeText(band.size)), image);
        dump(QStringLiteral("rdr2_%1_two_mask.png").arg(sizeText(band.size)),
             recognition::rdr2Mask(image, sizeText(band.size)));
        recognition::prepareRdr2(image, sizeText(band.size));
        dump(QStringLiteral("rdr2_%1_two_prepared.png").arg(sizeText(band.size)), image);
        EXPECT_EQ(image.rows, band.s + 2 * (band.h + band.s)) << sizeText(band.size).toStdString();
    }

    recognition::TessEngine engine;
    // The row counts above have been checked by now; without the language data only the reading is
    // skipped.
    if (!engine.init({}, "rus")) GTEST_SKIP() << "no Russian OCR data";
    cv::Mat image = captureOf(kRdr2, {1920, 1080}, kSadie, 5, kJavier);
    recognition::prepareRdr2(image, "1920x1080");
    const QStringList lines = engine.recognise(recognition::toGreyMask(image)).lines;
    // Must stop the test on a mismatch, because both lines are indexed next.
    ASSERT_EQ(lines.size(), 2) << lines.join(" | ").toStdString();
    // The expected text is lower-cased but the reading is not, so the engine has to deliver lower
    // case itself. Speaker and line are joined by a colon and a space, as drawn in the frame.
    EXPECT_EQ(lines[0].simplified(), (kSadie.speaker + ": " + kSadie.line).toLower());
    EXPECT_EQ(lines[1].simplified(), (kJavier.speaker + ": " + kJavier.line).toLower());
}

// Every row the sample dialogue file draws passes the line search at every
// size: the samples are what demos and hand checks are made of.
TEST(FrameGenerator, Rdr2SampleDialoguesPassTheLineSearch) {
    QFile file(QStringLiteral(GLX_SOURCE_DIR "/tools/subtitle-frames/dialogues_ru.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::vector<Subtitle> samples = parseSubtitles(QString::fromUtf8(file.readAll()));
    ASSERT_GE(samples.size(), 5u);
    // Guards the loop below: without a two-speaker sample in the file it would pass without trying
    // that layout.
    ASSERT_TRUE(
        std::any_of(samples.begin(), samples.end(), [](const Subtitle& s) { return s.second.has_value(); }));
    for (const Rdr2Band& band : kRdr2Bands) {
        const SizeStyle* size = findSize(*findStyle(kRdr2), band.size);
        ASSERT_NE(size, nullptr);
        for (const Subtitle& sample : samples) {
            cv::Mat image = captureOf(kRdr2, band.size, sample.first, 2, sample.second);
            // The upper row's x-height band holds ink only when two rows are drawn.
            const cv::Mat mask = recognition::rdr2Mask(image, sizeText(band.size));
            // Takes the fontPx / 3 pixel rows directly above the first baseline; rowRange leaves
            // out its end row. The mask is made before prepareRdr2() overwrites the image.
            const cv::Mat upper = mask.rowRange(size->firstBaseline - size->fontPx / 3, size->firstBaseline);
            // The number of rows is measured and not derived from sample.second, since a single
            // speaker's long line also wraps onto two rows.
            const int rows = cv::countNonZero(upper == 0) > 0 ? 2 : 1;
            recognition::prepareRdr2(image, sizeText(band.size));
            EXPECT_EQ(image.rows, band.s + rows * (band.h + band.s))
                << sizeText(band.size).toStdString() << ": " << formatSubtitle(sample).toStdString();
        }
    }
}

// The program: a dialogue file with one and two speakers gives a frame per
// subtitle plus blanks, and a truth line per frame in the file's own form.
TEST(FrameGenerator, ProgramWritesFramesAndTruth) {
    QTemporaryDir work;
    const QString text = work.filePath("dialogues.txt");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# two subtitles\nАртур^Нам нужно уехать до рассвета.\n"
               "Сэди^Лошади готовы.||Хозея^Тогда едем на север.\n");
    // Closing flushes the text to disk before the program opens the file.
    file.close();
    QProcess program;
    program.start(QStringLiteral(GLX_BINARY_DIR "/tools-bin/subtitle-frames"),
                  {"--game", kRdr2, "--size", "1280x720", "--text", text, "--out", work.filePath("out"),
                   "--frames-per-line", "1", "--blank", "1"});
    // False when the program could not start or runs longer than two minutes; the exit code is
    // meaningful only after this.
    ASSERT_TRUE(program.waitForFinished(120000));
    ASSERT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    QFile truth(work.filePath("out/truth.txt"));
    ASSERT_TRUE(truth.open(QIODevice::ReadOnly));
    // One blank precedes each subtitle, so two subtitles at one frame each give 2 * (1 + 1) = 4
    // frames. A blank frame keeps both separators with nothing between or after them.
    EXPECT_EQ(QString::fromUtf8(truth.readAll()),
              QStringLiteral("frame_0001.png^^\n"
                             "frame_0002.png^Артур^Нам нужно уехать до рассвета.\n"
                             "frame_0003.png^^\n"
                             "frame_0004.png^Сэди^Лошади готовы.||Хозея^Тогда едем на север.\n"));
    for (int i = 1; i <= 4; ++i) {
        // The number is padded with zeros to four digits: 1 becomes frame_0001.png.
        const QImage frame(work.filePath(QStringLiteral("out/frame_%1.png").arg(i, 4, 10, QLatin1Char('0'))));
        EXPECT_EQ(frame.size(), QSize(1280, 720)) << i;
    }
    // The two-speaker frame is the one a direct request renders.
    const QImage direct = renderFrame({kRdr2, {1280, 720}, 3, kSadie, 1, kJavier});
    EXPECT_EQ(QImage(work.filePath("out/frame_0004.png")).convertToFormat(QImage::Format_RGB32), direct);
}

TEST(FrameGenerator, Rdr2PreparedLinesReadBack) {
    recognition::TessEngine engine;
    if (!engine.init({}, "rus")) GTEST_SKIP() << "no Russian OCR data";
    cv::Mat image = captureOf(kRdr2, {1920, 1080}, kLong);
    recognition::prepareRdr2(image, "1920x1080");
    const recognition::OcrResult result = engine.recognise(recognition::toGreyMask(image));
    // The dialogue wraps onto two rows, so the lines read are joined by a space before comparing
    // with the unwrapped text.
    const QString read = result.lines.join(' ').simplified();
    const QString truth = (kLong.speaker + ": " + kLong.line).toLower();
    // The limit follows the length: the truth has 75 characters, and 75 / 20 allows 3 wrong ones.
    EXPECT_LE(levenshtein(read, truth), truth.size() / 20) << read.toStdString();
}

TEST(FrameGenerator, Fallout4NameAndLineSplitByTheirFilters) {
    recognition::TessEngine engine;
    const bool ocr = engine.init({}, "rus");
    // The strip holds the speaker and the line together; each filter must pick its own part out of
    // the same pixels.
    const cv::Mat strip = captureOf(kFallout4, {1920, 1080}, kShort);
    dump("fallout4_1920x1080_capture.png", strip);
    cv::Mat name;
    cv::Mat line;
    recognition::fallout4NameFilter(strip, name, 38);
    recognition::fallout4LineFilter(strip, line, 38);
    dump("fallout4_1920x1080_name.png", name);
    dump("fallout4_1920x1080_line.png", line);
    cv::Mat grey;
    cv::cvtColor(name, grey, cv::COLOR_BGR2GRAY);
    // The ink counts are a coarse check that also runs without OCR data, which is why the skip
    // comes only after them.
    EXPECT_GT(cv::countNonZero(grey == 0), 50);
    cv::cvtColor(line, grey, cv::COLOR_BGR2GRAY);
    EXPECT_GT(cv::countNonZero(grey == 0), 200);
    if (!ocr) GTEST_SKIP() << "no Russian OCR data";
    EXPECT_EQ(engine.recognise(recognition::toGreyMask(name)).lines.join(' ').simplified(),
              kShort.speaker.toLower());
    const QString read = engine.recognise(recognition::toGreyMask(line)).lines.join(' ').simplified();
    // The name above must read back exactly, while the longer line may differ by two edits.
    EXPECT_LE(levenshtein(read, kShort.line.toLower()), 2) << read.toStdString();
}

} // namespace
} // namespace glx::framegen
