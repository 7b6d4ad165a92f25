/*
 * Checks two ways to compare texts: differenceMeasure, a rounded percentage that ignores letter
 * order, case and punctuation, and editDistance with editDifference, which respect order and case.
 * Fixed tables give the known values. Randomized runs then test general properties of the first
 * and compare the second with a plain full-table calculation kept in this test.
 */
#include "text/difference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace glx::text {
namespace {

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// The measure is 100 times the unpaired characters divided by the characters of both texts. "abc"
// and "abd" leave c and d unpaired out of six, so 33. A text with nothing left after the filter
// gives 100, even against another such text.
TEST(DifferenceMeasure, Cases) {
    // Holds 39 characters, so one more fills the compared window of 40 and whatever follows is cut
    // off. That is why the two different tails measure 0.
    const QString forty = u8("абвгдеёжзийклмнопрстуфхцчшщъыьэюя012345");
    ASSERT_EQ(forty.size(), 39);
    const struct {
        QString a;
        QString b;
        int expected;
    } cases[] = {
        {u8("Привет, мир!"), u8("привет мир"), 0},
        {"abc", "abd", 33}, // 100 / 6 x 2 = 33.33
        {"abcd", "abce", 25},
        {"abcdefgh", "abcdefgi", 12}, // 12.5: ties go to the even integer
        {"abcdefgh", "abcdeijk", 38}, // 37.5
        {"aaaaaaaaaaaa", "aaa", 60},  // 12 against 3 adds 9: 100 / 15 x 9
        {"...", "abc", 100},
        {"", "", 100},
        {" ,.!?", " ;:", 100},
        {"abc", "xyz", 100},
        {"1", "2", 100},   // digits count
        {"tac", "cat", 0}, // order is ignored
        {forty + "x" + "tail one", forty + "x" + "other tail", 0},
        {forty + "x", forty + "y", 2},        // 100 / 80 x 2 = 2.5
        {QString(39, u',') + "ab", "b", 100}, // the cut comes before the filter
        {u8("«Привет» — мир…"), u8("привет мир"), 0},
        {u8("µ§±"), "a", 100},
        {u8("ЁЛКА"), u8("ёлка"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.a + " | " + c.b).toStdString());
        EXPECT_EQ(differenceMeasure(c.a, c.b), c.expected);
    }
}

TEST(DifferenceMeasure, BadInput) {
    QString lone;
    lone.append(QChar(0xD800));
    lone.append(u'a');
    EXPECT_EQ(differenceMeasure(lone, "a"), 33); // the lone surrogate counts as a character
    const QString huge(100000, u'я');
    // Both texts are cut to the same 40 letters, so neither the length nor the final "x" counts.
    EXPECT_EQ(differenceMeasure(huge, QString(40, u'я') + "x"), 0);
    EXPECT_EQ(differenceMeasure(huge, "."), 100);
}

// The loop voices a line when the measure exceeds 20; a measure that is not
// symmetric, leaves 0..100 or depends on order would voice repeats.
TEST(DifferenceMeasure, RandomizedProperties) {
    const QString alphabet = u8("абвгдеёжзиклмнопрстуфхцчшщыьэюяАБВЁabcxyzXYZ0129 ,.!?-:;\"'«»—…");
    // The fixed seed makes a failing pair come up again on the next run.
    std::mt19937 rng(20240611);
    auto randomText = [&](int maxLen) {
        // Both ends of the range are inclusive: length 0 occurs, and the index below has to stop
        // at size() - 1.
        std::uniform_int_distribution<int> len(0, maxLen);
        std::uniform_int_distribution<int> pick(0, static_cast<int>(alphabet.size()) - 1);
        QString s;
        for (int i = len(rng); i > 0; --i)
            s.append(alphabet.at(pick(rng)));
        return s;
    };
    for (int i = 0; i < 3000; ++i) {
        const QString a = randomText(60);
        const QString b = randomText(60);
        const int ab = differenceMeasure(a, b);
        SCOPED_TRACE((a + " | " + b).toStdString());
        ASSERT_EQ(ab, differenceMeasure(b, a));
        ASSERT_GE(ab, 0);
        ASSERT_LE(ab, 100);

        // Any permutation of a text within the compared window is the same text.
        QString shuffled = a.left(40);
        std::shuffle(shuffled.begin(), shuffled.end(), rng);
        const int self = differenceMeasure(a.left(40), shuffled);
        // A text of signs only measures 100 against itself, so its permutation must give 100 too
        // instead of 0.
        const bool onlySigns = differenceMeasure(a, a) == 100;
        ASSERT_EQ(self, onlySigns ? 100 : 0);
    }
}

// editDifference is 100 times the distance divided by the longer length: "kitten" and "sitting"
// differ by 3 over 7. Two empty texts give 0 here, whereas differenceMeasure gives 100 for them.
TEST(EditDistance, Cases) {
    const struct {
        QString a;
        QString b;
        int distance;
        double difference;
    } cases[] = {
        {u8("кошка"), u8("мошка"), 1, 20.0},
        {"kitten", "sitting", 3, 300.0 / 7},
        {"flaw", "lawn", 2, 50.0},
        {"", "abc", 3, 100.0},
        {"", "", 0, 0.0},
        {"abc", "abc", 0, 0.0},
        {"A", "a", 1, 100.0}, // case-sensitive
        {"abcd", "abce", 1, 25.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.a + " | " + c.b).toStdString());
        EXPECT_EQ(editDistance(c.a, c.b), c.distance);
        EXPECT_EQ(editDistance(c.b, c.a), c.distance);
        EXPECT_DOUBLE_EQ(editDifference(c.a, c.b), c.difference);
    }
    const QString huge(100000, u'ж');
    // The lengths differ by 99997, and "у" and "к" cost one replacement each, together 99999.
    EXPECT_EQ(editDistance(huge, u8("жук")), 99999);
    QString other = huge;
    // Writing through the index detaches the copy, so huge keeps its old letters and the two
    // differ in one place.
    other[50000] = u'к';
    EXPECT_EQ(editDistance(huge, other), 1);
    EXPECT_DOUBLE_EQ(editDifference(QString(QChar(0xDC00)), QString(QChar(0xD800))), 100.0);
}

// The full-table definition, as a reference for the word-parallel version
// across block boundaries (64, 128 rows) and repeated characters.
int referenceDistance(const QString& a, const QString& b) {
    // d[i][j] is the distance between the first i characters of a and the first j of b. Row 0 and
    // column 0 are pure insertions or deletions, hence the one extra row and column.
    std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1));
    for (qsizetype i = 0; i <= a.size(); ++i)
        d[i][0] = static_cast<int>(i);
    for (qsizetype j = 0; j <= b.size(); ++j)
        d[0][j] = static_cast<int>(j);
    // Each cell takes the cheapest of deleting, inserting, or pairing the two characters, which is
    // free if they are equal. The cells above and to the left must be filled first.
    for (qsizetype i = 1; i <= a.size(); ++i)
        for (qsizetype j = 1; j <= b.size(); ++j)
            d[i][j] = std::min(
                {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
    return d[a.size()][b.size()];
}

TEST(EditDistance, MatchesTheFullTable) {
    std::mt19937 rng(7);
    // Only six characters, so matches and repeats are frequent; Cyrillic "а" and Latin "a" look
    // alike but count as different.
    const QString alphabet = u8("абвab ");
    auto randomText = [&](int maxLen) {
        std::uniform_int_distribution<int> len(0, maxLen);
        std::uniform_int_distribution<int> pick(0, static_cast<int>(alphabet.size()) - 1);
        QString s;
        for (int i = len(rng); i > 0; --i)
            s.append(alphabet.at(pick(rng)));
        return s;
    };
    for (int i = 0; i < 400; ++i) {
        // Odd rounds keep a to 20 characters, even rounds allow 200, so short texts as well as
        // those beyond 64 and 128 rows are compared.
        const QString a = randomText(i % 2 ? 20 : 200);
        const QString b = randomText(200);
        SCOPED_TRACE((a + " | " + b).toStdString());
        ASSERT_EQ(editDistance(a, b), referenceDistance(a, b));
    }
}

} // namespace
} // namespace glx::text
