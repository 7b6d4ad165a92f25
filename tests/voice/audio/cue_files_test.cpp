/*
 * Decodes the shipped cue sounds to check their size and length, then plays one through the engine
 * and measures the WAV file that playback leaves behind.
 */
#include "voice/audio/decoder.h"
#include "voice/audio/engine_wav_fixture.h"
#include "voice/audio/signal_util.h"

#include <QFile>

namespace glx::test::audio {
namespace {

class CueTest : public EngineWavFixture {};

TEST_F(CueTest, ShippedCuesAreShortDistinctMp3s) {
    std::vector<QByteArray> seen;
    for (const char* name : {"RUS_On.mp3", "RUS_Off.mp3", "RUS_AudioOut.mp3"}) {
        SCOPED_TRACE(name);
        QFile f(QStringLiteral(GLX_SOURCE_DIR "/data/sys/sounds/") + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_LT(bytes.size(), 20000);
        const auto audio = voice::audio::decodeAudio(bytes);
        ASSERT_FALSE(audio.empty());
        const double seconds = double(audio.frames()) / audio.sampleRate;
        EXPECT_GT(seconds, 0.15);
        EXPECT_LT(seconds, 1.5);
        seen.push_back(audio.samples.size() > 0 ? bytes : QByteArray());
    }
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_NE(seen[1], seen[2]);
}

TEST_F(CueTest, CuePlayerClearsTheQueuePlaysWithNeutralSettings) {
    int cleared = 0;
    // The callback has to stop the sound itself; the counter shows that one cue calls it exactly
    // once.
    engine.setStopAndClear([&] {
        ++cleared;
        engine.stopSound();
    });
    // Settings far from neutral go in first, so the 1.0, 0 and "1.00" read after the cue prove
    // that playCue replaced them.
    engine.applySoundSettings({"50", "1.5", "7", "3", "3", "3"});
    ASSERT_TRUE(engine.playCue(QStringLiteral(GLX_SOURCE_DIR "/data/sys/sounds/RUS_On.mp3")));
    EXPECT_EQ(cleared, 1);
    EXPECT_DOUBLE_EQ(engine.record().sysVolum, 1.0);
    EXPECT_EQ(engine.record().sysPitch, 0);
    EXPECT_EQ(engine.record().lblTemp, "1.00");
    // The WAV is measured only after playback has finished, when the whole cue has been rendered.
    ASSERT_TRUE(waitFinished());
    int rate = 0;
    const std::vector<float> x = readChannel0(lastWav(), &rate);
    // Accepts 0.28 to 0.38 s of audible sound.
    EXPECT_NEAR(activeSeconds(x, rate, 0.2), 0.33, 0.05);
}

} // namespace
} // namespace glx::test::audio
