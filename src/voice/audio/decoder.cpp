/*
 * Reads an audio file held in memory through libsndfile, using callbacks that treat the byte array
 * as a file. audioFormatProblem() only opens it and returns a message for the user, while
 * decodeAudio() reads it whole into interleaved float samples, mono or stereo. Both apply the same
 * limits on rate and channels. A decoding failure shows up as an empty result, not as an
 * exception.
 */
#include "voice/audio/decoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace glx::voice::audio {

namespace {

// Borrows the bytes, so the array and this struct must outlive the SNDFILE handle; both functions
// close it before they return.
struct MemoryFile {
    const char* data;
    sf_count_t size;
    sf_count_t pos;
};

sf_count_t vioLength(void* user) {
    return static_cast<MemoryFile*>(user)->size;
}

sf_count_t vioSeek(sf_count_t offset, int whence, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    sf_count_t base = 0;
    switch (whence) {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = f->pos;
        break;
    case SEEK_END:
        base = f->size;
        break;
    default:
        return -1;
    }
    const sf_count_t target = base + offset;
    // The end itself is a valid position. A refused seek leaves pos as it was.
    if (target < 0 || target > f->size) return -1;
    f->pos = target;
    return f->pos;
}

sf_count_t vioRead(void* dst, sf_count_t count, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    // Cut to what is left: with size 100 and pos 90, a request for 64 copies 10, and the next one
    // returns 0, the end of the file.
    const sf_count_t n = std::clamp<sf_count_t>(f->size - f->pos, 0, std::max<sf_count_t>(count, 0));
    if (n > 0) std::memcpy(dst, f->data + f->pos, static_cast<std::size_t>(n));
    f->pos += n;
    return n;
}

// Fills the write slot of the callback table; the files are opened only for reading.
sf_count_t vioWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t vioTell(void* user) {
    return static_cast<MemoryFile*>(user)->pos;
}

// Also bounds the read buffer in decodeAudio(): 16384 frames of 64 channels are 1,048,576 floats.
constexpr int kMaxChannels = 64;
constexpr int kMinRateHz = 1000;
constexpr int kMaxRateHz = 384000;
constexpr sf_count_t kReadFrames = 16384;

} // namespace

// An empty string means no problem was found. Only the first problem is reported, and no samples
// are decoded.
QString audioFormatProblem(const QByteArray& bytes) {
    if (bytes.isEmpty()) return QStringLiteral("пустой ответ");
    MemoryFile file{bytes.constData(), static_cast<sf_count_t>(bytes.size()), 0};
    SF_VIRTUAL_IO io{vioLength, vioSeek, vioRead, vioWrite, vioTell};
    SF_INFO info{};
    SNDFILE* snd = sf_open_virtual(&io, SFM_READ, &info, &file);
    // The library's own error text is one global shared by every thread.
    if (!snd) return QStringLiteral("формат не распознан");
    QString problem;
    if (info.samplerate < kMinRateHz || info.samplerate > kMaxRateHz)
        problem =
            QStringLiteral("частота %1 Гц вне %2–%3 Гц").arg(info.samplerate).arg(kMinRateHz).arg(kMaxRateHz);
    else if (info.channels < 1 || info.channels > kMaxChannels)
        problem = QStringLiteral("каналов: %1").arg(info.channels);
    else if (info.frames == 0)
        problem = QStringLiteral("нет ни одного кадра");
    sf_close(snd);
    return problem;
}

DecodedAudio decodeAudio(const QByteArray& bytes) {
    DecodedAudio out;
    if (bytes.isEmpty()) return out;
    MemoryFile file{bytes.constData(), static_cast<sf_count_t>(bytes.size()), 0};
    SF_VIRTUAL_IO io{vioLength, vioSeek, vioRead, vioWrite, vioTell};
    SF_INFO info{};
    SNDFILE* snd = sf_open_virtual(&io, SFM_READ, &info, &file);
    if (!snd) return out;
    if (info.channels < 1 || info.channels > kMaxChannels || info.samplerate < kMinRateHz ||
        info.samplerate > kMaxRateHz) {
        sf_close(snd);
        return out;
    }
    // Integer formats come back scaled to -1 .. 1; float files are taken as they are.
    sf_command(snd, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);

    const int srcChannels = info.channels;
    // From a file with more than two channels only the first two are kept; the others are dropped,
    // not mixed in.
    out.channels = std::min(srcChannels, 2);
    out.sampleRate = info.samplerate;
    // The frame count from the header only sizes the reservation. The loop below decides the real
    // length, so a missing or huge count just means the vector grows as it goes.
    if (info.frames > 0 && info.frames < (sf_count_t{1} << 28))
        out.samples.reserve(static_cast<std::size_t>(info.frames) * out.channels);

    std::vector<float> chunk(static_cast<std::size_t>(kReadFrames * srcChannels));
    for (;;) {
        const sf_count_t got = sf_readf_float(snd, chunk.data(), kReadFrames);
        if (got <= 0) break;
        for (sf_count_t i = 0; i < got; ++i) {
            // Steps over whole source frames: with 6 channels, frame 2 starts at float 12, and
            // floats 12 and 13 are kept.
            const float* frame = chunk.data() + i * srcChannels;
            out.samples.push_back(frame[0]);
            if (out.channels == 2) out.samples.push_back(frame[1]);
        }
    }
    sf_close(snd);
    // Clears the rate and channel count too, so a file without samples looks the same as one that
    // did not open.
    if (out.samples.empty()) out = DecodedAudio{};
    return out;
}

} // namespace glx::voice::audio
