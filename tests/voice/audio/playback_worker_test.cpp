/*
 * Runs the playback worker against an engine that writes WAV files in real time, with slots handed
 * to it directly instead of being downloaded. deliver() fills a slot and puts it on the play list,
 * and the test thread then runs UI events until the slots it watches are free again. The outcome
 * is read from the log lines, the reported errors and the WAV files.
 */
#include "voice/playback_worker.h"

#include "core/log_sink.h"
#include "core/ui_dispatcher.h"
#include "voice/audio/engine_wav_fixture.h"
#include "voice/audio/signal_util.h"

namespace glx::test::audio {
namespace {

class ListLog : public core::LogSink {
public:
    void append(const QString& line) override { lines << line; }
    QStringList lines;
};

class PlaybackWorkerTest : public EngineWavFixture {
protected:
    // Replaces the fixture's fast rendering with real-time pace, since the tests on slot release
    // and stopping depend on how long a sound lasts. The sink is set before the worker starts
    // using the engine.
    void SetUp() override {
        useWavSink(1.0);
        worker = std::make_unique<voice::SayVipVoice>(playSlots, engine, dispatcher, log,
                                                      [this](const QString& m) { errors << m; });
        worker->start();
    }
    void TearDown() override {
        dispatcher.shutDown();
        worker->stop();
    }
    // Puts a slot straight onto the play list, as the download worker does.
    int deliver(const QString& text, const QString& status, const QByteArray& audio,
                voice::SoundSettings settings = voice::SoundSettings::neutral()) {
        // Queuing also enters the slot in the download list. It is taken off again here, which
        // relies on that list holding nothing else.
        const int n = playSlots.queueSentence(text, "zahar", voice::kVendorYandex, settings);
        playSlots.downloadList().takeFirst();
        playSlots.updateSlot(n, [&](voice::TPlayRecord& r) {
            r.Files = audio;
            r.Status = status;
        });
        // Appended last: the worker is already running and may take the number at once, so audio
        // and status must be in the slot by then.
        playSlots.playList().append(n);
        return n;
    }
    // Runs the UI thread's events until `done` or the limit.
    bool pumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }

    voice::PlaySlots playSlots;
    core::UiDispatcher dispatcher;
    ListLog log;
    QStringList errors;
    // Declared last and so destroyed first, while the slots, dispatcher, log and error list it was
    // given still exist.
    std::unique_ptr<voice::SayVipVoice> worker;
};

TEST_F(PlaybackWorkerTest, PlaysInOrderSkipsWhatIsNotAudioAndReleasesEverySlot) {
    const int junk = deliver("Мусор.", voice::kStatusDownloaded, QByteArray(3000, 'z'));
    const int failed = deliver("Не скачано.", voice::kStatusFailed, {});
    const int good = deliver("Стой.", voice::kStatusDownloaded, encodeTone({1000.0, 0.4}));
    ASSERT_TRUE(pumpUntil([&] { return playSlots.freeCount() == voice::kPlaySlotCount; }));
    // Undecodable audio still logs its sentence, whereas a failed download logs its slot number in
    // place of the text.
    EXPECT_EQ(log.lines, (QStringList{"Мусор.", "ошибка скачивания id " + QString::number(failed), "Стой."}));
    EXPECT_TRUE(errors.isEmpty());
    for (int n : {junk, failed, good})
        EXPECT_TRUE(playSlots.status(n).isEmpty()) << n;
    // Only the real sentence reached the output, whole.
    ASSERT_EQ(wavFiles().size(), 1);
    int rate = 0;
    const std::vector<float> played = readChannel0(lastWav(), &rate);
    EXPECT_NEAR(activeSeconds(played, rate), 0.4, 0.02);
}

TEST_F(PlaybackWorkerTest, SlotIsReleasedOnlyAfterItsSoundEnded) {
    const auto t0 = std::chrono::steady_clock::now();
    const int n = deliver("Длинная фраза.", voice::kStatusDownloaded, encodeTone({1000.0, 0.6}));
    ASSERT_TRUE(pumpUntil([&] { return playSlots.status(n).isEmpty(); }));
    // The clock starts before delivery, so the 0.6 s sound should take at least that long; 50 ms
    // are allowed for timing slack.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(550));
}

TEST_F(PlaybackWorkerTest, ErrorInSettingsIsReportedAndTheWorkerGoesOn) {
    voice::SoundSettings bad = voice::SoundSettings::neutral();
    bad.pitch = "высоко";
    const int broken = deliver("Раз.", voice::kStatusDownloaded, encodeTone({1000.0, 0.3}), bad);
    const int next = deliver("Два.", voice::kStatusDownloaded, encodeTone({1000.0, 0.3}));
    // Waits for the log as well as the slots, so the checks below do not depend on which of them
    // is complete first.
    ASSERT_TRUE(
        pumpUntil([&] { return playSlots.freeCount() == voice::kPlaySlotCount && log.lines.size() == 2; }));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Произошла ошибка ")) << errors[0].toStdString();
    EXPECT_NE(errors[0].indexOf("высоко"), -1);
    EXPECT_TRUE(playSlots.status(broken).isEmpty());
    EXPECT_TRUE(playSlots.status(next).isEmpty());
    EXPECT_EQ(wavFiles().size(), 1);
}

TEST_F(PlaybackWorkerTest, StoppingTheSoundFinishesItsSlotAtOnce) {
    const int n = deliver("Очень длинная фраза.", voice::kStatusDownloaded, encodeTone({1000.0, 5.0}));
    // The sound must be running before it is stopped. With 5 s to play, a release within 500 ms
    // cannot come from its natural end.
    ASSERT_TRUE(pumpUntil([&] { return !engine.isFinished(); }));
    const auto t0 = std::chrono::steady_clock::now();
    engine.stopSound();
    ASSERT_TRUE(pumpUntil([&] { return playSlots.status(n).isEmpty(); }, std::chrono::seconds(1)));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
}

} // namespace
} // namespace glx::test::audio
