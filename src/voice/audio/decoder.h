#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace glx::voice::audio {

// Audio decoded to interleaved float samples in -1 .. 1 at the source's rate.
struct DecodedAudio {
    std::vector<float> samples; // frames * channels, interleaved
    int channels = 0;           // 1 or 2 (more are reduced to the first two)
    int sampleRate = 0;         // Hz
    long long frames() const { return channels > 0 ? static_cast<long long>(samples.size()) / channels : 0; }
    bool empty() const { return samples.empty(); }
};

// Decodes a whole file held in memory: WAV, OGG (Vorbis, Opus), FLAC, MP3 and
// whatever else libsndfile reads. Returns an empty result for data that is not
// audio, is empty, or holds no frames. Runs on the caller's thread (the UI
// thread when a sound starts); the bytes are not kept.
DecodedAudio decodeAudio(const QByteArray& bytes);

// Why decodeAudio() would refuse `bytes`, read from the header alone (no
// decoding): empty text when the format is one it plays. Russian, for log
// lines: "пустой ответ", "формат не распознан",
// "частота N Гц вне 1000–384000 Гц", "каналов: N", "нет ни одного кадра".
// Any thread.
QString audioFormatProblem(const QByteArray& bytes);

} // namespace glx::voice::audio
