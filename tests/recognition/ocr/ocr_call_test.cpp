/*
 * Runs OcrRecogniser::recognise() on rendered subtitle images and checks the text helpers on
 * tables. The fixture gives each of its tests a fresh program folder, recogniser and recording
 * host; a test hands over an image with a game language code, then compares lines, confidence and
 * status, and often what the host recorded. Some tests call again from a pumped event or from
 * several threads, and one holds the kept engine to freshly initialised ones. The tables at the
 * end feed tesseractLanguage() and splitRecognisedText() directly, with no image or engine.
 */
#include "recognition/ocr.h"

#include "ocr_test_images.h"
#include "support/program_folder.h"

#include <QFile>
#include <QRegularExpression>
#include <QTimer>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace glx::recognition {
namespace {

using test::RecordingHost;
using test::renderSubtitle;

// An absolute path, so the test that links to it needs the Russian data installed in this very
// place. On Unix a link to a missing file can still be made; the recognition after it would then
// fail.
const QString kSystemRus = QStringLiteral("/usr/share/tesseract-ocr/5/tessdata/rus.traineddata");

// Every test runs in a program folder of its own, whose tessdata/ is empty
// unless the test fills it.
class OcrCallTest : public ::testing::Test {
protected:
    // Declared before the recogniser, so it is set up first and, as members are destroyed in
    // reverse order, outlives it.
    test::ProgramFolder m_folder{false};
    OcrRecogniser m_ocr;
    RecordingHost m_host;
};

TEST_F(OcrCallTest, TwoLineUpperCaseSubtitleGivesTwoLowerCasedLines) {
    const OcrResult r = m_ocr.recognise(
        renderSubtitle({QStringLiteral("ПРИВЕТ, СТРАННИК."), QStringLiteral("Куда путь ДЕРЖИШЬ?")}), "RUS",
        m_host);

    EXPECT_EQ(r.status, OcrStatus::Recognised);
    EXPECT_EQ(r.lines,
              QStringList({QStringLiteral("привет, странник."), QStringLiteral("куда путь держишь?")}));
    // Only a lower bound: the exact figure depends on the engine, its data and the rendered font.
    EXPECT_GT(r.confidence, 65);
    // The words the engine was less sure of are words of the lines, in small
    // letters, without their signs.
    const QStringList words = r.lines.join(u' ').split(
        QRegularExpression(QStringLiteral("[^\\w]+"), QRegularExpression::UseUnicodePropertiesOption),
        Qt::SkipEmptyParts);
    // Checks membership only, so an empty list of unsure words passes too.
    for (const QString& word : r.unsureWords)
        EXPECT_TRUE(words.contains(word)) << word.toStdString();
    EXPECT_EQ(r.confidenceText, QString::number(r.confidence));
    EXPECT_EQ(r.meanWordConfText, r.confidenceText);
    EXPECT_EQ(r.orientationText, QStringLiteral("Ориентация: Up"));
    EXPECT_EQ(r.writingDirectionText, QStringLiteral("Направление письма: LTR"));
    // A successful call shows no message and clicks nothing, yet it has to let events run at least
    // once while it waits.
    EXPECT_TRUE(m_host.messages.isEmpty());
    EXPECT_EQ(m_host.startStopClicks, 0);
    EXPECT_GE(m_host.pumps, 1);
}

TEST_F(OcrCallTest, BenchmarkStripReadsAsItsTwoLines) {
    const cv::Mat strip =
        cv::imread(test::fixturePath("strip_1920x1080.png").toStdString(), cv::IMREAD_COLOR);
    // cv::imread() reports a missing or unreadable file by an empty matrix, not an exception. The
    // size check therefore also stops the test when the fixture is absent.
    ASSERT_EQ(strip.size(), cv::Size(860, 154));
    QStringList expected = test::stripLines();
    // The result comes back in small letters, so the capitals of the source lines have to go
    // before the comparison.
    for (QString& line : expected)
        line = line.toLower();
    const OcrResult r = m_ocr.recognise(strip, "RUS", m_host);
    EXPECT_EQ(r.lines, expected);
    EXPECT_GT(r.confidence, 65);
}

TEST_F(OcrCallTest, BlankLineBetweenParagraphsStaysAnEmptyLine) {
    // The engine tells paragraphs apart by the short last line and the indent.
    const cv::Mat image = renderSubtitle(
        {QStringLiteral("Первый абзац текста, который идёт"), QStringLiteral("дальше."),
         QStringLiteral("    Второй абзац текста начинается"), QStringLiteral("с отступа и идёт дальше.")},
        {860, 260, 34, 48, 16});
    const OcrResult r = m_ocr.recognise(image, "RUS", m_host);
    // Four drawn lines give five entries: the empty one marks the paragraph break, and the blanks
    // that made the indent are not part of the text.
    EXPECT_EQ(r.lines,
              QStringList({QStringLiteral("первый абзац текста, который идёт"), QStringLiteral("дальше."),
                           QString(), QStringLiteral("второй абзац текста начинается"),
                           QStringLiteral("с отступа и идёт дальше.")}));
}

TEST_F(OcrCallTest, RusPlusEngReadsBothScripts) {
    const OcrResult r = m_ocr.recognise(
        renderSubtitle({QStringLiteral("Aribeth: Добро пожаловать в Neverwinter.")}), "RUS+ENG", m_host);
    EXPECT_EQ(r.status, OcrStatus::Recognised);
    // Latin and Cyrillic words share one line here; both have to survive, and both come back in
    // small letters.
    EXPECT_EQ(r.lines, QStringList({QStringLiteral("aribeth: добро пожаловать в neverwinter.")}));
}

TEST_F(OcrCallTest, ImagesWithoutTextGiveNoLines) {
    struct Case {
        const char* name;
        cv::Mat image;
        OcrStatus status;
    };
    // An image in a usable format in which nothing is found counts as Recognised with no lines,
    // down to a single pixel. An empty matrix, two channels or 16-bit depth give RecognitionFailed
    // instead. Lines and confidence are the same in both cases, so only the status tells them
    // apart.
    const Case cases[] = {
        {"all white strip", cv::Mat(154, 860, CV_8UC3, cv::Scalar::all(255)), OcrStatus::Recognised},
        {"1x1 white", cv::Mat(1, 1, CV_8UC3, cv::Scalar::all(255)), OcrStatus::Recognised},
        {"1x1 black", cv::Mat(1, 1, CV_8UC3, cv::Scalar::all(0)), OcrStatus::Recognised},
        {"no pixels", cv::Mat(), OcrStatus::RecognitionFailed},
        {"two channels", cv::Mat(20, 20, CV_8UC2, cv::Scalar::all(255)), OcrStatus::RecognitionFailed},
        {"16-bit grey", cv::Mat(20, 20, CV_16UC1, cv::Scalar::all(0)), OcrStatus::RecognitionFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OcrResult r = m_ocr.recognise(c.image, "RUS", m_host);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.lines.isEmpty());
        EXPECT_EQ(r.confidence, 0);
        EXPECT_EQ(r.confidenceText, QStringLiteral("0"));
    }
    // Checked after all six calls on the shared host: even RecognitionFailed stays silent. The
    // message and the click on Start/Stop go with a failed initialisation, which is tested below.
    EXPECT_TRUE(m_host.messages.isEmpty());
    EXPECT_EQ(m_host.startStopClicks, 0);
}

TEST_F(OcrCallTest, GreyAndBgraHandOverReadTheSameAsBgr) {
    const cv::Mat bgr = renderSubtitle(test::stripLines(), test::stripLayout());
    cv::Mat grey;
    cv::Mat bgra;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
    const OcrResult fromBgr = m_ocr.recognise(bgr, "RUS", m_host);
    // Without this check three equally empty results would agree with each other and the test
    // would prove nothing.
    ASSERT_EQ(fromBgr.lines.size(), 2);
    for (const cv::Mat& image : {grey, bgra}) {
        const OcrResult r = m_ocr.recognise(image, "RUS", m_host);
        EXPECT_EQ(r.lines, fromBgr.lines);
        EXPECT_EQ(r.confidence, fromBgr.confidence);
    }
}

TEST_F(OcrCallTest, LanguageThatCannotBeInitialisedShowsTheMessageOnceAndStops) {
    const cv::Mat image = renderSubtitle({QStringLiteral("Текст")});
    // A single bad part spoils the whole code: "RUS+XYZ" fails although its first half is fine.
    // The last three codes already map to an empty language name, as the table for
    // tesseractLanguage() below shows, and have to end in the same failure.
    for (const char* code : {"XYZ", "RUS+XYZ", "../rus", "", "RUS+"}) {
        SCOPED_TRACE(code);
        // A new host for each code, so that one message and one click are counted per call and do
        // not add up over the loop.
        RecordingHost host;
        const OcrResult r = m_ocr.recognise(image, QString::fromUtf8(code), host);
        EXPECT_EQ(r.status, OcrStatus::InitFailed);
        EXPECT_TRUE(r.lines.isEmpty());
        EXPECT_EQ(r.confidence, 0);
        EXPECT_EQ(host.messages, QStringList({kOcrInitFailedMessage}));
        EXPECT_EQ(host.startStopClicks, 1);
    }
    // Five failed initialisations must not leave a single engine behind.
    EXPECT_EQ(m_ocr.keptEngineCount(), 0);
    // A failed language leaves the recogniser usable.
    EXPECT_EQ(m_ocr.recognise(image, "RUS", m_host).lines, QStringList({QStringLiteral("текст")}));
}

TEST_F(OcrCallTest, ProgramFolderDataComeBeforeTheSystemData) {
    const cv::Mat image = renderSubtitle({QStringLiteral("Текст")});
    // Broken data in the program folder are used, and fail, for "rus" only;
    // "rus+eng" needs eng.traineddata there too, so it falls back to the system.
    m_folder.write("tessdata/rus.traineddata", "not a language file");
    // An empty folder name stands for the system data. The program folder is chosen only when it
    // holds a file for each language in the code, so "rus" finds it and "rus+eng" does not.
    EXPECT_EQ(tessdataFolderFor("rus"), m_folder.path() + "/tessdata");
    EXPECT_EQ(tessdataFolderFor("rus+eng"), QString());
    EXPECT_EQ(m_ocr.recognise(image, "RUS", m_host).status, OcrStatus::InitFailed);
    EXPECT_EQ(m_host.messages.size(), 1);
    // Still reads the text although rus.traineddata in the program folder is broken, because this
    // code takes both languages from the system data.
    EXPECT_EQ(m_ocr.recognise(image, "RUS+ENG", m_host).lines, QStringList({QStringLiteral("текст")}));

    // The broken file has to go first, as QFile::link() does not replace an existing name.
    ASSERT_TRUE(QFile::remove(m_folder.file("tessdata/rus.traineddata")));
    ASSERT_TRUE(QFile::link(kSystemRus, m_folder.file("tessdata/rus.traineddata")));
    // The same recogniser failed on this language a few lines above. With good data in place it
    // has to try again and not hold on to the failure.
    EXPECT_EQ(m_ocr.recognise(image, "RUS", m_host).lines, QStringList({QStringLiteral("текст")}));
}

TEST_F(OcrCallTest, KeptEngineAnswersAsAFreshEngineOverASequenceOfImages) {
    const std::vector<cv::Mat> images = {
        renderSubtitle({QStringLiteral("ПРИВЕТ, СТРАННИК."), QStringLiteral("Куда путь держишь?")}),
        renderSubtitle({QStringLiteral("Лидия: Я клянусь защищать тебя.")}, {600, 80, 28, 40, 12}),
        cv::Mat(154, 860, CV_8UC3, cv::Scalar::all(255)),
        renderSubtitle(test::stripLines(), test::stripLayout()),
        renderSubtitle({QStringLiteral("Ржавые гвозди, щётка и ёж.")}, {860, 90, 40, 48, 20}),
    };
    // Twice through, so every image also follows a different one.
    for (int round = 0; round < 2; ++round) {
        // Each image is read by a new engine, which cannot carry anything over from earlier
        // images, and by the kept one, which could. A difference in lines, confidence or layout
        // texts means that state leaked from one call into the next. The white image is in the
        // sequence so that a call without text also comes before one with text.
        for (size_t i = 0; i < images.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "round " << round << " image " << i);
            TessEngine fresh;
            ASSERT_TRUE(fresh.init(QString(), "rus"));
            // TessEngine::recognise() is given the grey mask, so the conversion is done by hand
            // here; OcrRecogniser::recognise() is handed the BGR image itself.
            const OcrResult expected = fresh.recognise(toGreyMask(images[i]));
            const OcrResult kept = m_ocr.recognise(images[i], "RUS", m_host);
            EXPECT_EQ(kept.lines, expected.lines);
            EXPECT_EQ(kept.confidence, expected.confidence);
            EXPECT_EQ(kept.orientationText, expected.orientationText);
            EXPECT_EQ(kept.writingDirectionText, expected.writingDirectionText);
        }
    }
    // Ten calls in one language, five images in two rounds, have to share one engine.
    EXPECT_EQ(m_ocr.keptEngineCount(), 1);
}

TEST_F(OcrCallTest, EventsRunWhileTheEngineWorks) {
    bool timerRan = false;
    // A timer of zero milliseconds fires only when the thread processes its events. The test runs
    // no event loop of its own, so the flag can be set only from within the call below.
    QTimer::singleShot(0, [&] { timerRan = true; });
    const OcrResult r =
        m_ocr.recognise(renderSubtitle(test::stripLines(), test::stripLayout()), "RUS", m_host);
    EXPECT_EQ(r.lines.size(), 2);
    EXPECT_TRUE(timerRan);
}

TEST_F(OcrCallTest, CallStartedFromAPumpedEventIsServedToo) {
    // A Start click pumped during recognition runs a second scan, whose OCR call
    // nests inside the first one's wait.
    OcrResult inner;
    bool nested = false;
    // The outer wait may pump many times. The flag is set before the nested call, so only the
    // first pump starts one, and innerHost has no onPump, so the nesting ends at two levels.
    m_host.onPump = [&] {
        if (nested) return;
        nested = true;
        RecordingHost innerHost;
        inner = m_ocr.recognise(renderSubtitle({QStringLiteral("Вложенный вызов.")}), "RUS", innerHost);
    };
    const OcrResult outer =
        m_ocr.recognise(renderSubtitle({QStringLiteral("Внешний вызов.")}), "RUS", m_host);
    // The two texts differ, so a result delivered to the wrong one of the two calls would show.
    EXPECT_EQ(outer.lines, QStringList({QStringLiteral("внешний вызов.")}));
    EXPECT_EQ(inner.lines, QStringList({QStringLiteral("вложенный вызов.")}));
}

TEST_F(OcrCallTest, CallersOnSeveralThreadsEachGetTheirOwnResult) {
    const QStringList texts = {QStringLiteral("Первый поток."), QStringLiteral("Второй поток."),
                               QStringLiteral("Третий поток.")};
    // Sized before the threads start: each thread writes only to its own element and the vector
    // never reallocates, so the results need no lock.
    std::vector<OcrResult> results(size_t(texts.size()));
    std::vector<std::thread> callers;
    for (int i = 0; i < texts.size(); ++i) {
        const cv::Mat image = renderSubtitle({texts[i]});
        // The index and the image are captured by value, because both change or go out of scope
        // while the thread still runs. What is captured by reference lives until after the joins.
        callers.emplace_back([&, i, image] {
            RecordingHost host;
            for (int round = 0; round < 2; ++round)
                results[size_t(i)] = m_ocr.recognise(image, "RUS", host);
        });
    }
    // Joining comes before the results are read; it ends the writes and makes them visible to this
    // thread.
    for (std::thread& caller : callers)
        caller.join();
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(results[size_t(i)].lines, QStringList({texts[i].toLower()}));
    // Six calls from three threads leave one engine, so the callers share it and do not each get
    // their own.
    EXPECT_EQ(m_ocr.keptEngineCount(), 1);
}

TEST(OcrLanguage, GameLanguageMapsOntoDataFileNames) {
    // Letters are made small, and "_" and "+" may stay. An empty part on either side of a "+", a
    // slash, a blank or a line break empties the whole answer, not just the part concerned: "RUS+"
    // gives "" and not "rus".
    const std::pair<const char*, const char*> cases[] = {
        {"RUS", "rus"},  {"RUS+ENG", "rus+eng"}, {"rus", "rus"}, {"Chi_Sim", "chi_sim"},
        {"", ""},        {"RUS+", ""},           {"+RUS", ""},   {"../rus", ""},
        {"RUS ENG", ""}, {"rus/x", ""},          {"RUS\n", ""},
    };
    for (const auto& [code, expected] : cases)
        EXPECT_EQ(tesseractLanguage(code), QString(expected)) << code;
}

TEST(OcrText, EngineTextBecomesListLines) {
    // Empty text gives no lines, but a lone line break gives one empty line: a break at the end
    // closes the last line and does not open another, so "A\nB\n" gives two.
    const std::pair<const char*, QStringList> cases[] = {
        {"", {}},
        {"\n", {QString()}},
        {"Одна строка\n", {QStringLiteral("одна строка")}},
        {"A\nB\n", {"a", "b"}},
        {"Абзац\n\nДругой\n", {QStringLiteral("абзац"), QString(), QStringLiteral("другой")}},
        {"без конца", {QStringLiteral("без конца")}},
        {"ЁЛКА И ЁЖ\r\n", {QStringLiteral("ёлка и ёж")}},
        // a full stop before a small letter is a misread comma...
        {"Ты обещал. что это было.\n", {QStringLiteral("ты обещал, что это было.")}},
        {"Стража. ищет тебя", {QStringLiteral("стража, ищет тебя")}},
        // ...but not before a capital, after an abbreviation or an ellipsis,
        // at a line's end, or after a word in capitals
        {"Ты обещал. Что это было?", {QStringLiteral("ты обещал. что это было?")}},
        {"и т. д. или см. ниже, тыс. рублей, млрд. людей",
         {QStringLiteral("и т. д. или см. ниже, тыс. рублей, млрд. людей")}},
        {"Подожди... что это", {QStringLiteral("подожди... что это")}},
        {"Ушёл.\nдругой", {QStringLiteral("ушёл."), QStringLiteral("другой")}},
        {"ВОЙНА. мир", {QStringLiteral("война. мир")}},
        // a semicolon after the first word and before a capital is the
        // speaker's colon...
        {"НОРА; ПОЙДЁМ, ПОКА НАС НИКТО НЕ ЗАМЕТИЛ.",
         {QStringLiteral("нора: пойдём, пока нас никто не заметил.")}},
        {"Инга; Да.\nИ ещё", {QStringLiteral("инга: да."), QStringLiteral("и ещё")}},
        // ...not one before a small letter, after a later word, or in a
        // text that has its colon
        {"Смотри; они идут.", {QStringLiteral("смотри; они идут.")}},
        {"Нора и Марк; Пойдём.", {QStringLiteral("нора и марк; пойдём.")}},
        {"Нора: Пойдём; Скорее.", {QStringLiteral("нора: пойдём; скорее.")}},
        {"Нора;Пойдём.", {QStringLiteral("нора;пойдём.")}},
        // a capital read twice, once small, in a word in capitals: once
        {"ОМИНиИС", {QStringLiteral("оминис")}},
        {"ВАРРИКк ИДЁТ", {QStringLiteral("варрик идёт")}},
        // ...but not a small letter of another kind, two of them, a word
        // with fewer capitals, or a small letter beside its capital in a
        // word in small letters
        {"ОМИНиС", {QStringLiteral("оминис")}},
        {"ОМИНиИСс", {QStringLiteral("оминиисс")}},
        {"ИиИ", {QStringLiteral("иии")}},
        {"Иида", {QStringLiteral("иида")}},
    };
    // The corrections depend on letter case, which the lower-cased result no longer shows: "Ты
    // обещал. что" gets a comma while "Ты обещал. Что" keeps its full stop. Lowering the text
    // before the corrections would make such pairs alike.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(splitRecognisedText(QString::fromUtf8(text)), expected) << text;
}

} // namespace
} // namespace glx::recognition
