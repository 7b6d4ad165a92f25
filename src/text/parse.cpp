#include "text/parse.h"

#include <algorithm>
#include <initializer_list>

namespace glx::text {

namespace {

// Positions below are 0-based UTF-16 indices; the rules that name 1-based
// positions ("p <= 39") are written with the index + 1.

QString cutBefore(const QString& text, const QString& marker) {
    const qsizetype at = text.indexOf(marker);
    return at < 0 ? text : text.left(at);
}

// Splits the list's line 0 at the first `separator`: returns the speaker and
// leaves the rest of line 0 in place. No separator (or no line): empty speaker.
QString takeSpeakerFromLine0(QStringList& lines, const QString& separator) {
    if (lines.isEmpty()) return {};
    const qsizetype at = lines[0].indexOf(separator);
    if (at < 0) return {};
    const QString speaker = lines[0].left(at);
    lines[0] = lines[0].mid(at + separator.size());
    return speaker;
}

// Cuts the list's text before the first of `markers` that occurs and sets it
// back as the list; the list stays as it is when none occurs.
void cutListBeforeFirstOf(QStringList& lines, std::initializer_list<QString> markers) {
    const QString whole = wholeText(lines);
    for (const QString& marker : markers) {
        const qsizetype at = whole.indexOf(marker);
        if (at >= 0) {
            lines = splitLines(whole.left(at));
            return;
        }
    }
}

// Modes 7 and 11: "speaker: line" anywhere in the joined text.
void parseColonBlank(const QStringList& lines, ParseResult& r) {
    const QString joined = joinedText(lines);
    const qsizetype at = joined.indexOf(QStringLiteral(": "));
    if (at < 0) {
        r.text = joined;
        return;
    }
    r.speaker = cutBefore(joined.left(at), QStringLiteral(" ("));
    r.text = joined.mid(at + 2);
}

void parsePairs(QStringList& lines, ParseResult& r) {
    r.pairs = {DialoguePair{}};
    if (lines.isEmpty()) return;

    const QString line0 = lines[0];
    const qsizetype p1 = lines.size() >= 2 ? lines[1].indexOf(u':') : -1;
    if (line0.size() >= 4 && p1 >= 0 && p1 + 1 < lines[1].size() && p1 + 1 <= 39) {
        const qsizetype p0 = line0.indexOf(u':');
        // Without a ":" in line 0 the whole line is spoken by an unnamed speaker.
        r.pairs[0].speaker = p0 < 0 ? QString() : line0.left(p0);
        r.pairs[0].line = ocrCleanup(line0.mid(p0 + 1)).trimmed();
        r.pairs.append(DialoguePair{lines[1].left(p1), ocrCleanup(lines[1].mid(p1 + 1)).trimmed()});
        r.text = r.pairs[0].line;
        return;
    }

    const qsizetype p0 = line0.indexOf(u':');
    if (p0 >= 0 && p0 + 1 < line0.size() && p0 + 1 < 40) {
        r.pairs[0].speaker = line0.left(p0);
        lines[0] = line0.mid(p0 + 1);
    }
    r.pairs[0].line = ocrCleanup(joinedText(lines)).trimmed();
    r.text = r.pairs[0].line;
}

} // namespace

ParseResult parseDialogue(const QStringList& input, int mode, const QString& previousSpeaker) {
    ParseResult r;
    QStringList lines = input;
    switch (mode) {
    case 4:
        r.speaker = takeSpeakerFromLine0(lines, QStringLiteral(":"));
        cutListBeforeFirstOf(lines, {QStringLiteral("1. \""), QStringLiteral("1. [")});
        r.text = joinedText(lines);
        break;
    case 5:
        r.speaker = takeSpeakerFromLine0(lines, QStringLiteral(" - "));
        r.text = joinedText(lines);
        break;
    case 7:
        r.speaker = previousSpeaker;
        parseColonBlank(lines, r);
        break;
    case 11:
        parseColonBlank(lines, r);
        break;
    case 8:
        if (!lines.isEmpty()) {
            r.speaker = lines[0];
            r.text = cutBefore(joinedText(lines.mid(1)), QStringLiteral("1. "));
        }
        break;
    case 9:
        r.speaker = previousSpeaker;
        cutListBeforeFirstOf(lines, {QStringLiteral("1. "), QStringLiteral("1, ")});
        r.text = joinedText(lines);
        break;
    case 10:
        r.speaker = previousSpeaker;
        parsePairs(lines, r);
        r.lines = lines;
        return r;
    default:
        r.speaker = previousSpeaker;
        r.lines = lines;
        return r;
    }
    r.lines = splitLines(r.text);
    r.pairs = {DialoguePair{r.speaker, r.text}};
    return r;
}

ParseResult parseElderScrollsOnline(const QStringList& lines) {
    static const QString kClose = QStringLiteral(">:");
    const QString whole = wholeText(lines);
    ParseResult r;

    // The engine reads the small angle brackets around the name as
    // guillemets now and then ("«Рахим>:", "<Нора»:"): the markers are
    // looked for with either, the texts taken as read.
    QString marks = whole;
    marks.replace(u'«', u'<').replace(u'»', u'>');
    const qsizetype open = marks.indexOf(u'<');
    const qsizetype close = open < 0 ? -1 : marks.indexOf(kClose, open + 1);
    if (close >= 0) r.speaker = removeTexts(whole.mid(open + 1, close - open - 1), nameSigns());

    const qsizetype last = marks.lastIndexOf(kClose);
    r.text = ocrCleanup(last < 0 ? whole.mid(1) : whole.mid(last + kClose.size()));
    r.lines = splitLines(r.text);
    r.pairs = {DialoguePair{r.speaker, r.text}};
    return r;
}

QList<TDialog> parseHogwartsLegacy(const QStringList& lines) {
    QList<TDialog> entries;
    for (const QString& line : lines) {
        bool opened = false;
        qsizetype blanks = 0;
        // Only a ":" at 1-based position 39 or earlier can end a speaker prefix.
        const qsizetype scanEnd = std::min<qsizetype>(line.size(), 39);
        for (qsizetype i = 0; i < scanEnd; ++i) {
            const QChar c = line.at(i);
            if (c == u' ') ++blanks;
            if (c != u':' || blanks >= 3) continue;
            entries.append(TDialog{line.left(i), line.mid(i + 2)});
            opened = true;
            break;
        }
        if (opened) continue;
        if (entries.isEmpty())
            entries.append(TDialog{QString(), line});
        else
            entries.last().Text += u' ' + line;
    }
    return entries;
}

} // namespace glx::text
