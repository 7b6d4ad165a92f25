// `murmurix-cli replay --wav-dir` over four generated frames: a line, a
// different line by another speaker, the first line again, and a frame with
// two speakers. The speech comes from the bundled server and is rendered
// into WAV files.
#include "cli/cli_fixture.h"
#include "cli/commands.h"
#include "cli/headless_host.h"
#include "support/program_folder.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glx::cli::test {
namespace {

struct Line {
    QString speaker;
    QString text;
};

TEST(CliReplay, LogBlocksAndOneNonSilentWavPerQueuedSentence) {
    glx::test::ProgramFolder folder;
    QTemporaryDir work;
    const Line first{QStringLiteral("Артур"), QStringLiteral("Нам нужно уехать до рассвета. Лошади ждут.")};
    const Line second{QStringLiteral("Датч"), QStringLiteral("У меня есть план, просто поверь мне ещё раз.")};
    const Line pairA{QStringLiteral("Сэди"), QStringLiteral("Лошади готовы.")};
    const Line pairB{QStringLiteral("Хозея"), QStringLiteral("Тогда едем на север.")};

    const QStringList frames{
        savePng(rdr2Frame(first.speaker, first.text, 1), work.filePath("f1.png")),
        savePng(rdr2Frame(second.speaker, second.text, 2), work.filePath("f2.png")),
        savePng(rdr2Frame(first.speaker, first.text, 3), work.filePath("f3.png")),
        savePng(rdr2TwoSpeakerFrame(pairA.speaker, pairA.text, pairB.speaker, pairB.text, 4), work.filePath("f4.png")),
    };
    const QString wavDir = work.filePath("wav");
    const CliRun run = runCliBinary(QStringList{"replay", "--game", kRdr2, "--frames"} + frames +
                                    QStringList{"--wav-dir", wavDir});
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << run.out.toStdString();
    const QStringList log = run.outLines();

    auto linesStartingWith = [&log](const QString& prefix) {
        QStringList found;
        for (const QString& line : log)
            if (line.startsWith(prefix)) found << line;
        return found;
    };

    // Four new-line blocks: the two single lines and both pairs of the last
    // frame, with the preset's voices and the client and screen size.
    EXPECT_EQ(linesStartingWith("NPC="),
              (QStringList{"NPC=артур", "NPC=датч", "NPC=сэди", "NPC=хозея"}));
    EXPECT_EQ(linesStartingWith("Группа NPC="),
              (QStringList{"Группа NPC=Артур", "Группа NPC=Банда", "Группа NPC=Женщины банды", "Группа NPC=Банда"}));
    EXPECT_EQ(linesStartingWith("Голос["),
              (QStringList{"Голос[1]=Муж. 35лет - Zahar", "Голос[2]=Муж. 50лет - Ermil",
                           "Голос[6]=Жен. 35лет - Alena", "Голос[2]=Муж. 50лет - Ermil"}));
    EXPECT_EQ(linesStartingWith("Разрешение=").count("Разрешение=1920x1080 (1920x1080)"), 4);
    EXPECT_EQ(linesStartingWith("░░░░░░░░"),
              (QStringList{"░░░░░░░░1░░░░░░░░", "░░░░░░░░2░░░░░░░░", "░░░░░░░░2░░░░░░░░", "░░░░░░░░3░░░░░░░░",
                           "░░░░░░░░4░░░░░░░░"}));

    // The third frame repeats the first line: one repeat block, after the
    // second voiced line, ending with the recognised text.
    const qsizetype repeat = log.indexOf("СОВПАДЕНИЕ ДИАЛОГА");
    ASSERT_GE(repeat, 1) << run.out.toStdString();
    EXPECT_EQ(log.count("СОВПАДЕНИЕ ДИАЛОГА"), 1);
    EXPECT_EQ(log[repeat - 1], "░░░░░░░░2░░░░░░░░");
    ASSERT_LT(repeat + 2, log.size());
    EXPECT_TRUE(log[repeat + 1].startsWith("Время=")) << log[repeat + 1].toStdString();
    EXPECT_EQ(log[repeat + 2], first.text.toLower());

    // What voicing queued: the sentences of the four voiced lines, as the
    // same program folder rewrites and splits them.
    QStringList expected;
    {
        capture::StillScreen screen;
        capture::StillWindowLister windows;
        HeadlessHost host(screen, windows, HostOptions{kRdr2, false, {}, 0.0, {}, {}});
        QString error;
        ASSERT_TRUE(host.open(&error)) << error.toStdString();
        for (const Line& line : {first, second, pairA, pairB}) {
            QStringList sentences;
            ASSERT_TRUE(speakTextSentences(host, line.speaker, line.text.toLower(), sentences, &error));
            expected += sentences;
        }
    }
    ASSERT_EQ(expected.size(), 5) << expected.join(" | ").toStdString();

    // The playback worker logs each sentence as it plays it, in queue order.
    QStringList played;
    for (const QString& line : log)
        if (expected.contains(line)) played << line;
    EXPECT_EQ(played, expected);

    const QStringList wavs = QDir(wavDir).entryList({"*.wav"}, QDir::Files, QDir::Name);
    ASSERT_EQ(wavs.size(), expected.size()) << wavs.join(", ").toStdString();
    for (const QString& name : wavs) {
        SCOPED_TRACE(name.toStdString());
        int channels = 0;
        int rate = 0;
        const std::vector<qint16> samples = readWavSamples(QDir(wavDir).filePath(name), &channels, &rate);
        ASSERT_GT(channels, 0);
        ASSERT_GT(rate, 0);
        const double seconds = static_cast<double>(samples.size()) / channels / rate;
        EXPECT_GT(seconds, 0.3);
        EXPECT_GT(peak(samples), 2000);
        EXPECT_GT(rms(samples), 200.0);
    }
}

TEST(CliReplay, WithoutWavDirOnlyTheLogIsPrintedAndNothingIsFetched) {
    glx::test::ProgramFolder folder;
    QTemporaryDir work;
    // The speech server setting points at a port nobody listens on: a fetch
    // would fail and be logged.
    QByteArray ini = folder.read("sys/system.ini");
    ini.replace("SpeechServer=", "SpeechServer=http://127.0.0.1:9/none/");
    folder.write("sys/system.ini", ini);

    const QStringList frames{
        savePng(rdr2EmptyFrame(1), work.filePath("a.png")),
        savePng(rdr2Frame(QStringLiteral("Артур"), QStringLiteral("Нам нужно уехать до рассвета."), 2),
                work.filePath("b.png")),
        savePng(rdr2Frame(QStringLiteral("Артур"), QStringLiteral("Нам нужно уехать до рассвета."), 3),
                work.filePath("c.png")),
    };
    const CliRun run = runCliBinary(QStringList{"replay", "--game", kRdr2, "--frames"} + frames);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList log = run.outLines();
    // The same line on two consecutive frames is voiced once, without a
    // repeat block (its difference to the previous text is not above 20).
    EXPECT_EQ(log.filter(QRegularExpression("^NPC=")), (QStringList{"NPC=артур"}));
    EXPECT_EQ(log.count("СОВПАДЕНИЕ ДИАЛОГА"), 0);
    EXPECT_FALSE(run.out.contains("ошибка")) << run.out.toStdString();
}

} // namespace
} // namespace glx::cli::test
