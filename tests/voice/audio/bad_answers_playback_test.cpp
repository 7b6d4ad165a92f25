// Download and playback together: answers the engine cannot play cost their
// own sentence only, with a log line each, and the sentences around them
// are heard whole whatever their sample rate.
#include "core/log_sink.h"
#include "core/ui_dispatcher.h"
#include "voice/audio/engine_wav_fixture.h"
#include "voice/audio/signal_util.h"
#include "voice/download_voice.h"
#include "voice/fault_server.h"
#include "voice/playback_worker.h"
#include "voice/voice_pipeline.h"

namespace glx::test::audio {
namespace {

using namespace std::chrono_literals;
using voice::test::FaultServer;
using voice::test::wavOfSize;

struct ListLog : core::LogSink {
    void append(const QString& line) override { lines << line; }
    QStringList lines;
};

class BadAnswersPlayback : public EngineWavFixture {};

TEST_F(BadAnswersPlayback, QueueGoesOnPastUnplayableAnswers) {
    // A quarter of a second at each rate; the faults in between.
    const auto quarter = [](int rate, int channels) {
        return FaultServer::response(wavOfSize(44 + 2 * channels * rate / 4, rate, channels));
    };
    FaultServer server({
        {"r8000", [&](FaultServer::Io& io) { io.send(quarter(8000, 1)); }},
        {"noise", [](FaultServer::Io& io) { io.send(FaultServer::response(QByteArray(3000, 'x'))); }},
        {"r384000", [&](FaultServer::Io& io) { io.send(quarter(384000, 1)); }},
        {"empty", [](FaultServer::Io& io) { io.send(FaultServer::response({})); }},
        {"rate500", [](FaultServer::Io& io) { io.send(FaultServer::response(wavOfSize(4000, 500))); }},
        {"r22050", [&](FaultServer::Io& io) { io.send(quarter(22050, 2)); }},
    });
    ListLog log;
    core::UiDispatcher dispatcher;
    voice::VoicePipeline pipeline{&log};
    pipeline.request().setBaseUrl(QStringLiteral("http://127.0.0.1:%1/server/").arg(server.port()));
    voice::DownloadOptions options;
    options.receiveTimeout = 5s;
    options.poll = 20ms;
    voice::DownLoadVoice download(pipeline.playSlots(), pipeline.request(), dispatcher, log, {}, options);
    voice::SayVipVoice playback(pipeline.playSlots(), engine, dispatcher, log, {}, {20ms, 5ms});
    download.start();
    playback.start();

    const QStringList sentences{"r8000", "noise", "r384000", "empty", "rate500", "r22050"};
    QList<int> queued;
    for (const QString& s : sentences)
        queued << pipeline.queueSentence(s, "ermil", voice::kVendorYandex, voice::SoundSettings::neutral());
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (pipeline.playSlots().freeCount() < voice::kPlaySlotCount &&
           std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(2ms);
    }
    QCoreApplication::processEvents();
    dispatcher.shutDown();
    download.stop();
    playback.stop();

    EXPECT_EQ(pipeline.playSlots().freeCount(), voice::kPlaySlotCount) << log.lines.join('\n').toStdString();
    // Three sounds, each whole at the sink's rate, in queue order.
    const QStringList files = wavFiles();
    ASSERT_EQ(files.size(), 3) << log.lines.join('\n').toStdString();
    for (const QString& f : files) {
        SCOPED_TRACE(f.toStdString());
        int rate = 0;
        const std::vector<float> out = readChannel0(dir.filePath(f), &rate);
        ASSERT_GT(rate, 0);
        EXPECT_NEAR(static_cast<double>(out.size()) / rate, 0.25, 0.03);
    }
    // Each unplayable answer: its reason, its sentence, and the playback's
    // "ошибка скачивания id N" for its slot.
    const QString all = log.lines.join('\n');
    EXPECT_TRUE(
        all.contains(QStringLiteral("(HTTP 200, 3000 байт) не является звуком: формат не распознан")));
    EXPECT_TRUE(all.contains(QStringLiteral("частота 500 Гц вне 1000–384000 Гц")));
    EXPECT_TRUE(all.contains(voice::kDownloadFailedLine)); // the empty body
    for (int i : {1, 3, 4}) {
        EXPECT_TRUE(log.lines.contains("[!]" + sentences[i] + "[!]")) << sentences[i].toStdString();
        EXPECT_TRUE(log.lines.contains(voice::kPlayFailedLinePrefix + QString::number(queued[i])));
    }
    for (int i : {0, 2, 5})
        EXPECT_TRUE(log.lines.contains(sentences[i])) << sentences[i].toStdString();
}

} // namespace
} // namespace glx::test::audio
