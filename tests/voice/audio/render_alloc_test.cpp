// The render path must not allocate: it runs on the audio device's thread.
// This program replaces the global operator new to count the allocations
// made by the thread under watch.
#include "voice/audio/decoder.h"
#include "voice/audio/dsp_chain.h"
#include "voice/audio/signal_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {
thread_local bool t_watch = false;
thread_local long t_allocations = 0;
} // namespace

void* operator new(std::size_t size) {
    if (t_watch) ++t_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace glx::voice::audio {
namespace {

TEST(RenderPath, AllocatesNothingWhileSlidersMove) {
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        DspChain chain;
        ChannelControls controls;
        chain.load(decodeAudio(test::audio::encodeTone({300.0, 2.0, 0.25, 22050, channels})));
        std::vector<float> out(DspChain::kMaxBlockFrames * 2);
        int block = 0;
        t_watch = true;
        t_allocations = 0;
        while (chain.render(out.data(), 441, controls) > 0) {
            // Every slider, across its whole range, while the sound plays.
            ++block;
            controls.tempoPercent = (block * 7) % 101 - 50;
            controls.pitchSemitones = (block * 3) % 21 - 10;
            controls.volume = 0.1f * float(1 + block % 10);
            for (auto& g : controls.gainDb)
                g = (block * 5) % 21 - 10;
        }
        t_watch = false;
        EXPECT_GT(block, 50);
        EXPECT_EQ(t_allocations, 0);
    }
}

} // namespace
} // namespace glx::voice::audio
