// What the client does with a speech answer: a body under 2000 bytes is the
// server's message (shown as text), anything longer is audio that the engine
// decodes and resamples to the output rate. Undecodable audio is refused,
// never a crash.
#include "voice/audio/decoder.h"
#include "voice/audio/resampler.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace glx::voice::audio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (body.size() < 2000) {
        const QString message = QString::fromUtf8(body);
        (void)message.toHtmlEscaped();
    }
    const DecodedAudio audio = decodeAudio(body);
    // The download's check (header only) never refuses what decodes.
    const QString problem = audioFormatProblem(body);
    if (audio.empty()) return 0;
    if (!problem.isEmpty()) std::abort();
    if (audio.channels < 1 || audio.channels > 2 || audio.sampleRate < 1000 || audio.sampleRate > 384000)
        std::abort();
    if (audio.samples.size() % static_cast<std::size_t>(audio.channels) != 0) std::abort();

    // The first second through the resampler at the device rate.
    Resampler rs;
    rs.reset(audio.channels);
    rs.setStep(static_cast<double>(audio.sampleRate) / 48000.0);
    const long long frames = std::min<long long>(audio.frames(), audio.sampleRate);
    long long fed = 0;
    float out[512 * 2];
    // Every frame goes in and the output drains: a resampler that neither
    // takes input nor gives output would stall the sound for good.
    for (int rounds = 0;; ++rounds) {
        if (rounds > 1000000) std::abort();
        const int room = static_cast<int>(std::min<long long>(rs.space(), frames - fed));
        if (room > 0) {
            std::memcpy(rs.tail(), audio.samples.data() + fed * audio.channels,
                        static_cast<std::size_t>(room) * audio.channels * sizeof(float));
            rs.commit(room);
            fed += room;
        }
        const int got = rs.process(out, 512);
        if (got < 0 || got > 512) std::abort();
        if (room <= 0 && got == 0) break;
    }
    if (fed < frames) std::abort();
    return 0;
}
