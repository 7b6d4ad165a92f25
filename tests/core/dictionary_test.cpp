/*
 * Checks the text replacement and the dictionary pass, which applies "pattern^^replacement"
 * entries to a line one after another. Tables of short cases fix the matching rules by hand for
 * both dictionaryPass and dictionaryPassPlain, and a random comparison then holds the two to the
 * same result. The last test loads a dictionary from disk and feeds its entries to the pass.
 */
#include "core/dictionary.h"

#include "core/text_replace.h"

#include "support/program_folder.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace glx::core;

namespace {
QString u(const char* s) {
    return QString::fromUtf8(s);
}
} // namespace

TEST(TextReplace, Flags) {
    struct Case {
        const char* text;
        const char* pattern;
        const char* replacement;
        bool all;
        bool ignoreCase;
        const char* expected;
    };
    // With the "all" flag off only the first match changes, so "Кот и кот" keeps its second word.
    // An empty pattern matches nothing, and a pattern longer than the text leaves it as it is.
    const Case cases[] = {
        {"Кот и кот", "кот", "пёс", true, true, "пёс и пёс"},
        {"Кот и кот", "кот", "пёс", true, false, "Кот и пёс"},
        {"Кот и кот", "КОТ", "пёс", false, true, "пёс и кот"},
        {"aaa", "a", "aa", true, false, "aaaaaa"}, // inserted text is not scanned again
        {"aaaa", "aa", "b", true, false, "bb"},    // scanning continues after the match
        {"abc", "", "x", true, true, "abc"},
        {"ab", "abc", "x", true, true, "ab"},
        {"Ёлка ёлка", "ЁЛКА", "ель", true, true, "ель ель"},
        // Case is compared character by character: "ß" does not stand for "SS".
        {"Straße STRASSE", "STRASSE", "x", true, true, "Straße x"},
        {"", "a", "b", true, true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textReplace(u(c.text), u(c.pattern), u(c.replacement), c.all, c.ignoreCase), u(c.expected))
            << c.text << " / " << c.pattern;
}

TEST(DictionaryPass, PatternKinds) {
    struct Case {
        const char* text;
        QStringList entries;
        const char* expected;
    };
    // The result has a space added at each end, so a word at the edge of the line still has
    // delimiters. A star marks the side on which the word may go on: "*ого" matches the end of
    // "много", "кот*" the start of "котёнок". Delimiters survive a replacement, so deleting "это"
    // leaves two spaces. Entries with no separator or no pattern change nothing.
    const Case cases[] = {
        {"Привет, Гаррош!", {u("привет^^здравствуй")}, " здравствуй, Гаррош! "},
        {"много", {u("*ого^^ово")}, " мново "},
        {"котёнок", {u("кот*^^пёс")}, " пёсёнок "},
        {"да да", {u("да^^нет")}, " нет да "},
        {"Скотина", {u("*кот*^^КОТ")}, " СКОТина "},
        {"скот", {u("кот*^^пёс")}, " скот "}, // not at a word start
        {"(кот) кот", {u("кот*^^пёс")}, " (пёс) пёс "},
        {"наш кот.", {u("*от^^ок")}, " наш кок. "},
        {"котик", {u("кот^^пёс")}, " котик "},               // not a whole word
        {"(нет) \"нет\"", {u("нет^^да")}, " (да) \"нет\" "}, // a quote is no left delimiter
        {"удалить это", {u("это^^")}, " удалить  "},
        {"да", {u(""), u("без разделителя"), u("^^пусто"), u("*^^x"), u("**^^x")}, " да "},
        {"кг и км", {u("кг^^килограмм"), u("км^^километр")}, " килограмм и километр "},
        // Entries apply cumulatively, in order.
        {"a", {u("a^^b"), u("b^^c")}, " c "},
        {"x^^y", {u("x^^a^^b")}, " a^^b^^y "}, // the first "^^" splits pattern and replacement
    };
    for (const Case& c : cases) {
        // Both versions run against the same table. The plain one is the reference in the random
        // test below, so its own results have to be fixed first.
        EXPECT_EQ(dictionaryPass(u(c.text), c.entries), u(c.expected)) << c.text;
        EXPECT_EQ(dictionaryPassPlain(u(c.text), c.entries), u(c.expected)) << c.text;
    }
}

TEST(DictionaryPass, PumpRunsBeforeEveryEntry) {
    int pumped = 0;
    // The callback also runs for the empty entry and the one without a separator, so four entries
    // give four calls even though only two can replace anything.
    dictionaryPass("text", {"", "a^^b", "no separator", "c^^d"}, [&] { ++pumped; });
    EXPECT_EQ(pumped, 4);
}

// The fast pass must give exactly what the literal 136-replacement procedure
// gives, for any line and dictionary, including case changes, delimiters,
// overlapping entries and characters whose upper case has another length.
TEST(DictionaryPass, MatchesLiteralProcedureOnRandomInput) {
    // The fixed seed gives the same lines and entries on each run, so a mismatch can be
    // reproduced.
    QRandomGenerator rng(20240611);
    // Stars and carets are in the alphabet so that random text can form wildcards and separators
    // by chance. "ß" is there because its upper case is two letters long.
    const QString alphabet = u("аАбБоОкКтТ ё(.,!?-\"\r\n*^ßs~|№");
    auto randomText = [&](int maxLen) {
        QString s;
        // The upper bound is exclusive; adding one allows the full length, and zero gives an empty
        // string.
        const int n = rng.bounded(maxLen + 1);
        for (int i = 0; i < n; ++i)
            s += alphabet[rng.bounded(int(alphabet.size()))];
        return s;
    };
    // The words share letters and differ in case, so the output of one entry can become a match
    // for a later one.
    const QStringList words = {u("кот"), u("КО"), u("бак"), u("а"), u("то"),
                               u("ß"),   u("ss"), u("ок"),  u("т(")};
    for (int round = 0; round < 3000; ++round) {
        QStringList entries;
        const int n = rng.bounded(1, 6);
        for (int i = 0; i < n; ++i) {
            // About two words in three come from the list, since purely random patterns would
            // rarely occur in the line.
            QString word = rng.bounded(3) ? words[rng.bounded(int(words.size()))] : randomText(3);
            switch (rng.bounded(4)) {
            case 0:
                word = '*' + word + '*';
                break;
            case 1:
                word = word + '*';
                break;
            case 2:
                word = '*' + word;
                break;
            default:
                break;
            }
            QString repl = rng.bounded(2) ? words[rng.bounded(int(words.size()))] : randomText(4);
            // About one entry in ten has no separator added, to cover malformed lines.
            entries << (rng.bounded(10) ? word + "^^" + repl : word);
        }
        const QString line = randomText(40);
        ASSERT_EQ(dictionaryPass(line, entries), dictionaryPassPlain(line, entries))
            << "line: " << line.toStdString() << " entries: " << entries.join(" | ").toStdString();
    }
}

TEST(DictionaryFile, LoadsLinesAndReportsMissingFile) {
    glx::test::ProgramFolder folder(false);
    // The lines end in CRLF, LF and a lone CR, and the last has no ending at all.
    folder.write("presets/d.txt", "\xEF\xBB\xBF"
                                  "кот^^пёс\r\n"
                                  "\r\n"
                                  "bad \xFF\xFE byte^^x\n"
                                  "last^^\r"
                                  "tail");
    // The old entry shows that loading replaces the list instead of adding to it.
    QStringList entries{"stale"};
    ASSERT_TRUE(loadDictionary(entries, folder.file("presets/d.txt")));
    // The blank line stays as an empty entry, and each invalid byte becomes one replacement
    // character without costing the rest of its line.
    EXPECT_EQ(entries, QStringList({u("кот^^пёс"), "", u("bad \uFFFD\uFFFD byte^^x"), "last^^", "tail"}));
    EXPECT_EQ(dictionaryPass(u("кот"), entries), u(" пёс "));

    QString error;
    // A failed load also empties the list, so entries of the previous dictionary can't stay in
    // use.
    EXPECT_FALSE(loadDictionary(entries, folder.file("presets/none.txt"), &error));
    EXPECT_TRUE(entries.isEmpty());
    EXPECT_TRUE(error.contains("none.txt"));
}
