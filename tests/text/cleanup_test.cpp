/*
 * Pins the exact output of the text cleanups and line joiners with tables of input and expected
 * strings. Functions that map one string to one string go through expectEach, which takes the
 * cleanup as a function pointer; the joiners, splitLines and removeTexts have other signatures and
 * are called directly. Many cases record the order of steps inside a cleanup, so swapping two
 * steps there shows up here even if each step still works alone.
 */
#include "text/cleanup.h"
#include "text/line_join.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace glx::text {
namespace {

// Both members are UTF-8 bytes and must pass through u8 before they are compared as QString.
struct Case {
    const char* input;
    const char* expected;
};

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// Every case of the table through one cleanup.
template <std::size_t N> void expectEach(const Case (&cases)[N], QString (*cleanup)(const QString&)) {
    for (const Case& c : cases) {
        // The cases share one EXPECT line, so the trace is what tells a reader which input failed.
        SCOPED_TRACE(c.input);
        EXPECT_EQ(cleanup(u8(c.input)), u8(c.expected));
    }
}

// Most word repairs need a blank in front, but "ябы" is mended at the start of the text too.
// Blanks are not merged: in the row of signs, the blanks before "™" and after "№" both survive,
// which gives two before the dash.
TEST(OcrCleanup, RemovesDebrisAndRepairsWords) {
    const Case cases[] = {
        {"@ам", "сам"},
        {"привет\nмир", "привет мир"},
        {"привет\r\nмир", "привет мир"}, // LF becomes a blank before CR goes
        {"знаешь, аты ", "знаешь, а ты "},
        {" авы  аони  аон  аих  аей  аему ", " а вы  а они  а он  а их  а ей  а ему "},
        {"ябы ушёл", "я бы ушёл"},
        {"«ну» (да) [нет] |", "ну да нет "},
        {"(@)", "с"},                                  // brackets go before the at sign is read
        {"\"аты\"", " а ты "},                         // quote blanks let the repair match
        {"знаешь,аты ", "знаешь,аты "},                // no blank before: no repair
        {" АТЫ ", " АТЫ "},                            // case-sensitive
        {"д\u0301а ™®№ — „‹›“”’‘©°`_$#{}'", "да  — "}, // dash and blank are kept
        {"10%, 5*2=10; x:y! a.b?", "10, 5210; x:y! a.b?"},
        {"", ""},
        {"|/\\+=<>", ""},
    };
    expectEach(cases, &ocrCleanup);
}

// Blanks at the end are skipped in the search and kept in the result. Only one comma changes, so
// "ну,," becomes "ну,." and not "ну..".
TEST(CloseFinalComma, OnlyTheCommaThatEndsTheText) {
    const Case cases[] = {
        {"ты ещё не готов к этому пути,", "ты ещё не готов к этому пути."},
        {"Сигнал пропал,  ", "Сигнал пропал.  "}, // the blank the parse leaves stays
        {"Да, конечно", "Да, конечно"},
        {"Стой!", "Стой!"},
        {"ну,,", "ну,."},
        {",", "."},
        {"", ""},
        {"   ", "   "},
    };
    expectEach(cases, &closeFinalComma);
}

// Signs and blanks go from both ends only; the dot inside "Д. Артур" stays, and a strip of signs
// alone gives an empty name.
TEST(NameFromStrip, DropsWhatIsReadAroundTheName) {
    const Case cases[] = {
        {"Тамара.", "Тамара"},
        {"`Эбигейл ., ", "Эбигейл"},
        {"‘ Д. Артур", "Д. Артур"},
        {"Агент 47", "Агент 47"},
        {"...", ""},
        {"", ""},
    };
    expectEach(cases, &nameFromStrip);
}

// The rule looks at letters, not at a list of names, so "ажур" turns into "джур" as well.
// Something must follow the two letters ("аж" stays), and a capital is kept: "Цж" gives "Дж".
TEST(MendNameStart, OnlyTheDzheMisreadAtTheStart) {
    const Case cases[] = {
        {"ажон", "джон"}, {"лжек", "джек"},   {"Цжейн", "Джейн"},
        {"джон", "джон"}, {"лжец", "джец"}, // no speaker is called a liar
        {"аж", "аж"},     {"жанна", "жанна"}, {"алжон", "алжон"},
        {"ажур", "джур"}, {"", ""},
    };
    expectEach(cases, &mendNameStart);
}

TEST(NameCleanup, KeepsLeftGuillemetDropsBlanksNoRepairs) {
    const Case cases[] = {
        {"dr. \"ivan\" petrov", "dr.ivanpetrov"},
        {"«вождь» ам", "«вождьам"},
        {"x аты y", "xатыy"},
        {"@ара\nнорт", "саранорт"},
        {" (марк) ", "марк"},
        {"", ""},
    };
    expectEach(cases, &nameCleanup);
}

// Hyphen, colon, digits and inner blanks are no name signs, so "ночь-1: да" comes back unchanged.
TEST(ElexNameCleanup, RemovesTheNameSignsOnly) {
    const Case cases[] = {
        {"джакс.", "джакс"},
        {"‘дюк’ (ворон)!", "дюк ворон"},
        {"a\r\nb", "ab"},
        {"«кайлин»", "«кайлин"}, // "«" is not a name sign
        {"ночь-1: да", "ночь-1: да"},
        {"?!.,", ""},
    };
    expectEach(cases, &elexNameCleanup);
    // With 45 entries, mid(41) leaves the last four, so these checks pin the length and both ends
    // of the list.
    EXPECT_EQ(nameSigns().size(), 45);
    EXPECT_EQ(nameSigns().first(), QString(QChar(0x0301)));
    EXPECT_EQ(nameSigns().mid(41), (QStringList{".", ",", "?", "!"}));
}

TEST(RemoveTexts, ListOrderAndCascade) {
    // One pass per text: "aabb" keeps the "ab" that the removal joins ...
    EXPECT_EQ(removeTexts("aabb", {"ab"}), "ab");
    // ... but a later entry removes what an earlier one created.
    EXPECT_EQ(removeTexts("a.b", {".", "ab"}), "");
    // "ab" finds nothing in "a.b" when it is tried first; the dot then goes and leaves an "ab"
    // that no later entry removes.
    EXPECT_EQ(removeTexts("a.b", {"ab", "."}), "ab");
    EXPECT_EQ(removeTexts("abc", {}), "abc");
    EXPECT_EQ(removeTexts("abc", {""}), "abc");
}

// Unlike ocrCleanup, this one keeps "@" and the line feed. Runs of dots shrink to one, ";" becomes
// ":" and braces become parentheses.
TEST(HogwartsCleanup, KeepsParenthesesAndLineBreaks) {
    const Case cases[] = {
        {"гарри; привет...", "гарри: привет."}, {"{шёпот} да", "(шёпот) да"},     {"....", "."}, {"..", "."},
        {"(а) @ «б»\n[в]", "(а) @ «б\nв"},      {"\"рон\" ‘уизли’", "рон уизли"},
    };
    expectEach(cases, &hogwartsCleanup);
}

// A match runs from the first "(" to the nearest ")", so "(a(b)c)" loses "(a(b)" and keeps "c)". A
// line feed inside stops the match, a carriage return does not. Pairs of blanks are merged
// afterwards: "(a) (b) c" first leaves two blanks, then one.
TEST(RemoveBrackets, ShortestMatchOnOneLine) {
    const Case cases[] = {
        {"привет (шёпот) мир", "привет мир"},
        {"(a) (b) c", " c"},
        {"a (b) c) d", "a c) d"},
        {"(a\nb) c", "(a\nb) c"},
        {"(a\rb) c", " c"},
        {"a (b) (c", "a (c"},
        {"a   b", "a  b"}, // one pass: three blanks become two
        {"()", ""},
        {"(a(b)c)", "c)"},
    };
    expectEach(cases, &removeBrackets);
}

// joinedText keeps lines of three characters or more, counted as characters and not bytes, and
// puts a blank after each. joinUntilShort needs only two, puts the blank in front and ends at the
// first shorter line, so "ещё" after "x" is not reached.
TEST(LineJoin, DropsShortLinesAndStopsAtShort) {
    const QStringList lines{"", "ab", "abc", "x", u8("дом")};
    EXPECT_EQ(joinedText(lines), u8("abc дом "));
    EXPECT_EQ(lineJoin(lines), QStringList{u8("abc дом ")});
    EXPECT_EQ(lineJoin({"ab", "c"}), QStringList{""});
    EXPECT_EQ(joinedText({}), "");

    EXPECT_EQ(joinUntilShort({u8("имя"), u8("фамилия"), "x", u8("ещё")}), u8(" имя фамилия"));
    EXPECT_EQ(joinUntilShort({"ab", "cd"}), " ab cd");
    EXPECT_EQ(joinUntilShort({"", "abc"}), "");
    EXPECT_EQ(joinUntilShort({}), "");
}

// CRLF, LF and CR each end a line. A break at the very end opens no further line, so "\r\n" is one
// empty line while an empty text has none.
TEST(LineJoin, WholeTextRoundTrip) {
    EXPECT_EQ(wholeText({"a", "", "b"}), "a\r\n\r\nb");
    EXPECT_EQ(splitLines("a\r\nb\nc\rd\r\n"), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(splitLines("a\r\n\r\nb"), (QStringList{"a", "", "b"}));
    EXPECT_EQ(splitLines("\r\n"), QStringList{""});
    EXPECT_TRUE(splitLines("").isEmpty());
}

} // namespace
} // namespace glx::text
