// `murmurix-cli say --server …` and `replay --server …` through each speech
// backend's stand-in on loopback, with the keys sealed in the settings file.
#include "cli/cli_fixture.h"
#include "core/ini_file.h"
#include "core/speech_settings.h"
#include "support/program_folder.h"
#include "support/speech_stand_ins.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glx::cli::test {
namespace {

using glx::test::SpeechStandIn;
using Protocol = SpeechStandIn::Protocol;
using Answer = SpeechStandIn::Answer;

const QString kOpenAiKey = QStringLiteral("sk-local-5f1e");
const QString kCloudKey = QStringLiteral("AQVN-cloud-77");
const QString kFolderId = QStringLiteral("b1g-folder-3");

// The program folder with the backends' keys and voice table sealed into
// its settings file by the same code the settings window uses.
struct SealedFolder {
    // The key file path goes into the environment before the settings are saved, and stays there
    // for the test's lifetime so that sealing and the later runs use the same key. The key lives
    // in a directory separate from the program folder.
    SealedFolder() {
        qputenv("GLOSSIVOX_SECRET_KEY_FILE", QFile::encodeName(keys.filePath("secret.key")));
        core::SpeechSettings speech;
        speech.openAiApiKey = kOpenAiKey;
        speech.cloudApiKey = kCloudKey;
        speech.cloudFolderId = kFolderId;
        // The same voice name maps to a different one for this backend, which lets a test see that
        // the table was applied; the next entry keeps the name but changes the speed to 1.1.
        speech.setVoice("openai-compatible", "zahar", {"ru_dmitri", "", 1.0});
        speech.setVoice("yandex-cloud", "zahar", {"zahar", "", 1.1});
        QString error;
        EXPECT_TRUE(core::saveSpeechSettings(folder.file("sys/system.ini"), QString(), speech, &error))
            << error.toStdString();
    }
    // Runs before the members are destroyed, so the variable does not outlive the directory it
    // points into and reach later tests in this process.
    ~SealedFolder() { qunsetenv("GLOSSIVOX_SECRET_KEY_FILE"); }
    QTemporaryDir keys;
    glx::test::ProgramFolder folder;
};

TEST(CliSayServer, EachBackendRendersANonSilentWav) {
    SealedFolder sealed;
    const QByteArray ini = sealed.folder.read("sys/system.ini");
    for (const QString& secret : {kOpenAiKey, kCloudKey, kFolderId})
        EXPECT_FALSE(ini.contains(secret.toUtf8())) << "stored in clear: " << secret.toStdString();

    // Each backend answers in a different form or rate, so the loop covers several decoding paths
    // with the same checks.
    SpeechStandIn openAi(Protocol::OpenAi, Answer::Mp3, 24000);
    SpeechStandIn cloud(Protocol::Cloud, Answer::AsAsked);
    SpeechStandIn classic(Protocol::Classic, Answer::Wav, 22050);
    QTemporaryDir work;
    // Pointers keep the loop on the servers themselves, whose recorded requests are read after it.
    for (SpeechStandIn* server : {&openAi, &cloud, &classic}) {
        SCOPED_TRACE(server->setting().toStdString());
        // All three servers listen at once, so their ports differ and each run gets its own file.
        const QString out = work.filePath(QStringLiteral("%1.wav").arg(server->port()));
        const CliRun run = runCliBinary({"say", "--server", server->setting(), "--voice", "zahar", "--out",
                                         out, QStringLiteral("Привет, путник!")});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        int channels = 0;
        int rate = 0;
        const std::vector<qint16> samples = readWavSamples(out, &channels, &rate);
        ASSERT_GT(channels, 0);
        ASSERT_GT(rate, 0);
        // The sample count covers all channels, hence both divisions: 44100 samples in 2 channels
        // at 44100 Hz last 0.5 s.
        EXPECT_NEAR(static_cast<double>(samples.size()) / channels / rate, 0.5, 0.1);
        EXPECT_GT(peak(samples), 4000);
        // One sentence means one request. The check is fatal because requests()[0] is read below.
        ASSERT_EQ(server->requests().size(), 1u);
    }
    EXPECT_EQ(openAi.requests()[0].header("Authorization"), "Bearer " + kOpenAiKey.toStdString());
    EXPECT_EQ(openAi.requests()[0].json().value("voice").toString(), "ru_dmitri");
    EXPECT_EQ(cloud.requests()[0].header("Authorization"), "Api-Key " + kCloudKey.toStdString());
    EXPECT_EQ(cloud.requests()[0].params.at("folderId"), kFolderId.toStdString());
    EXPECT_EQ(cloud.requests()[0].params.at("speed"), "1.1");
    // SealedFolder stores no voice entry for this backend, and the name from the command line
    // arrives unchanged.
    EXPECT_EQ(classic.requests()[0].params.at("voice"), "zahar");
}

TEST(CliSayServer, RefusalIsNamedWithoutTheKeyAndABadServerIsUsage) {
    SealedFolder sealed;
    SpeechStandIn openAi(Protocol::OpenAi, Answer::Error);
    QTemporaryDir work;
    const QString out = work.filePath("x.wav");
    const CliRun refused =
        runCliBinary({"say", "--server", openAi.setting(), "--voice", "zahar", "--out", out, "Привет"});
    // Exit code 1 is a valid command that failed; the unusable server name below gives 2.
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(
        refused.err.contains(QStringLiteral("OpenAI-совместимый сервер http://127.0.0.1:%1/v1: ключ API "
                                            "не принят (HTTP 401: Incorrect API key provided)")
                                 .arg(openAi.port())))
        << refused.err.toStdString();
    EXPECT_FALSE(refused.err.contains(kOpenAiKey));
    // A refused request must not leave an output file behind.
    EXPECT_FALSE(QFile::exists(out));

    const CliRun bad =
        runCliBinary({"say", "--server", "espeak", "--voice", "zahar", "--out", out, "Привет"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.err.contains("SpeechServer «espeak» не понят")) << bad.err.toStdString();
}

// A replay whose backend refuses every request: each sentence is still
// rendered (the bundled server voices it) and the log says so once.
TEST(CliReplayServer, RefusingBackendFallsBackToTheBundledVoices) {
    SealedFolder sealed;
    SpeechStandIn openAi(Protocol::OpenAi, Answer::Error);
    QTemporaryDir work;
    // Several sentences in one line are needed: with just one, neither the single notice nor the
    // single request would prove anything.
    const QString frame = savePng(rdr2Frame("Артур", "Стой. Кто идёт? Назад.", 0), work.filePath("f0.png"));
    const QString wavDir = work.filePath("wav");
    const CliRun run = runCliBinary(
        {"replay", "--game", kRdr2, "--frames", frame, "--server", openAi.setting(), "--wav-dir", wavDir});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList log = run.outLines();
    const QStringList notices = log.filter(QStringLiteral("фразы озвучиваются встроенными голосами"));
    ASSERT_EQ(notices.size(), 1) << run.out.toStdString();
    EXPECT_TRUE(notices[0].contains("ключ API не принят")) << notices[0].toStdString();
    // QStringList::filter matches a plain substring here, so the brackets are literal.
    EXPECT_EQ(log.filter("[!]").size(), 0) << run.out.toStdString();
    const QStringList wavs = QDir(wavDir).entryList({"*.wav"}, QDir::Files);
    // At least two files show that voicing went on after the refused sentence.
    EXPECT_GE(wavs.size(), 2) << run.out.toStdString();
    for (const QString& name : wavs)
        EXPECT_GT(peak(readWavSamples(QDir(wavDir).filePath(name))), 2000) << name.toStdString();
    // After the first refusal the remaining sentences go to the bundled voices without asking this
    // server again.
    EXPECT_EQ(openAi.requests().size(), 1u) << "the refusing backend rests between tries";
}

} // namespace
} // namespace glx::cli::test
