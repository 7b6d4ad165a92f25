#include "text/spelling.h"

#include <gtest/gtest.h>

namespace glx::text {
namespace {

struct Case {
    const char* read;
    const char* mended;
    const char* unsure = ""; // the words the engine was unsure of, blank-separated
};

const Spelling& russian() {
    static const Spelling spelling(QStringLiteral("/usr/share/hunspell"));
    return spelling;
}

TEST(Spelling, MendsWordsMisreadByOneLetterOrGlued) {
    ASSERT_FALSE(russian().empty()) << "the Russian dictionary (hunspell-ru) is not installed";
    const Case cases[] = {
        // one swapped letter, wherever it is
        {"лошади готовы, можно ехоть на север.", "лошади готовы, можно ехать на север."},
        {"придётся искать лругой путь", "придётся искать другой путь"},
        {"помогут от лихорадни", "помогут от лихорадки"},
        {"Только не в запрегную секцию.", "Только не в запретную секцию."},
        // a word of one letter glued to its neighbour, at either end
        {"Машина ждёту заднего входа.", "Машина ждёт у заднего входа."},
        {"ключ вдоме", "ключ в доме"},
        // a swap comes first: "кта" is "кто", not "к та"
        {"кта-то", "кто-то"},
        // ...only one of those that stand alone, with a known word left
        {"ждуъ", "ждуъ"},
        {"ждуп", "ждуп"},
        // a word split by a blank, one part no word, whole again
        {"в наш город, пу тник.", "в наш город, путник."},
        {"к ак же так", "как же так"},
        // ...but two words stay two
        {"сошёл с ума", "сошёл с ума"},
        {"мы а умали", "мы а умали"},
        // a lone letter that is no word, when one swap makes a word of it
        {"идём н северной вышке", "идём к северной вышке"},
        {"я б пошёл, ж ты", "я б пошёл, ж ты"},
        {"пункт д", "пункт д"},
        // a letter read from a speck inside a longer word
        {"не в запретную секцию, прошгу тебя.", "не в запретную секцию, прошу тебя."},
        // ...but a shorter word, a name here, is not cut down to a word ("крен")
        {"крейн, ты где?", "крейн, ты где?"},
        // any letter misread as any other, in a word of five letters or more
        // that the engine was unsure of
        {"аошади готовы", "лошади готовы", "аошади"},
        {"аобро пожаловать", "добро пожаловать", "аобро"},
        {"мост снесао весенним паводком", "мост снесло весенним паводком", "мост снесао"},
        {"машина ждётп", "машина ждёте", "ждётп"},
        // ...not one read with confidence: a word of the game the dictionary
        // lacks, one letter from a word it knows
        {"берсерки не любят чужаков", "берсерки не любят чужаков", "чужаков"},
        {"аошади готовы", "аошади готовы"},
        // ...nor a shorter one
        {"ждуп", "ждуп", "ждуп"},
        // known words, with or without "ё", stay
        {"Машина ждёт у заднего входа, поторопись.", "Машина ждёт у заднего входа, поторопись."},
        {"Всё ещё здесь", "Всё ещё здесь"},
        // several candidates ("дело", "депо", "деда"): left as read
        {"это дедо", "это дедо"},
        // two-letter words, names, Latin and mixed-script words, abbreviations stay
        {"ть обещал", "ть обещал"},
        // words with a capital may be names: "Крейн" is one letter from "крен"
        {"Крейн, ты где?", "Крейн, ты где?"},
        {"Лругой", "Лругой"},
        // Latin letters of a Cyrillic shape in a Russian line, whole words or
        // parts, become Cyrillic when that gives a known word
        {"ham нужно уехать", "нам нужно уехать"},
        {"нaм нужно", "нам нужно"}, // Latin "a"
        {"mой kot", "мой кот"},
        // ...not in a line without Cyrillic, nor when the twin is unknown
        {"ham kapa", "ham kapa"},
        {"возьми axe и sword", "возьми axe и sword"},
        {"ФСБ МОЖНО ЕХОТЬ", "ФСБ МОЖНО ЕХОТЬ"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read);
        const QStringList unsure = QString::fromUtf8(c.unsure).split(u' ', Qt::SkipEmptyParts);
        EXPECT_EQ(russian().mend(QString::fromUtf8(c.read), unsure), QString::fromUtf8(c.mended));
    }
}

TEST(Spelling, WithoutADictionaryLinesStayAsRead) {
    const Spelling none(QStringLiteral("/nonexistent"));
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(none.knows(QStringLiteral("лошади")));
    EXPECT_EQ(none.mend(QStringLiteral("аошади")), QStringLiteral("аошади"));
    // A folder with other files than a Russian dictionary is no dictionary either.
    const Spelling other(QStringLiteral(GLX_SOURCE_DIR));
    EXPECT_TRUE(other.empty());
}

} // namespace
} // namespace glx::text
