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

QStringList linesStartingWith(const QStringList& log, const QString& prefix) {
    QStringList found;
    for (const QString& line : log)
        if (line.startsWith(prefix)) found << line;
    return found;
}

CliRun replay(const QStringList& frames, const QString& wavDir) {
    return runCliBinary(QStringList{"replay", "--game", kRdr2, "--frames"} + frames +
                        QStringList{"--wav-dir", wavDir});
}

// Sentences voicing queues for the lines, as the program folder rewrites and
// splits them.
QStringList queuedSentences(const std::vector<Line>& lines) {
    capture::StillScreen screen;
    capture::StillWindowLister windows;
    HeadlessHost host(screen, windows, HostOptions{kRdr2, false, {}, 0.0, false, {}, {}});
    QStringList all;
    QString error;
    EXPECT_TRUE(host.open(&error)) << error.toStdString();
    for (const Line& line : lines) {
        QStringList sentences;
        EXPECT_TRUE(speakTextSentences(host, line.speaker, line.text.toLower(), sentences, &error));
        all += sentences;
    }
    return all;
}

// Every queued sentence was played (the playback worker logs it as it
// starts it, in queue order) into a WAV file of its own that holds speech.
void expectOneWavPerSentence(const QStringList& log, const QString& wavDir, const QStringList& expected) {
    QStringList played;
    for (qsizetype i = 0; i < log.size(); ++i) {
        // A repeat block ends with the recognised text: not a played sentence.
        const bool endsRepeatBlock = i > 0 && log[i - 1].startsWith("Время=");
        if (!endsRepeatBlock && expected.contains(log[i])) played << log[i];
    }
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

TEST(CliReplay, LogBlocksAndOneNonSilentWavPerQueuedSentence) {
    glx::test::ProgramFolder folder;
    QTemporaryDir work;
    const Line first{QStringLiteral("Артур"), QStringLiteral("Нам нужно уехать до рассвета.")};
    const Line second{QStringLiteral("Датч"), QStringLiteral("У меня есть план, просто поверь мне ещё раз.")};
    const Line third{QStringLiteral("Сэди"), QStringLiteral("Лошади готовы.")};

    const QStringList frames{
        savePng(rdr2Frame(first.speaker, first.text, 1), work.filePath("f1.png")),
        savePng(rdr2Frame(second.speaker, second.text, 2), work.filePath("f2.png")),
        savePng(rdr2Frame(first.speaker, first.text, 3), work.filePath("f3.png")),
        savePng(rdr2Frame(third.speaker, third.text, 4), work.filePath("f4.png")),
    };
    const QString wavDir = work.filePath("wav");
    const CliRun run = replay(frames, wavDir);
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << run.out.toStdString();
    const QStringList log = run.outLines();

    // New-line blocks for the first, second and fourth frame, with the
    // preset's voices and the client and screen size.
    EXPECT_EQ(linesStartingWith(log, "NPC="), (QStringList{"NPC=артур", "NPC=датч", "NPC=сэди"}));
    EXPECT_EQ(linesStartingWith(log, "Группа NPC="),
              (QStringList{"Группа NPC=Артур", "Группа NPC=Банда", "Группа NPC=Женщины банды"}));
    EXPECT_EQ(linesStartingWith(log, "Голос["),
              (QStringList{"Голос[1]=Муж. 35лет - Zahar", "Голос[2]=Муж. 50лет - Ermil",
                           "Голос[6]=Жен. 35лет - Alena"}));
    EXPECT_EQ(linesStartingWith(log, "Разрешение=").count("Разрешение=1920x1080 (1920x1080)"), 3);
    EXPECT_EQ(linesStartingWith(log, "░░░░░░░░"), (QStringList{"░░░░░░░░1░░░░░░░░", "░░░░░░░░2░░░░░░░░",
                                                               "░░░░░░░░2░░░░░░░░", "░░░░░░░░3░░░░░░░░"}));

    // The third frame repeats the first line: one repeat block, after the
    // second voiced line, ending with the recognised text.
    const qsizetype repeat = log.indexOf("СОВПАДЕНИЕ ДИАЛОГА");
    ASSERT_GE(repeat, 1) << run.out.toStdString();
    EXPECT_EQ(log.count("СОВПАДЕНИЕ ДИАЛОГА"), 1);
    EXPECT_EQ(log[repeat - 1], "░░░░░░░░2░░░░░░░░");
    ASSERT_LT(repeat + 2, log.size());
    EXPECT_TRUE(log[repeat + 1].startsWith("Время=")) << log[repeat + 1].toStdString();
    EXPECT_EQ(log[repeat + 2], first.text.toLower());

    const QStringList expected = queuedSentences({first, second, third});
    ASSERT_EQ(expected.size(), 3) << expected.join(" | ").toStdString();
    expectOneWavPerSentence(log, wavDir, expected);
}

// A frame with two speakers voices both pairs, each with its speaker's voice.
TEST(CliReplay, TwoSpeakerFrameVoicesBothPairs) {
    glx::test::ProgramFolder folder;
    QTemporaryDir work;
    const Line first{QStringLiteral("Артур"), QStringLiteral("Нам нужно уехать до рассвета.")};
    const Line pairA{QStringLiteral("Сэди"), QStringLiteral("Лошади готовы.")};
    const Line pairB{QStringLiteral("Хозея"), QStringLiteral("Тогда едем на север.")};
    const QStringList frames{
        savePng(rdr2Frame(first.speaker, first.text, 1), work.filePath("f1.png")),
        savePng(rdr2TwoSpeakerFrame(pairA.speaker, pairA.text, pairB.speaker, pairB.text, 4),
                work.filePath("f2.png")),
    };
    const QString wavDir = work.filePath("wav");
    const CliRun run = replay(frames, wavDir);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList log = run.outLines();
    EXPECT_EQ(linesStartingWith(log, "NPC="), (QStringList{"NPC=артур", "NPC=сэди", "NPC=хозея"}));
    EXPECT_EQ(linesStartingWith(log, "Голос["),
              (QStringList{"Голос[1]=Муж. 35лет - Zahar", "Голос[6]=Жен. 35лет - Alena",
                           "Голос[2]=Муж. 50лет - Ermil"}));
    expectOneWavPerSentence(log, wavDir, queuedSentences({first, pairA, pairB}));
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
