#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <ostream>
#include <vector>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace glx::cli::test {

inline const QString kRdr2 = QStringLiteral("Red Dead Redemption 2");

// One run of the murmurix-cli binary of the program folder, with the test's
// GLOSSIVOX_HOME.
struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
    bool finished = false;
    QStringList outLines() const;
};
CliRun runCliBinary(const QStringList& args, int timeoutMs = 300000);

// A 1920x1080 "Red Dead Redemption 2" client frame from the frame generator.
QImage rdr2Frame(const QString& speaker, const QString& line, int frameIndex);
// A frame with no subtitles.
QImage rdr2EmptyFrame(int frameIndex);
// Two speakers at once from the frame generator: "Name: line" on each of the
// two subtitle rows, the first speaker above.
QImage rdr2TwoSpeakerFrame(const QString& speaker1, const QString& line1, const QString& speaker2,
                           const QString& line2, int frameIndex);

// Saves a frame as PNG; returns the path.
QString savePng(const QImage& image, const QString& path);

// Samples of a 16-bit PCM WAV file (all channels interleaved); empty when
// the file is not one.
std::vector<qint16> readWavSamples(const QString& path, int* channels = nullptr, int* rateHz = nullptr);
double rms(const std::vector<qint16>& samples);
int peak(const std::vector<qint16>& samples);

} // namespace glx::cli::test
