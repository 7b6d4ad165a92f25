/*
 * Runs an external OCR program on an image and turns its word table into text. The exchange goes
 * through fixed file names in one temp folder: the image is written as PNG, the program is run on
 * it, and the table it leaves is parsed by readTsvWords. Because those names are shared, two runs
 * must not overlap. Failures to start the program or to get a table end as an empty list, not as
 * an error.
 */
#include "recognition/ocr_external.h"

#include "core/paths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <opencv2/imgcodecs.hpp>

namespace glx::recognition {
namespace {

// Columns of the engine's "tsv" table that a word row fills.
constexpr int kTextRowFields = 12;
constexpr int kConfidenceField = 10;
constexpr int kWordField = 11;
// While the program runs the host pumps events this often.
constexpr int kPumpIntervalMs = 10;

} // namespace

QString readTsvWords(const QString& tsv, int wordThreshold, int allowedLowWords) {
    static const QRegularExpression kSeparators(QStringLiteral("[\t ]+"));
    QStringList rows = tsv.split(QLatin1Char('\n'));
    if (!rows.isEmpty()) rows.removeFirst();

    QString words;
    int lowWords = 0;
    for (QString row : rows) {
        row.remove(QLatin1Char('\r'));
        if (row.isEmpty()) continue;
        const QStringList fields = row.split(kSeparators, Qt::SkipEmptyParts);
        // This test comes before the confidence test, so rows without a word never count as low.
        if (fields.size() < kTextRowFields) continue;
        // A confidence that does not parse reads as 0, i.e. as low.
        const double confidence = fields[kConfidenceField].toDouble();
        // A confidence equal to the threshold is accepted.
        if (confidence < wordThreshold) {
            ++lowWords;
            continue;
        }
        words += fields[kWordField] + QLatin1Char(' ');
    }
    // With allowedLowWords 2, two low words are merely left out, while a third discards the
    // accepted words too.
    return lowWords > allowedLowWords ? QString() : words;
}

std::optional<QStringList> recogniseExternally(const cv::Mat& image, const ExternalOcrRequest& request,
                                               OcrHost& host) {
    if (image.empty() || image.cols <= 0 || image.rows <= 0) return std::nullopt;

    const QString tempFolder = core::programPath(QStringLiteral("/temp"));
    const QString pngPath = tempFolder + QStringLiteral("/temp.png");
    const QString outBase = tempFolder + QStringLiteral("/out");
    // The program adds ".tsv" to the output base itself, so outBase is passed without it.
    const QString tsvPath = outBase + QStringLiteral(".tsv");
    QDir().mkpath(tempFolder);
    QFile::remove(tsvPath);
    try {
        cv::imwrite(pngPath.toStdString(), image);
    } catch (const cv::Exception&) {
        // An image PNG cannot hold (e.g. two channels): the program then finds
        // no input and writes no table.
        QFile::remove(pngPath);
    }

    if (!request.program.isEmpty()) {
        QProcess process;
        process.setProgram(request.program);
        process.setArguments(
            {pngPath, outBase, QStringLiteral("-l"), QStringLiteral("rus"), QStringLiteral("tsv")});
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start();
        if (process.waitForStarted()) {
            while (!process.waitForFinished(kPumpIntervalMs)) {
                // waitForFinished also returns false when the process has already ended, for
                // instance during processEvents; without this check the loop would never stop.
                if (process.state() == QProcess::NotRunning) break;
                host.processEvents();
            }
        }
    }

    QStringList lines;
    QFile tsv(tsvPath);
    if (tsv.open(QIODevice::ReadOnly)) {
        const QString words =
            readTsvWords(QString::fromUtf8(tsv.readAll()), request.wordThreshold, request.allowedLowWords);
        if (!words.isEmpty()) lines << words;
    }
    return lines;
}

} // namespace glx::recognition
