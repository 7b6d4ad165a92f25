#include "text/difference.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace glx::text {

namespace {

constexpr qsizetype kComparedChars = 40;

// The 31 typographic signs ignored besides the blank and ASCII punctuation.
constexpr char16_t kIgnoredTypographic[] = {
    u'\u201A', u'\u201E', u'\u2026', u'\u2020', u'\u2021', u'\u20AC', u'\u2030', u'\u2039',
    u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014', u'\u2122',
    u'\u203A', u'\u00A4', u'\u00A6', u'\u00A7', u'\u00A9', u'\u00AB', u'\u00AC', u'\u00AE',
    u'\u00B0', u'\u00B1', u'\u00B5', u'\u00B6', u'\u00B7', u'\u2116', u'\u00BB',
};
static_assert(std::size(kIgnoredTypographic) == 31);

bool isIgnored(char16_t c) {
    if (c == u' ') return true;
    if ((c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
        (c >= 0x7B && c <= 0x7E))
        return true;
    return std::find(std::begin(kIgnoredTypographic), std::end(kIgnoredTypographic), c) !=
           std::end(kIgnoredTypographic);
}

// The compared characters of one text, sorted so that two texts' character
// counts can be matched in one merge.
using Chars = QVarLengthArray<char16_t, kComparedChars>;

Chars comparedChars(const QString& text) {
    const QString lower = text.left(kComparedChars).toLower();
    Chars out;
    // Lower-casing may lengthen a character ("İ" becomes two), so cut again.
    for (qsizetype i = 0; i < lower.size() && i < kComparedChars; ++i) {
        const char16_t c = lower.at(i).unicode();
        if (!isIgnored(c)) out.append(c);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Rounds num / den to the nearest integer, ties to even, exactly. Computing
// (100 / n) x sum in double instead misrounds 62.5 (n = 24, sum = 15) to 63.
int divideRoundHalfEven(int num, int den) {
    const int q = num / den;
    const int twiceRest = 2 * (num % den);
    if (twiceRest > den || (twiceRest == den && q % 2 != 0)) return q + 1;
    return q;
}

} // namespace

int differenceMeasure(const QString& previous, const QString& next) {
    const Chars a = comparedChars(previous);
    const Chars b = comparedChars(next);
    if (a.isEmpty() || b.isEmpty()) return 100;

    // Σ |count_a(c) − count_b(c)| = |a| + |b| − 2 × (characters a and b share).
    qsizetype shared = 0;
    for (qsizetype i = 0, j = 0; i < a.size() && j < b.size();) {
        if (a[i] < b[j]) {
            ++i;
        } else if (b[j] < a[i]) {
            ++j;
        } else {
            ++shared;
            ++i;
            ++j;
        }
    }
    const int total = static_cast<int>(a.size() + b.size());
    const int sum = total - 2 * static_cast<int>(shared);
    return divideRoundHalfEven(100 * sum, total);
}

int editDistance(const QString& a, const QString& b) {
    // Two rows of the (|a| + 1) × (|b| + 1) table give the same distance in
    // O(min) memory; the shorter text indexes the row.
    const QString& rowText = a.size() <= b.size() ? a : b;
    const QString& colText = a.size() <= b.size() ? b : a;
    const qsizetype n = rowText.size();
    std::vector<int> row(static_cast<std::size_t>(n + 1));
    for (qsizetype j = 0; j <= n; ++j)
        row[static_cast<std::size_t>(j)] = static_cast<int>(j);

    const char16_t* r = reinterpret_cast<const char16_t*>(rowText.utf16());
    for (qsizetype i = 1; i <= colText.size(); ++i) {
        const char16_t c = colText.at(i - 1).unicode();
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (qsizetype j = 1; j <= n; ++j) {
            const std::size_t uj = static_cast<std::size_t>(j);
            const int above = row[uj];
            const int substitution = diagonal + (r[j - 1] == c ? 0 : 1);
            row[uj] = std::min({above + 1, row[uj - 1] + 1, substitution});
            diagonal = above;
        }
    }
    return row[static_cast<std::size_t>(n)];
}

double editDifference(const QString& a, const QString& b) {
    const qsizetype longer = std::max(a.size(), b.size());
    if (longer == 0) return 0.0;
    return 100.0 * editDistance(a, b) / static_cast<double>(longer);
}

} // namespace glx::text
