/*
 * Helpers for the command line tests: they run the built program and collect its output, render
 * game frames to feed it, and measure the sound files it writes. A typical path is a frame from
 * one of the rdr2 functions, saved with savePng, and samples from readWavSamples passed on to rms
 * or peak. Nothing is kept between calls.
 */
#include "cli/cli_fixture.h"

#include "frame_generator.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QtEndian>

#include <cmath>
#include <cstdlib>

namespace glx::cli::test {

// Drops just the empty piece after the final newline, so "a\n" is one line, "a\n\n" is two and
// empty output is none.
QStringList CliRun::outLines() const {
    QStringList lines = out.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

CliRun runCliBinary(const QStringList& args, int timeoutMs) {
    QProcess process;
    // Copies the environment as it is now, so variables the test has set reach the program.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(GLX_DIST_DIR "/murmurix-cli"), args);
    CliRun run;
    run.finished = process.waitForFinished(timeoutMs);
    // After a kill the second wait lets the process end before its status is read; a killed or
    // crashed run then reports -1.
    if (!run.finished) process.kill();
    process.waitForFinished();
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QImage rdr2Frame(const QString& speaker, const QString& line, int frameIndex) {
    framegen::FrameRequest request{kRdr2, QSize(1920, 1080), frameIndex, framegen::Dialogue{speaker, line},
                                   1};
    return framegen::renderFrame(request);
}

QImage rdr2EmptyFrame(int frameIndex) {
    return framegen::renderFrame({kRdr2, QSize(1920, 1080), frameIndex, std::nullopt, 1});
}

QImage rdr2TwoSpeakerFrame(const QString& speaker1, const QString& line1, const QString& speaker2,
                           const QString& line2, int frameIndex) {
    framegen::FrameRequest request{kRdr2, QSize(1920, 1080), frameIndex, framegen::Dialogue{speaker1, line1},
                                   1};
    request.second = framegen::Dialogue{speaker2, line2};
    return framegen::renderFrame(request);
}

QString savePng(const QImage& image, const QString& path) {
    image.save(path, "PNG");
    return path;
}

std::vector<qint16> readWavSamples(const QString& path, int* channels, int* rateHz) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") return {};
    // Stays 0 until a "fmt " chunk is read, so a data chunk that comes first gives an empty
    // result.
    int bits = 0;
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const auto length = static_cast<qsizetype>(qFromLittleEndian<quint32>(bytes.constData() + at + 4));
        const char* body = bytes.constData() + at + 8;
        if (id == "fmt " && length >= 16) {
            if (channels) *channels = qFromLittleEndian<quint16>(body + 2);
            if (rateHz) *rateHz = static_cast<int>(qFromLittleEndian<quint32>(body + 4));
            bits = qFromLittleEndian<quint16>(body + 14);
        } else if (id == "data") {
            if (bits != 16) return {};
            // The header may claim more than the file holds; only bytes really present are read.
            const qsizetype available = std::min(length, bytes.size() - at - 8);
            std::vector<qint16> samples(static_cast<size_t>(available / 2));
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = qFromLittleEndian<qint16>(body + 2 * i);
            return samples;
        }
        // RIFF pads chunks to an even length: a body of 5 bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + length + (length & 1);
    }
    return {};
}

double rms(const std::vector<qint16>& samples) {
    if (samples.empty()) return 0.0;
    double sum = 0.0;
    for (qint16 s : samples)
        sum += static_cast<double>(s) * s;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

// Returned as int because the magnitude of -32768 does not fit in qint16. No samples give 0.
int peak(const std::vector<qint16>& samples) {
    int p = 0;
    for (qint16 s : samples)
        p = std::max(p, std::abs(static_cast<int>(s)));
    return p;
}

} // namespace glx::cli::test
