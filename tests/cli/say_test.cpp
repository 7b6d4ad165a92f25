// `murmurix-cli say`: a sentence from the bundled speech server rendered
// through the audio engine into a WAV file, with the volume applied.
#include "cli/cli_fixture.h"
#include "support/program_folder.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glx::cli::test {
namespace {

// Renders one sentence twice with the same voice, changing only --volume, so the two files can be
// compared directly and no absolute loudness has to be known.
TEST(CliSay, RendersTheSentenceWithItsVolume) {
    glx::test::ProgramFolder folder;
    QTemporaryDir work;
    const QString text = QStringLiteral("Этим голосом я буду озвучивать диалоги");

    const QString full = work.filePath("full.wav");
    const CliRun loud = runCliBinary({"say", "--voice", "zahar", "--out", full, text});
    ASSERT_EQ(loud.exitCode, 0) << loud.err.toStdString();
    // The result goes to the file; stdout stays empty on success.
    EXPECT_TRUE(loud.out.isEmpty());

    const QString half = work.filePath("half.wav");
    const CliRun quiet = runCliBinary({"say", "--voice", "zahar", "--volume", "50", "--out", half, text});
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err.toStdString();

    int channels = 0;
    int rate = 0;
    const std::vector<qint16> a = readWavSamples(full, &channels, &rate);
    const std::vector<qint16> b = readWavSamples(half);
    ASSERT_GT(channels, 0);
    ASSERT_GT(rate, 0);
    EXPECT_GT(static_cast<double>(a.size()) / channels / rate, 1.0) << "a sentence of six words";
    EXPECT_GT(peak(a), 2000);
    // Equal lengths also make the loudness comparison below fair, as both averages cover the same
    // number of samples.
    ASSERT_EQ(a.size(), b.size()) << "the volume leaves the length alone";
    // Volume 50 halves the amplitude: an RMS of 3000 at full volume should become about 1500, and
    // ratios from 0.45 to 0.55 pass.
    EXPECT_NEAR(rms(b) / rms(a), 0.5, 0.05);
}

TEST(CliSay, UnreachableServerIsAFailure) {
    glx::test::ProgramFolder folder;
    QTemporaryDir work;
    QByteArray ini = folder.read("sys/system.ini");
    // Inserts the address right after the equals sign; with nobody listening on that port, the
    // fetch fails.
    ini.replace("SpeechServer=", "SpeechServer=http://127.0.0.1:9/none/");
    folder.write("sys/system.ini", ini);
    const CliRun run =
        runCliBinary({"say", "--voice", "zahar", "--out", work.filePath("x.wav"), "Привет"}, 120000);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("no answer from the speech server at http://127.0.0.1:9/none/"))
        << run.err.toStdString();
    // A failed fetch must not leave a WAV file.
    EXPECT_FALSE(QFile::exists(work.filePath("x.wav")));
}

} // namespace
} // namespace glx::cli::test
