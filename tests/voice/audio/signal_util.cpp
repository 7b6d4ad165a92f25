/*
 * Generates test audio and measures what comes back. Tones are summed in memory as sines, encoded
 * by libsndfile through a temporary file and returned as bytes; recorded files are read back as
 * floats of their first channel. A test usually finds where the sound lies first and then measures
 * level or frequency inside that window. A file that cannot be opened gives an empty result, not
 * an error.
 */
#include "voice/audio/signal_util.h"

#include <QFile>
#include <QTemporaryFile>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace glx::test::audio {

namespace {

int formatOf(Codec codec) {
    switch (codec) {
    case Codec::Wav16:
        return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    case Codec::Flac:
        return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case Codec::OggVorbis:
        return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case Codec::OggOpus:
        return SF_FORMAT_OGG | SF_FORMAT_OPUS;
    case Codec::Mp3:
        return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    }
    return 0;
}

QByteArray encode(const std::vector<float>& interleaved, int rateHz, int channels, Codec codec) {
    QTemporaryFile tmp;
    if (!tmp.open()) return {};
    SF_INFO info{};
    info.samplerate = rateHz;
    info.channels = channels;
    info.format = formatOf(codec);
    SNDFILE* f = sf_open(tmp.fileName().toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!f) return {};
    // The count is in frames, not values: 88200 stereo values are 44100 frames. Closing the file
    // before it is read back completes its header and data.
    sf_writef_float(f, interleaved.data(), static_cast<sf_count_t>(interleaved.size() / channels));
    sf_close(f);
    QFile in(tmp.fileName());
    in.open(QIODevice::ReadOnly);
    return in.readAll();
}

// The first tone sets length, rate and channel count for the whole mix; the others add only
// frequency and amplitude. The list must not be empty, and amplitudes add up, so their sum should
// stay within 1.0.
std::vector<float> synth(const std::vector<Tone>& tones) {
    const Tone& t0 = tones.front();
    const auto frames = static_cast<std::size_t>(t0.seconds * t0.rateHz);
    std::vector<float> out(frames * t0.channels, 0.0f);
    for (const Tone& t : tones)
        for (std::size_t i = 0; i < frames; ++i) {
            const float v =
                static_cast<float>(t.amplitude * std::sin(2.0 * std::numbers::pi * t.freqHz * i / t0.rateHz));
            for (int c = 0; c < t0.channels; ++c)
                out[i * t0.channels + c] += v;
        }
    return out;
}

} // namespace

QByteArray encodeTone(const Tone& tone, Codec codec) {
    return encode(synth({tone}), tone.rateHz, tone.channels, codec);
}

QByteArray encodeMix(const std::vector<Tone>& tones) {
    return encode(synth(tones), tones.front().rateHz, tones.front().channels, Codec::Wav16);
}

std::vector<float> readChannel0(const QString& path, int* rateHz) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
    if (!f) return {};
    std::vector<float> all(static_cast<std::size_t>(info.frames) * info.channels);
    const sf_count_t got = sf_readf_float(f, all.data(), info.frames);
    sf_close(f);
    // Sized by the frames actually read, which may be fewer than the header announced; a negative
    // count becomes an empty result.
    std::vector<float> ch0(static_cast<std::size_t>(std::max<sf_count_t>(got, 0)));
    for (std::size_t i = 0; i < ch0.size(); ++i)
        ch0[i] = all[i * info.channels];
    if (rateHz) *rateHz = info.samplerate;
    return ch0;
}

double rmsDb(const std::vector<float>& x, std::size_t from, std::size_t to) {
    to = std::min(to, x.size());
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += double(x[i]) * x[i];
    // An empty window divides by 1 instead of 0, and the floor of 1e-12 makes silence -240 dB
    // rather than minus infinity.
    const double rms = std::sqrt(sum / std::max<std::size_t>(1, to - from));
    return 20.0 * std::log10(std::max(rms, 1e-12));
}

double zeroCrossingHz(const std::vector<float>& x, std::size_t from, std::size_t to, int rateHz) {
    to = std::min(to, x.size());
    double first = -1.0, last = -1.0;
    int count = 0;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < to; ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            // Places the crossing between two samples on a straight line: from -0.1 to 0.3 it lies
            // 0.25 of a sample after the first.
            const double t = (i - 1) + x[i - 1] / double(x[i - 1] - x[i]);
            if (first < 0) first = t;
            last = t;
            ++count;
        }
    }
    if (count < 2) return 0.0;
    // N crossings enclose N - 1 periods: 3 crossings spanning 88.2 samples at 44100 Hz give 1000
    // Hz.
    return (count - 1) * rateHz / (last - first);
}

// Goertzel filter: a two-step recurrence that yields the power at one frequency without a full
// transform. The result grows with the window length, so only differences between windows of about
// equal length mean anything. The window needs at least two samples, as n - 1 is a divisor.
double toneLevelDb(const std::vector<float>& x, std::size_t from, std::size_t to, double freqHz, int rateHz) {
    to = std::min(to, x.size());
    const double w = 2.0 * std::numbers::pi * freqHz / rateHz;
    const double coeff = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    const std::size_t n = to - from;
    for (std::size_t i = from; i < to; ++i) {
        // Hann window keeps a neighbouring tone out of the measured bin.
        const double win = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (i - from) / (n - 1));
        const double s = x[i] * win + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return 10.0 * std::log10(std::max(power, 1e-24));
}

// Measures from the first to the last sample above a fraction of the peak, so pauses in between
// count as sound. Silence gives 0.
double activeSeconds(const std::vector<float>& x, int rateHz, double fraction) {
    float peak = 0.0f;
    for (float v : x)
        peak = std::max(peak, std::fabs(v));
    const float thr = static_cast<float>(peak * fraction);
    std::size_t a = x.size(), b = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (std::fabs(x[i]) > thr) {
            a = std::min(a, i);
            b = i;
        }
    return a < b ? double(b - a) / rateHz : 0.0;
}

std::size_t firstActive(const std::vector<float>& x, double fraction) {
    float peak = 0.0f;
    for (float v : x)
        peak = std::max(peak, std::fabs(v));
    for (std::size_t i = 0; i < x.size(); ++i)
        if (std::fabs(x[i]) > peak * fraction) return i;
    // Silence has no sample above its zero peak, so the result is one past the end and must not be
    // used as an index.
    return x.size();
}

} // namespace glx::test::audio
