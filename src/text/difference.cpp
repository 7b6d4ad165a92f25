#include "text/difference.h"

#include <QHash>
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
    // Bit-parallel Levenshtein (Myers, in Hyyrö's block form): one column of
    // the (|a| + 1) x (|b| + 1) table per character of the longer text, kept
    // as vertical +1/-1 deltas in 64-row words. Same distance as the full
    // table, but two 100 000-character texts take a second, not minutes.
    const QString& pattern = a.size() <= b.size() ? a : b;
    const QString& text = a.size() <= b.size() ? b : a;
    const qsizetype m = pattern.size();
    if (m == 0) return static_cast<int>(text.size());

    using Word = std::uint64_t;
    const qsizetype blocks = (m + 63) / 64;
    const auto ublocks = static_cast<std::size_t>(blocks);

    // Match masks per distinct pattern character: bit i of block k is set
    // where pattern[64k + i] equals the character. Unknown characters match
    // nowhere (the zero masks).
    QHash<char16_t, qsizetype> maskIndex;
    std::vector<Word> masks(ublocks, 0); // entry 0: no match
    for (qsizetype i = 0; i < m; ++i) {
        const char16_t c = pattern.at(i).unicode();
        auto it = maskIndex.find(c);
        if (it == maskIndex.end()) {
            it = maskIndex.insert(c, static_cast<qsizetype>(masks.size() / ublocks));
            masks.resize(masks.size() + ublocks, 0);
        }
        masks[static_cast<std::size_t>(*it) * ublocks + static_cast<std::size_t>(i / 64)] |= Word{1}
                                                                                             << (i % 64);
    }

    std::vector<Word> pv(ublocks, ~Word{0}); // first column: every vertical delta +1
    std::vector<Word> mv(ublocks, 0);
    const Word lastBit = Word{1} << ((m - 1) % 64);
    constexpr Word kHighBit = Word{1} << 63;
    int score = static_cast<int>(m);

    for (qsizetype j = 0; j < text.size(); ++j) {
        const auto found = maskIndex.constFind(text.at(j).unicode());
        const Word* eqs =
            masks.data() + (found == maskIndex.cend() ? 0 : static_cast<std::size_t>(*found) * ublocks);
        int hin = 1; // top row 0..n: each column adds 1
        for (std::size_t k = 0; k < ublocks; ++k) {
            const Word pvk = pv[k];
            const Word mvk = mv[k];
            const Word hinNeg = hin < 0 ? 1 : 0;
            Word eq = eqs[k];
            const Word xv = eq | mvk;
            eq |= hinNeg;
            const Word xh = (((eq & pvk) + pvk) ^ pvk) | eq;
            Word ph = mvk | ~(xh | pvk);
            Word mh = pvk & xh;
            // Bits above the pattern's last row in the last block carry
            // garbage upward only; the row m delta is read at its own bit.
            const Word outBit = k + 1 == ublocks ? lastBit : kHighBit;
            const int hout = (ph & outBit ? 1 : 0) - (mh & outBit ? 1 : 0);
            ph = (ph << 1) | (hin > 0 ? 1 : 0);
            mh = (mh << 1) | hinNeg;
            pv[k] = mh | ~(xv | ph);
            mv[k] = ph & xv;
            hin = hout;
        }
        score += hin;
    }
    return score;
}

double editDifference(const QString& a, const QString& b) {
    const qsizetype longer = std::max(a.size(), b.size());
    if (longer == 0) return 0.0;
    return 100.0 * editDistance(a, b) / static_cast<double>(longer);
}

} // namespace glx::text
