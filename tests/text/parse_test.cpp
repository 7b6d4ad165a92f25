/*
 * Feeds recognized lines to the three dialogue parsers and checks the speaker, the text and the
 * pairs or entries they return. parseDialogue chooses its rules by a mode number: mode 10 splits
 * two lines into up to two speaker pairs, while the other known modes give one speaker and one
 * text. parseElderScrollsOnline and parseHogwartsLegacy have tables of their own. A last test
 * sends signs, lone surrogates and very long lines through all three.
 */
#include "text/parse.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace glx::text {
namespace {

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// Converts from UTF-8 explicitly, so the Cyrillic literals in the tables can stay plain C strings.
QStringList list(std::initializer_list<const char*> lines) {
    QStringList out;
    for (const char* l : lines)
        out.append(u8(l));
    return out;
}

// previousSpeaker goes into the parser; speaker and text are what must come out. name only labels
// the failure message.
struct ModeCase {
    const char* name;
    QStringList lines;
    int mode;
    const char* previousSpeaker;
    const char* speaker;
    const char* text;
};

// Modes 7 and 11 split the joined lines at a colon followed by a blank, so "10:30" is left whole
// while "марк:" and "держись" on two lines do split. Without a colon, 7 keeps the previous speaker
// and 11 clears it. Mode 8 takes the first line as the speaker, and mode 5 splits at a dash with
// blanks around it. Modes 4, 8 and 9 cut off the numbered answers; in mode 4 a quoted answer
// decides before a bracketed one, so "1. [x]" can stay in the text.
TEST(ParseDialogue, SingleLineModes) {
    const ModeCase cases[] = {
        {"7 colon", list({"марк: (по рации) держись!"}), 7, "", "марк", "(по рации) держись! "},
        {"7 bracket in name", list({"марк (рация): да"}), 7, "", "марк", "да "},
        {"7 keeps speaker", list({"держись"}), 7, "артур", "артур", "держись "},
        {"11 clears speaker", list({"держись"}), 11, "артур", "", "держись "},
        {"11 colon", list({"крейн (рация): вперёд"}), 11, "x", "крейн", "вперёд "},
        {"7 colon made by join", list({"марк:", "держись"}), 7, "", "марк", "держись "},
        {"7 short line dropped", list({"ok", "марк: да"}), 7, "", "марк", "да "},
        {"7 colon without blank", list({"время 10:30 вышло"}), 7, "p", "p", "время 10:30 вышло "},
        {"8 neverwinter", list({"aribeth", "you must go.", "1. yes", "2. no"}), 8, "x", "aribeth",
         "you must go. "},
        {"8 name only", list({"aribeth"}), 8, "x", "aribeth", ""},
        {"4 quoted answers", list({"валери: стой.", "1. \"нет\"", "2. [уйти]"}), 4, "x", "валери", " стой. "},
        {"4 bracket answers", list({"стой тут", "1. [атаковать]"}), 4, "x", "", "стой тут "},
        {"4 quote before bracket", list({"a: text", "1. [x]", "1. \"y\""}), 4, "", "a", " text 1. [x] "},
        {"5 dash", list({"ифан - привет", "друг"}), 5, "x", "ифан", "привет друг "},
        {"5 no dash", list({"привет-друг"}), 5, "x", "", "привет-друг "},
        {"9 answers", list({"hello there", "1. yes", "2. no"}), 9, "lohse", "lohse", "hello there "},
        {"9 comma answers", list({"hi there", "1, ok"}), 9, "", "", "hi there "},
        {"9 cut inside a line", list({"so 1. yes"}), 9, "", "", "so  "},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ParseResult r = parseDialogue(c.lines, c.mode, u8(c.previousSpeaker));
        EXPECT_EQ(r.speaker, u8(c.speaker));
        EXPECT_EQ(r.text, u8(c.text));
        // The list holds the result as its one line; the pair mirrors it.
        EXPECT_EQ(r.lines, r.text.isEmpty() ? QStringList{} : QStringList{r.text});
        // Has to be an assert: the next line reads pairs[0], which must not happen on an empty
        // list.
        ASSERT_EQ(r.pairs.size(), 1);
        EXPECT_EQ(r.pairs[0], (DialoguePair{r.speaker, r.text}));
    }
}

TEST(ParseDialogue, EmptyListAndUnknownMode) {
    for (int mode : {4, 5, 7, 8, 9, 11}) {
        SCOPED_TRACE(mode);
        const ParseResult r = parseDialogue({}, mode, "prev");
        // The other modes in the loop clear the speaker when there is nothing to read.
        const bool keepsSpeaker = mode == 7 || mode == 9;
        EXPECT_EQ(r.speaker, keepsSpeaker ? "prev" : "");
        EXPECT_EQ(r.text, "");
        EXPECT_TRUE(r.lines.isEmpty());
    }
    // Mode 10 answers an empty list with one blank pair and leaves the speaker as it was passed
    // in.
    const ParseResult pairs = parseDialogue({}, 10, "prev");
    EXPECT_EQ(pairs.pairs, QList<DialoguePair>{DialoguePair{}});
    EXPECT_EQ(pairs.speaker, "prev");

    // A mode without rules hands the lines back unsplit. The text and the pairs stay empty, so
    // here r.pairs has no first element to read.
    const ParseResult unknown = parseDialogue({"a: b"}, 6, "prev");
    EXPECT_EQ(unknown.speaker, "prev");
    EXPECT_EQ(unknown.lines, QStringList{"a: b"});
    EXPECT_TRUE(unknown.text.isEmpty());
    EXPECT_TRUE(unknown.pairs.isEmpty());
}

struct PairsCase {
    const char* name;
    QStringList lines;
    QList<DialoguePair> pairs;
};

QString repeat(char c, int n) {
    return QString(n, QChar::fromLatin1(c));
}

TEST(ParseDialogue, Mode10Pairs) {
    const QString at39 = repeat('x', 38) + ": да"; // ":" at 1-based position 39
    // One sign more puts the colon at position 40, just past the limit: the line then counts as
    // text of the speaker before it.
    const QString at40 = repeat('x', 39) + ": да";
    const QString at45 = repeat('x', 44) + ": да";
    const PairsCase cases[] = {
        {"two speakers",
         list({"артур: стой", "датч: иди"}),
         {{u8("артур"), u8("стой")}, {u8("датч"), u8("иди")}}},
        {"third line ignored",
         list({"артур: стой", "датч: иди", "ещё строка"}),
         {{u8("артур"), u8("стой")}, {u8("датч"), u8("иди")}}},
        {"one speaker", list({"артур: стой"}), {{u8("артур"), u8("стой")}}},
        {"one speaker, two lines", list({"артур: стой", "там"}), {{u8("артур"), u8("стой там")}}},
        {"line 1 colon at 39",
         QStringList{u8("артур: стой"), at39},
         {{u8("артур"), u8("стой")}, {repeat('x', 38), u8("да")}}},
        {"line 1 colon at 40", QStringList{u8("артур: стой"), at40}, {{u8("артур"), u8("стой ") + at40}}},
        {"line 1 colon at 45", QStringList{u8("артур: стой"), at45}, {{u8("артур"), u8("стой ") + at45}}},
        {"line 0 without colon",
         list({"стой там", "датч: иди"}),
         {{"", u8("стой там")}, {u8("датч"), u8("иди")}}},
        {"line 0 too short", list({"ага", "датч: иди"}), {{"", u8("ага датч: иди")}}},
        {"line 1 ends with colon", list({"артур: стой", "датч:"}), {{u8("артур"), u8("стой датч:")}}},
        {"line 0 colon at 40", QStringList{at40}, {{"", at40}}},
        {"line 0 ends with colon", list({"артур:", "иди"}), {{"", u8("артур: иди")}}},
        {"cleanup applied", list({"артур: (шёпот) @ам"}), {{u8("артур"), u8("шёпот сам")}}},
        {"lines of noise", list({"!!", "|||"}), {{"", ""}}},
    };
    for (const PairsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ParseResult r = parseDialogue(c.lines, 10, "prev");
        EXPECT_EQ(r.pairs, c.pairs);
        // Mode 10 names its speakers in the pairs alone; the speaker field keeps the value passed
        // in, and the text repeats the line of the first pair.
        EXPECT_EQ(r.speaker, "prev");
        EXPECT_EQ(r.text, c.pairs.first().line);
    }
    // The single-speaker case leaves line 0 without its speaker.
    EXPECT_EQ(parseDialogue(list({"артур: стой", "там"}), 10, "").lines, list({" стой", "там"}));
}

// The lines are joined before the split. The speaker ends at the first ">:", but the text starts
// after the last one, so "<хара.>: раз" followed by ">: два" gives "хара" and " два". Without an
// opening bracket the speaker is empty. Quotes, dots and apostrophes are removed from the name,
// and guillemets inside the spoken text go too.
TEST(ParseElderScrollsOnline, SpeakerInAngleBrackets) {
    const struct {
        QStringList lines;
        const char* speaker;
        const char* text;
    } cases[] = {
        {list({"<хара>: привет, друг"}), "хара", " привет, друг"},
        {list({"<хара.>: раз", ">: два"}), "хара", " два"},
        {list({"<дро>: первая", "вторая"}), "дро", " первая вторая"},
        {list({"привет"}), "", "ривет"},
        {list({"хара>: да"}), "", " да"},
        {list({"<хара: да"}), "", "хара: да"},
        {list({"<\"м'ай\">: (тихо) @ам"}), "май", " тихо сам"},
        // the brackets read as guillemets, either or both
        {list({"«рахим>: осторожно"}), "рахим", " осторожно"},
        {list({"<нора»: пойдём"}), "нора", " пойдём"},
        {list({"«артур»: он сказал «нет»"}), "артур", " он сказал нет"},
        {{}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.join('|').toStdString());
        const ParseResult r = parseElderScrollsOnline(c.lines);
        EXPECT_EQ(r.speaker, u8(c.speaker));
        EXPECT_EQ(r.text, u8(c.text));
        // The lines are the text split again, so an empty text has to give an empty list and not
        // one empty line.
        EXPECT_EQ(r.lines, splitLines(r.text));
    }
}

// A line opens a new turn if its colon stands no later than position 39 with fewer than three
// blanks before it; "а б в" passes, "а б в г" continues the previous turn. The first colon
// decides, so "время: 10:30" keeps "10:30" as text. Unlike in mode 10, a colon at the end of the
// line still names a speaker, and an empty list gives no entries.
TEST(ParseHogwartsLegacy, SpeakerTurns) {
    // A colon right after these 38 signs is at position 39, the last one allowed; the added "x" in
    // the other case moves it to 40.
    const QString name38 = repeat('x', 38);
    const struct {
        const char* name;
        QStringList lines;
        QList<TDialog> entries;
    } cases[] = {
        {"continued turn",
         list({"сэр николас: добрый вечер", "как поживаете?"}),
         {{u8("сэр николас"), u8("добрый вечер как поживаете?")}}},
        {"3 blanks before colon",
         list({"сэр николас: добрый вечер", "это был очень долгий день: правда"}),
         {{u8("сэр николас"), u8("добрый вечер это был очень долгий день: правда")}}},
        {"exactly 3 blanks", list({"рон: да", "а б в г: нет"}), {{u8("рон"), u8("да а б в г: нет")}}},
        {"2 blanks", list({"рон: да", "а б в: нет"}), {{u8("рон"), u8("да")}, {u8("а б в"), u8("нет")}}},
        {"no speaker first",
         list({"тишина", "гарри: привет"}),
         {{"", u8("тишина")}, {u8("гарри"), u8("привет")}}},
        {"empty line adds a blank", list({"гарри: да", "", "нет"}), {{u8("гарри"), u8("да  нет")}}},
        {"colon at 39", QStringList{name38 + ": да"}, {{name38, u8("да")}}},
        {"colon at 40", QStringList{name38 + "x: да"}, {{"", name38 + u8("x: да")}}},
        {"first colon wins", list({"время: 10:30"}), {{u8("время"), "10:30"}}},
        {"colon last", list({"гарри:"}), {{u8("гарри"), ""}}},
        {"empty list", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseHogwartsLegacy(c.lines), c.entries);
    }
}

// Bad input never crashes and gives defined results in every mode.
TEST(ParseBadInput, SignsSurrogatesAndLongText) {
    // A low surrogate in front and a high one at the end: neither has a partner, so the string is
    // not valid UTF-16.
    QString unpaired = u8("марк: да");
    unpaired.append(QChar(0xD800));
    unpaired.prepend(QChar(0xDC00));
    const QString longText = QString(100000, QChar(u'ж')) + u8(": да");
    const QStringList inputs[] = {
        list({"!!!", "...", "|||"}),
        QStringList{unpaired},
        QStringList{longText, longText},
        QStringList{QString(), QString()},
    };
    for (const QStringList& lines : inputs) {
        for (int mode : {4, 5, 7, 8, 9, 10, 11}) {
            const ParseResult r = parseDialogue(lines, mode, "p");
            EXPECT_FALSE(r.pairs.isEmpty());
            // The text may be longer than the input, since joining and word repairs add blanks,
            // but it must not grow without bound.
            EXPECT_LE(r.text.size(), 2 * lines.join(' ').size() + 2);
        }
        // wholeText puts two characters between lines, which leaves room for the single blank used
        // when the lines are joined.
        EXPECT_LE(parseElderScrollsOnline(lines).text.size(), wholeText(lines).size());
        EXPECT_FALSE(parseHogwartsLegacy(lines).isEmpty());
    }
    // The surrogates pass through untouched.
    const ParseResult r = parseDialogue({unpaired}, 7, "");
    EXPECT_EQ(r.speaker, QString(QChar(0xDC00)) + u8("марк"));
    EXPECT_EQ(r.text, u8("да") + QChar(0xD800) + u' ');
    // A colon far beyond position 39 is no speaker prefix in mode 10.
    const ParseResult pairs = parseDialogue({longText}, 10, "");
    EXPECT_EQ(pairs.pairs.size(), 1);
    EXPECT_EQ(pairs.pairs[0].speaker, "");
    // Equal sizes show that the whole line, colon included, became the text, with no blank added
    // at its end as mode 7 does.
    EXPECT_EQ(pairs.pairs[0].line.size(), longText.size());
    // Only signs: the OCR cleanup leaves nothing to voice.
    EXPECT_EQ(parseDialogue(list({"!!!", "|||"}), 10, "").pairs[0].line, "!!!");
    // The pipes and brackets are removed, but the line feed has already turned into a blank, and
    // that blank is what remains.
    EXPECT_EQ(ocrCleanup(u8("|||\n[]")), " ");
}

} // namespace
} // namespace glx::text
