/*
 * Prepares text for the speech queue: one function simplifies runs of punctuation, the other cuts
 * a line into sentences at a full stop plus blank. Both work on copies and keep no state between
 * calls.
 */
#include "voice/sentence_split.h"

#include "core/text_replace.h"

namespace glx::voice {

namespace {

// Trims blanks and control characters (everything up to U+0020) from both ends.
QString trimPiece(const QString& s) {
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b].unicode() <= 0x20)
        ++b;
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

bool isDroppedPiece(const QString& piece) {
    static const QStringList kBare = {".", ",", "!", "?", ":", ";"};
    return piece.isEmpty() || kBare.contains(piece);
}

} // namespace

QString rewritePunctuation(const QString& line) {
    // The order matters, as later rules work on what earlier ones leave: "Да?..." becomes "Да?."
    // and then "Да?".
    static const std::pair<QString, QString> kRules[] = {
        {QStringLiteral("..."), QStringLiteral(".")}, {QStringLiteral(".."), QStringLiteral(".")},
        {QStringLiteral("?."), QStringLiteral("?")},  {QStringLiteral("!."), QStringLiteral("!")},
        {QStringLiteral("…"), QStringLiteral(".")},
    };
    QString text = line;
    for (const auto& [from, to] : kRules)
        text = core::textReplace(text, from, to, true, false);
    return text;
}

QStringList splitSentences(const QString& text) {
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        // "Да. Нет? Ну." gives "Да." and "Нет? Ну."; the stop in "3.5" does not cut, and a final
        // stop is left to the rest below.
        if (text[i] != u'.' || text[i + 1] != u' ') continue;
        QString piece = trimPiece(text.mid(start, i - start + 1));
        if (!isDroppedPiece(piece)) {
            if (piece.startsWith(u'.')) piece.remove(0, 1);
            out.append(piece);
        }
        // Continues behind the blank; the extra step skips it.
        start = i + 2;
        ++i;
    }
    const QString rest = trimPiece(text.mid(start));
    if (!isDroppedPiece(rest)) out.append(rest);
    return out;
}

} // namespace glx::voice
