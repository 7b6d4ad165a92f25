/*
 * Makes test tones, reads recordings back and measures their level. sineWav() gives the bytes of a
 * whole file, while readWav() gives the samples and the rate that rmsDb() needs to turn seconds
 * into indexes. wavFilesIn() returns bare names sorted by name, so a caller must put the directory
 * in front before reading one.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <cmath>
#include <vector>

// Sounds in and out of the WAV sink for the UI tests: a sine as the bytes of
// a 16-bit PCM WAV file, and the first channel of a WAV the sink wrote.
namespace glx::ui::test {

// An amplitude of 1.0 is full scale, 32767. Half a second at 44100 Hz gives 22050 frames, or 44100
// data bytes.
inline QByteArray sineWav(double freqHz, double seconds, double amplitude, int rateHz = 44100) {
    const int frames = static_cast<int>(seconds * rateHz);
    QByteArray data(frames * 2, Qt::Uninitialized);
    for (int i = 0; i < frames; ++i) {
        const auto v =
            static_cast<qint16>(std::lround(amplitude * 32767.0 * std::sin(2 * M_PI * freqHz * i / rateHz)));
        qToLittleEndian(v, data.data() + 2 * i);
    }
    QByteArray wav("RIFF");
    auto u32 = [&wav](quint32 v) { wav.append(reinterpret_cast<const char*>(&v), 4); }; // little-endian host
    auto u16 = [&wav](quint16 v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
    // The RIFF size leaves out its own first 8 bytes: 44 header bytes minus 8 is 36.
    u32(36 + data.size());
    wav += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rateHz);
    u32(rateHz * 2);
    u16(2);
    u16(16);
    wav += "data";
    u32(data.size());
    return wav + data;
}

struct WavSamples {
    int rateHz = 0;
    std::vector<float> channel0;
};

// 16-bit PCM only (what the sink writes); empty when the file is not that.
inline WavSamples readWav(const QString& path) {
    QFile f(path);
    WavSamples out;
    if (!f.open(QIODevice::ReadOnly)) return out;
    const QByteArray b = f.readAll();
    if (b.size() < 12 || !b.startsWith("RIFF") || b.mid(8, 4) != "WAVE") return out;
    int channels = 0, bits = 0;
    qsizetype pos = 12;
    while (pos + 8 <= b.size()) {
        const QByteArray id = b.mid(pos, 4);
        const auto size = static_cast<qsizetype>(qFromLittleEndian<quint32>(b.constData() + pos + 4));
        const char* body = b.constData() + pos + 8;
        if (id == "fmt ") {
            channels = qFromLittleEndian<quint16>(body + 2);
            out.rateHz = static_cast<int>(qFromLittleEndian<quint32>(body + 4));
            bits = qFromLittleEndian<quint16>(body + 14);
        } else if (id == "data" && channels > 0 && bits == 16) {
            // The declared size is capped at the bytes really present, so a cut-off file yields
            // its whole frames.
            const qsizetype n = std::min(size, b.size() - pos - 8) / (2 * channels);
            for (qsizetype i = 0; i < n; ++i)
                out.channel0.push_back(qFromLittleEndian<qint16>(body + 2 * channels * i) / 32768.0f);
            return out;
        }
        // Chunks are padded to an even length: a size of 5 advances 8 + 5 + 1 = 14 bytes.
        pos += 8 + size + (size & 1);
    }
    return out;
}

// A full-scale sine gives about -3 dB. An empty range returns -200, and the tiny addend gives
// silence the same floor.
inline double rmsDb(const std::vector<float>& x, double fromS, double toS, int rateHz) {
    const auto from = static_cast<std::size_t>(fromS * rateHz);
    const auto to = std::min(x.size(), static_cast<std::size_t>(toS * rateHz));
    if (to <= from) return -200.0;
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += double(x[i]) * x[i];
    return 10.0 * std::log10(sum / double(to - from) + 1e-20);
}

inline QStringList wavFilesIn(const QString& dir) {
    return QDir(dir).entryList({"*.wav"}, QDir::Files, QDir::Name);
}

} // namespace glx::ui::test
