#include "core/dictionary.h"

#include "core/text_file.h"
#include "core/text_replace.h"

#include <QStringDecoder>

namespace glx::core {

namespace {

enum class PatternKind { Anywhere, WordStart, WordEnd, WholeWord };

struct Entry {
    PatternKind kind;
    QString word;
    QString replacement;
};

// False for entries the pass skips: no "^^", or an empty pattern.
bool parseEntry(const QString& line, Entry& out) {
    const qsizetype sep = line.indexOf(QLatin1String("^^"));
    if (sep <= 0) return false;
    const QString pattern = line.left(sep);
    out.replacement = line.mid(sep + 2);
    const bool head = pattern.startsWith('*');
    const bool tail = pattern.endsWith('*');
    if (head && tail) {
        // A lone "*" is both; it leaves an empty word, which matches nothing.
        out.kind = PatternKind::Anywhere;
        out.word = pattern.size() >= 2 ? pattern.mid(1, pattern.size() - 2) : QString();
    } else if (tail) {
        out.kind = PatternKind::WordStart;
        out.word = pattern.left(pattern.size() - 1);
    } else if (head) {
        out.kind = PatternKind::WordEnd;
        out.word = pattern.mid(1);
    } else {
        out.kind = PatternKind::WholeWord;
        out.word = pattern;
    }
    return true;
}

// Calls `pass(needle, replacement)` for every replace-all pass of one entry,
// in the order the pass defines.
template <typename Pass> void forEachPass(const Entry& e, Pass&& pass) {
    const QStringList& left = dictionaryLeftDelimiters();
    const QStringList& right = dictionaryRightDelimiters();
    switch (e.kind) {
    case PatternKind::Anywhere:
        pass(e.word, e.replacement);
        break;
    case PatternKind::WordStart:
        for (const QString& l : left)
            pass(l + e.word, l + e.replacement);
        break;
    case PatternKind::WordEnd:
        for (const QString& r : right)
            pass(e.word + r, e.replacement + r);
        break;
    case PatternKind::WholeWord:
        for (const QString& l : left)
            for (const QString& r : right)
                pass(l + e.word + r, l + e.replacement + r);
        break;
    }
}

// The line together with its upper-case form. While upper-casing keeps every
// length (true for Cyrillic and Latin text), a replace-all pass of
// textReplace() changes the line exactly when the upper-cased needle occurs
// in the upper-cased line, so passes that cannot match are skipped with one
// search and no copy. Lines where lengths differ ("ß" -> "SS") take every
// pass literally.
class CasedLine {
public:
    explicit CasedLine(QString text) { set(std::move(text)); }

    const QString& text() const { return m_text; }
    // True while the upper-cased line can stand in for the line.
    bool comparable() const { return m_sameLength; }
    bool upperContains(const QString& upperNeedle) const { return m_upper.contains(upperNeedle); }

    // One replace-all pass; `upperNeedle` is upper(needle), built by the
    // caller from the entry's upper-cased word.
    void pass(const QString& upperNeedle, const QString& needle, const QString& replacement) {
        if (m_sameLength && !m_upper.contains(upperNeedle)) return;
        literal(needle, replacement);
    }

    void literal(const QString& needle, const QString& replacement) {
        if (m_text.size() > kDictionaryMaxLineChars) return;
        QString next = textReplace(m_text, needle, replacement, true, true);
        if (next != m_text) set(std::move(next));
    }

private:
    void set(QString text) {
        m_text = std::move(text);
        m_upper = m_text.toUpper();
        m_sameLength = m_upper.size() == m_text.size();
    }

    QString m_text;
    QString m_upper;
    bool m_sameLength = true;
};

// The passes of one entry over `line`, skipping those that cannot match.
// Delimiters are their own upper case, so upper(L + word + R) is
// L + upper(word) + R and a pass needs L + upper(word) in the line.
void applyEntry(CasedLine& line, const Entry& e) {
    const QString upperWord = e.word.toUpper();
    if (upperWord.size() != e.word.size()) {
        forEachPass(
            e, [&](const QString& needle, const QString& replacement) { line.literal(needle, replacement); });
        return;
    }
    if (line.comparable() && !line.upperContains(upperWord)) return;
    const QStringList& left = dictionaryLeftDelimiters();
    const QStringList& right = dictionaryRightDelimiters();
    switch (e.kind) {
    case PatternKind::Anywhere:
        line.pass(upperWord, e.word, e.replacement);
        break;
    case PatternKind::WordStart:
        for (const QString& l : left)
            line.pass(l + upperWord, l + e.word, l + e.replacement);
        break;
    case PatternKind::WordEnd:
        for (const QString& r : right) {
            const QString upperNeedle = upperWord + r;
            if (line.comparable() && !line.upperContains(upperNeedle)) continue;
            line.literal(e.word + r, e.replacement + r);
        }
        break;
    case PatternKind::WholeWord:
        for (const QString& l : left) {
            const QString upperHead = l + upperWord;
            if (line.comparable() && !line.upperContains(upperHead)) continue;
            for (const QString& r : right) {
                if (line.comparable() && !line.upperContains(upperHead + r)) continue;
                line.literal(l + e.word + r, l + e.replacement + r);
            }
        }
        break;
    }
}

} // namespace

const QStringList& dictionaryLeftDelimiters() {
    static const QStringList kLeft = {"\r", "\n", " ", "("};
    return kLeft;
}

const QStringList& dictionaryRightDelimiters() {
    static const QStringList kRight = {"~", "!", "@", "#", "$", "%",  "^", "&",  "*", "(", ")", "_",
                                       "+", "|", "`", "-", "=", "\\", "/", "\"", "№", ";", ":", "?",
                                       "[", "]", "{", "}", "<", ">",  ".", ",",  " ", "\r"};
    return kRight;
}

QString dictionaryPass(const QString& text, const QStringList& entries, const std::function<void()>& pump) {
    CasedLine line(QLatin1Char(' ') + text + QLatin1Char(' '));
    Entry e;
    for (const QString& raw : entries) {
        if (pump) pump();
        if (!parseEntry(raw, e) || e.word.isEmpty()) continue;
        applyEntry(line, e);
    }
    return line.text();
}

QString dictionaryPassPlain(const QString& text, const QStringList& entries) {
    QString line = QLatin1Char(' ') + text + QLatin1Char(' ');
    Entry e;
    for (const QString& raw : entries) {
        if (!parseEntry(raw, e)) continue;
        forEachPass(e, [&](const QString& needle, const QString& replacement) {
            if (line.size() > kDictionaryMaxLineChars) return;
            line = textReplace(line, needle, replacement, true, true);
        });
    }
    return line;
}

bool loadDictionary(QStringList& entries, const QString& path, QString* error) {
    entries.clear();
    QByteArray bytes;
    if (!readFileBytes(path, bytes, error)) return false;
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decode(bytes);
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    entries = splitLines(text);
    return true;
}

} // namespace glx::core
