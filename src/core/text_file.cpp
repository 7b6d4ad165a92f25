/*
 * Reads and writes whole text files, working out the encoding on the way in and using UTF-8 for
 * lines on the way out. A reader gets the raw bytes, decodes them and splits the text, in that
 * order, through separate calls. Writing lines builds the complete content in memory and passes it
 * to the function that replaces the target. File errors come back as false plus an optional
 * message.
 */
#include "core/text_file.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace glx::core {

namespace {

// Windows-1251 upper half (0x80..0xFF), for systems whose Qt lacks ICU.
constexpr char16_t kCp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

// Prefers Qt's own codec. The fallback maps one byte to one UTF-16 unit: bytes below 0x80 stand
// for themselves, and 0xC0 takes table entry 0x40.
QString decodeCp1251(const QByteArray& bytes) {
    QStringDecoder named("windows-1251");
    if (named.isValid()) return named.decode(bytes);
    QString out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[i] = b < 0x80 ? QChar(b) : QChar(kCp1251High[b - 0x80]);
    }
    return out;
}

} // namespace

QString decodeDataFile(const QByteArray& bytes) {
    const auto bom = QStringConverter::encodingForData(bytes);
    if (bom) {
        // The decoder drops the byte-order mark itself.
        QStringDecoder decode(*bom);
        QString text = decode(bytes);
        // Catches a mark still present after decoding, which would otherwise become an invisible
        // part of the first line.
        if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
        return text;
    }
    // Without a mark: a file saved by a Linux editor is UTF-8; an older
    // Windows file is ANSI, and Russian ANSI text is never valid UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // hasError() means something only after decoding. One bad sequence sends the whole buffer to
    // the other decoder, and the stateless flag makes a sequence cut off at the end count as bad
    // instead of waiting for more input.
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    return decodeCp1251(bytes);
}

// Accepts CR LF, lone CR and lone LF, even mixed: "a\r\n\nb" gives "a", "" and "b". A final break
// adds no empty line, so "a\n" is one line, and empty text gives an empty list.
QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != '\r' && c != '\n') continue;
        lines << text.mid(start, i - start);
        // Without this step, CR LF would count as two breaks, and callers that number lines by
        // position would be off.
        if (c == '\r' && i + 1 < n && text.at(i + 1) == '\n') ++i;
        start = i + 1;
    }
    if (start < n) lines << text.mid(start);
    return lines;
}

bool readFileBytes(const QString& path, QByteArray& bytes, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("Не удаётся открыть файл \"%1\": %2").arg(path, f.errorString());
        return false;
    }
    bytes = f.readAll();
    // readAll() has no failure result of its own, so the error state is checked afterwards. By
    // then `bytes` has already been overwritten, perhaps with part of the file.
    if (f.error() != QFileDevice::NoError) {
        if (error) *error = QStringLiteral("Ошибка чтения файла \"%1\": %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error) *error = QStringLiteral("Не удаётся записать файл \"%1\": %2").arg(path, f.errorString());
        return false;
    }
    // QSaveFile writes to a temporary file that commit() renames over the target, so a failure
    // leaves the old file whole. A short write skips commit().
    if (f.write(bytes) != bytes.size() || !f.commit()) {
        if (error) *error = QStringLiteral("Не удаётся записать файл \"%1\": %2").arg(path, f.errorString());
        f.cancelWriting();
        return false;
    }
    return true;
}

// Every line, the last included, ends in CR LF, so splitLines() gives back the same list as long
// as no line holds a break itself.
bool writeLinesAtomically(const QString& path, const QStringList& lines, bool withBom, QString* error) {
    QByteArray bytes;
    if (withBom) bytes.append("\xEF\xBB\xBF", 3);
    for (const QString& line : lines) {
        bytes.append(line.toUtf8());
        bytes.append("\r\n", 2);
    }
    return writeFileAtomically(path, bytes, error);
}

} // namespace glx::core
