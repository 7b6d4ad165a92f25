#include "core/text_replace.h"

namespace glx::core {

QString textReplace(const QString& text, const QString& pattern, const QString& replacement, bool replaceAll,
                    bool ignoreCase) {
    if (pattern.isEmpty() || text.size() < pattern.size()) return text;
    // Upper-casing may change the length of a few characters (e.g. "ß" -> "SS");
    // when it does, positions in the upper-cased copy no longer map onto the
    // original, so fall back to a per-character comparison in that case.
    const QString hay = ignoreCase ? text.toUpper() : text;
    const QString needle = ignoreCase ? pattern.toUpper() : pattern;
    const bool sameLength = hay.size() == text.size() && needle.size() == pattern.size();
    const Qt::CaseSensitivity cs = (ignoreCase && !sameLength) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const QString& h = sameLength ? hay : text;
    const QString& n = sameLength ? needle : pattern;

    QString out;
    bool matched = false;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = h.indexOf(n, from, cs);
        if (at < 0) break;
        if (!matched) out.reserve(text.size() + replacement.size());
        matched = true;
        out.append(QStringView(text).mid(from, at - from));
        out.append(replacement);
        from = at + n.size();
        if (!replaceAll) break;
    }
    if (!matched) return text;
    out.append(QStringView(text).mid(from));
    return out;
}

} // namespace glx::core
