// Speech in any sample rate the decoder takes plays whole at the device's
// rate; rates outside it are refused without a channel, and the next sound
// plays as usual.
#include "voice/audio/engine_wav_fixture.h"
#include "voice/audio/signal_util.h"
#include "voice/fault_server.h"

namespace glx::test::audio {
namespace {

class OddRatesTest : public EngineWavFixture {};

TEST_F(OddRatesTest, EveryUsableRatePlaysItsWholeLengthAndOthersAreRefused) {
    struct Case {
        int rate;
        int channels;
        bool plays;
    };
    const std::vector<Case> cases{{8000, 1, true},    {11025, 2, true},   {16000, 1, true}, {22050, 1, true},
                                  {44100, 2, true},   {48000, 1, true},   {96000, 2, true}, {192000, 1, true},
                                  {384000, 1, true},  {1000, 1, true},    {1, 1, false},    {999, 1, false},
                                  {384001, 1, false}, {1000000, 1, false}};
    const QByteArray good = voice::test::wavOfSize(44 + 2 * 22050 / 4, 22050);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        // A quarter of a second whatever the rate.
        const QByteArray wav =
            voice::test::wavOfSize(44 + 2 * c.channels * std::max(c.rate / 4, 1), c.rate, c.channels);
        const qsizetype before = wavFiles().size();
        ASSERT_EQ(engine.playMemory(wav), c.plays);
        ASSERT_TRUE(waitFinished());
        if (c.plays) {
            ASSERT_EQ(wavFiles().size(), before + 1);
            int outRate = 0;
            const std::vector<float> out = readChannel0(lastWav(), &outRate);
            ASSERT_GT(outRate, 0);
            EXPECT_NEAR(static_cast<double>(out.size()) / outRate, 0.25, 0.03);
        } else {
            EXPECT_EQ(engine.record().Сhanel, 0u);
            EXPECT_EQ(wavFiles().size(), before);
        }
        // The engine is still usable after either outcome.
        ASSERT_TRUE(engine.playMemory(good));
        ASSERT_TRUE(waitFinished());
    }
}

} // namespace
} // namespace glx::test::audio
