/*
 * Joins lines into one string; the functions differ in separator and in whether short lines are
 * kept, skipped or end the text.
 */
#include "text/line_join.h"

namespace glx::text {

QString wholeText(const QStringList& lines) {
    return lines.join(QStringLiteral("\r\n"));
}

QString joinedText(const QStringList& lines) {
    QString out;
    for (const QString& line : lines) {
        if (line.size() <= 2) continue;
        out += line;
        out += u' ';
    }
    return out;
}

QStringList lineJoin(const QStringList& lines) {
    return QStringList{joinedText(lines)};
}

QString joinUntilShort(const QStringList& lines) {
    QString out;
    for (const QString& line : lines) {
        // {"ab", "c", "de"} gives " ab", leading blank included.
        if (line.size() < 2) break;
        out += u' ';
        out += line;
    }
    return out;
}

} // namespace glx::text
