/*
 * Plays generated tones through the engine into WAV files and checks by measurement that volume,
 * tempo, pitch and tone bands act by the amount their numbers say. play() runs one sound under
 * given settings, reads the newest file back and picks a middle window. The tests compare length,
 * frequency and level with computed values or with a second run. The last two tests switch to
 * real-time output, because they act while a sound is still playing.
 */
#include "voice/audio/engine_wav_fixture.h"
#include "voice/audio/signal_util.h"

#include <cmath>

namespace glx::test::audio {
namespace {

using voice::audio::FxSlider;

struct Measured {
    std::vector<float> samples;
    int rateHz = 0;
    double seconds = 0.0;
    // steady middle part of the sound
    std::size_t from = 0, to = 0;
};

class ChainTest : public EngineWavFixture {
protected:
    // Settings go in before the sound starts, and the file is read after the wait for its end. The
    // checks are EXPECT because ASSERT returns without a value, which does not compile in a
    // function with a result.
    Measured play(const QByteArray& audio, const voice::SoundSettings& settings) {
        engine.applySoundSettings(settings);
        EXPECT_TRUE(engine.playMemory(audio));
        EXPECT_TRUE(waitFinished());
        Measured m;
        m.samples = readChannel0(lastWav(), &m.rateHz);
        m.seconds = activeSeconds(m.samples, m.rateHz);
        const std::size_t start = firstActive(m.samples);
        const auto active = static_cast<std::size_t>(m.seconds * m.rateHz);
        // Keeps 20% to 80% of the sound, so that its edges do not disturb the readings. One second
        // at 44100 Hz starting at sample 0 gives about 8820 to 35280.
        m.from = start + active / 5;
        m.to = start + active * 4 / 5;
        return m;
    }
    static voice::SoundSettings settings(QString vol, QString tempo, QString pitch, QString f125 = "0",
                                         QString f1k = "0", QString f8k = "0") {
        return {vol, tempo, pitch, f125, f1k, f8k};
    }
};

TEST_F(ChainTest, NeutralSettingsPassTheToneUnchanged) {
    const Measured m = play(encodeTone({1000.0, 1.0, 0.25}), settings("100", "1", "0"));
    EXPECT_EQ(m.rateHz, 44100);
    EXPECT_NEAR(m.seconds, 1.0, 0.02);
    EXPECT_NEAR(zeroCrossingHz(m.samples, m.from, m.to, m.rateHz), 1000.0, 5.0);
    // A sine of amplitude 0.25 has an RMS of about 0.177, which is -15.05 dB.
    EXPECT_NEAR(rmsDb(m.samples, m.from, m.to), 20 * std::log10(0.25 / std::sqrt(2.0)), 0.2);
}

TEST_F(ChainTest, VolumeFiftyIsSixDecibelsLower) {
    const QByteArray tone = encodeTone({1000.0, 1.0, 0.25});
    const Measured full = play(tone, settings("100", "1", "0"));
    const Measured half = play(tone, settings("50", "1", "0"));
    // Half the amplitude is 20 * log10(0.5) = -6.02 dB. Subtracting two runs cancels the level of
    // the tone itself.
    EXPECT_NEAR(rmsDb(half.samples, half.from, half.to) - rmsDb(full.samples, full.from, full.to), -6.02,
                0.1);
}

TEST_F(ChainTest, TempoOneAndAHalfTakesTwoThirdsOfTheTimeAtTheSameFrequency) {
    // 1.5 s at tempo 1.5 lasts 1.0 s. The frequency check tells a time stretch from plain faster
    // playback, which would give 1500 Hz.
    const Measured m = play(encodeTone({1000.0, 1.5, 0.25}), settings("100", "1.50", "0"));
    EXPECT_NEAR(m.seconds, 1.0, 0.03);
    EXPECT_NEAR(zeroCrossingHz(m.samples, m.from, m.to, m.rateHz), 1000.0, 10.0);
}

TEST_F(ChainTest, PitchTenRaisesByTenSemitonesAtTheSameDuration) {
    const Measured m = play(encodeTone({1000.0, 1.0, 0.25}), settings("100", "1", "10"));
    // Ten semitones are a factor of 2^(10/12), so 1000 Hz becomes 1781.8 Hz, and 2% allows about
    // 36 Hz either way.
    EXPECT_NEAR(zeroCrossingHz(m.samples, m.from, m.to, m.rateHz), 1000.0 * std::pow(2.0, 10.0 / 12.0),
                1781.8 * 0.02);
    EXPECT_NEAR(m.seconds, 1.0, 0.03);
}

TEST_F(ChainTest, LowBandLiftsItsToneAndLeavesTheHighOne) {
    // The low amplitudes leave headroom: 10 dB more turns 0.1 into about 0.32, so the lifted mix
    // peaks near 0.42, below full scale.
    const QByteArray mix = encodeMix({{125.0, 1.0, 0.1}, {8000.0, 1.0, 0.1}});
    const Measured flat = play(mix, settings("100", "1", "0"));
    const Measured lifted = play(mix, settings("100", "1", "0", "10"));
    auto level = [](const Measured& m, double hz) {
        return toneLevelDb(m.samples, m.from, m.to, hz, m.rateHz);
    };
    EXPECT_NEAR(level(lifted, 125.0) - level(flat, 125.0), 10.0, 1.0);
    EXPECT_NEAR(level(lifted, 8000.0) - level(flat, 8000.0), 0.0, 1.0);
    // The same check mirrored: the 8 kHz band cut leaves 125 Hz alone.
    const Measured cut = play(mix, settings("100", "1", "0", "0", "0", "-10"));
    EXPECT_NEAR(level(cut, 8000.0) - level(flat, 8000.0), -10.0, 1.0);
    EXPECT_NEAR(level(cut, 125.0) - level(flat, 125.0), 0.0, 1.0);
}

TEST_F(ChainTest, OtherRatesAndStereoComeOutAt44100WithTheirPitch) {
    for (int rate : {22050, 48000, 8000}) {
        for (int channels : {1, 2}) {
            SCOPED_TRACE(rate);
            SCOPED_TRACE(channels);
            const Measured m =
                play(encodeTone({440.0, 0.8, 0.25, rate, channels}), settings("100", "1", "0"));
            EXPECT_EQ(m.rateHz, 44100);
            EXPECT_NEAR(m.seconds, 0.8, 0.02);
            EXPECT_NEAR(zeroCrossingHz(m.samples, m.from, m.to, m.rateHz), 440.0, 3.0);
        }
    }
}

TEST_F(ChainTest, SliderMovedDuringPlaybackChangesTheRestOfTheSound) {
    useWavSink(1.0); // real time, so that the slider moves while the sound plays
    engine.applySoundSettings(settings("100", "1", "0"));
    ASSERT_TRUE(engine.playMemory(encodeTone({1000.0, 1.2, 0.25})));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    engine.applySliderChange("Volum", 10);
    engine.applySliderChange("Pitch", 5);
    ASSERT_TRUE(waitFinished());
    int rate = 0;
    const std::vector<float> x = readChannel0(lastWav(), &rate);
    // The late window is counted back from the end in unsigned arithmetic, so a file shorter than
    // 0.4 s would wrap round.
    ASSERT_GT(x.size(), std::size_t(rate));
    // Before the move: full level at 1 kHz; well after it: half level and a
    // fourth higher.
    const std::size_t early0 = rate / 10, early1 = rate * 3 / 10;
    // In a 1.2 s file this window runs from 0.8 s to 1.1 s, clear of the move at about 0.5 s.
    const std::size_t late0 = x.size() - rate * 4 / 10, late1 = x.size() - rate / 10;
    EXPECT_NEAR(rmsDb(x, late0, late1) - rmsDb(x, early0, early1), -6.02, 0.3);
    EXPECT_NEAR(zeroCrossingHz(x, early0, early1, rate), 1000.0, 5.0);
    EXPECT_NEAR(zeroCrossingHz(x, late0, late1, rate), 1000.0 * std::pow(2.0, 5.0 / 12.0), 1335.0 * 0.02);
}

TEST_F(ChainTest, OneSoundAtATimeAndStopEndsIt) {
    useWavSink(1.0);
    ASSERT_TRUE(engine.playMemory(encodeTone({1000.0, 3.0, 0.25})));
    EXPECT_FALSE(engine.isFinished());
    EXPECT_NE(engine.record().Сhanel, 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(engine.playMemory(encodeTone({500.0, 0.3, 0.25}))); // cuts the first one
    EXPECT_TRUE(waitFinished(std::chrono::seconds(2)));
    ASSERT_EQ(wavFiles().size(), 2);
    int rate = 0;
    const std::vector<float> cut = readChannel0(dir.filePath(wavFiles().first()), &rate);
    EXPECT_LT(activeSeconds(cut, rate), 1.0);

    ASSERT_TRUE(engine.playMemory(encodeTone({1000.0, 3.0, 0.25})));
    engine.stopSound();
    // Nothing waits between the two calls: the sound must be over by the time stopSound() returns.
    EXPECT_TRUE(engine.isFinished());
    EXPECT_EQ(engine.record().Сhanel, 0u);
}

} // namespace
} // namespace glx::test::audio
