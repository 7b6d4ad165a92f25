#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// Tones in, measurements out: the test signals and what the audio tests
// measure on the WAV the engine wrote.
namespace glx::test::audio {

enum class Codec { Wav16, Flac, OggVorbis, OggOpus, Mp3 };

struct Tone {
    double freqHz = 1000.0;
    double seconds = 1.0;
    double amplitude = 0.25;
    int rateHz = 44100;
    int channels = 1;
};

// A sine tone encoded in `codec`, as the bytes of a whole file.
QByteArray encodeTone(const Tone& tone, Codec codec = Codec::Wav16);
// Several tones mixed (same length and rate as the first).
QByteArray encodeMix(const std::vector<Tone>& tones);

// The first channel of a WAV (or any libsndfile) file; rate in *rateHz.
std::vector<float> readChannel0(const QString& path, int* rateHz = nullptr);

double rmsDb(const std::vector<float>& x, std::size_t from, std::size_t to);
// Frequency from positive-going zero crossings between from and to.
double zeroCrossingHz(const std::vector<float>& x, std::size_t from, std::size_t to, int rateHz);
// Level of one frequency (Goertzel) in dB, over from..to.
double toneLevelDb(const std::vector<float>& x, std::size_t from, std::size_t to, double freqHz, int rateHz);
// Seconds between the first and the last sample above `fraction` of the peak.
double activeSeconds(const std::vector<float>& x, int rateHz, double fraction = 0.3);
// Index of the first sample above `fraction` of the peak.
std::size_t firstActive(const std::vector<float>& x, double fraction = 0.3);

} // namespace glx::test::audio
