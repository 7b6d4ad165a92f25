#include "text/line_join.h"

namespace glx::text {

QString wholeText(const QStringList& lines) {
    return lines.join(QStringLiteral("\r\n"));
}

QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n') continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n') ++i;
        start = i + 1;
    }
    if (start < n) lines.append(text.mid(start));
    return lines;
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
        if (line.size() < 2) break;
        out += u' ';
        out += line;
    }
    return out;
}

} // namespace glx::text
