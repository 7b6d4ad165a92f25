/*
 * Feeds the decoder and the playback engine good, damaged and missing input. Tones encoded in
 * memory must come back with their rate, length and pitch, while bodies that are not audio must
 * give an empty result. The engine tests then check that a refused sound leaves playback finished,
 * so nothing waits for a sound that never started, and that a missing file throws instead.
 */
#include "voice/audio/decoder.h"
#include "voice/audio/engine_wav_fixture.h"
#include "voice/audio/signal_util.h"

#include "voice/audio/bass_record.h"

#include <random>

namespace glx::test::audio {
namespace {

using voice::audio::decodeAudio;

TEST(Decoder, ReadsEveryFormatTheServerMaySendFromMemory) {
    const std::vector<std::pair<const char*, Codec>> codecs{{"wav", Codec::Wav16},
                                                            {"flac", Codec::Flac},
                                                            {"ogg vorbis", Codec::OggVorbis},
                                                            {"ogg opus", Codec::OggOpus},
                                                            {"mp3", Codec::Mp3}};
    for (const auto& [name, codec] : codecs) {
        SCOPED_TRACE(name);
        // Opus decodes at 48000 Hz, so its tone is made at that rate to keep the comparison below
        // exact.
        const int rate = codec == Codec::OggOpus ? 48000 : 22050;
        const QByteArray bytes = encodeTone({1000.0, 1.0, 0.3, rate, 1}, codec);
        ASSERT_GT(bytes.size(), 100);
        const auto audio = decodeAudio(bytes);
        ASSERT_FALSE(audio.empty());
        EXPECT_EQ(audio.channels, 1);
        EXPECT_EQ(audio.sampleRate, rate);
        EXPECT_NEAR(double(audio.frames()) / rate, 1.0, 0.06); // encoders pad a little
        const std::vector<float> x(audio.samples.begin(), audio.samples.end());
        // Measures only the middle, from 0.2 s to 0.8 s (samples 4410 to 17640 at 22050 Hz), away
        // from encoder padding at the ends.
        EXPECT_NEAR(zeroCrossingHz(x, rate / 5, rate * 4 / 5, rate), 1000.0, 5.0);
    }
}

TEST(Decoder, RefusesWhatIsNotAudio) {
    QByteArray text;
    while (text.size() < 3000)
        text += "<html><body>Ошибка: неверный токен</body></html>\n";
    // The fixed seed gives the same noise on every run.
    std::mt19937 rng(7);
    QByteArray noise(3000, '\0');
    for (char& c : noise)
        c = static_cast<char>(rng() & 0x7f); // no MPEG sync bytes
    const QByteArray wav = encodeTone({1000.0, 0.5});
    const std::vector<std::pair<const char*, QByteArray>> bodies{
        {"empty", {}}, {"text", text.left(3000)}, {"noise", noise}, {"header only", wav.left(44)}};
    for (const auto& [name, body] : bodies) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(decodeAudio(body).empty());
    }
    // A cut-off WAV still plays what it holds.
    const auto truncated = decodeAudio(wav.left(44 + 2 * 11025));
    // The cut leaves 11025 two-byte samples after the 44-byte header, and 11025 / 44100 is 0.25 s.
    EXPECT_NEAR(double(truncated.frames()) / 44100, 0.25, 0.01);
}

class BadInputTest : public EngineWavFixture {};

TEST_F(BadInputTest, BodyThatIsNotAudioGivesNoChannelAndFinishesAtOnce) {
    QByteArray body(3000, 'x');
    EXPECT_FALSE(engine.playMemory(body));
    EXPECT_TRUE(engine.isFinished());
    EXPECT_EQ(engine.record().Сhanel, 0u);
    EXPECT_TRUE(wavFiles().isEmpty());
}

TEST_F(BadInputTest, MissingFileIsAnOpenErrorForTheCaller) {
    bool cleared = false;
    engine.setStopAndClear([&] { cleared = true; });
    EXPECT_THROW(engine.playCue(dir.filePath("nope.mp3")), voice::audio::FileOpenError);
    // The queue is cleared before the file is opened, so it is lost even when the cue cannot play.
    EXPECT_TRUE(cleared);
    EXPECT_THROW(engine.playFile(dir.filePath("nope.mp3")), voice::audio::FileOpenError);
}

TEST_F(BadInputTest, WithoutADeviceNothingPlays) {
    engine.freeDevice();
    // The tone itself is playable, so the refusal can come only from the freed device.
    EXPECT_FALSE(engine.playMemory(encodeTone({1000.0, 0.2})));
    EXPECT_TRUE(engine.isFinished());
}

} // namespace
} // namespace glx::test::audio
