#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace glx::text {

// A letter of the Russian alphabet, small or capital ("ё" included).
bool isCyrillicLetter(QChar c);

// Mends the Russian words of a recognised line that the engine misread:
//  - a word the spelling dictionary does not know, for which exactly one
//    known word differs from it by one of the letter swaps the engine makes
//    ("лругой" for "другой", "ехоть" for "ехать"), becomes that word;
//  - so does a known word with a word of one letter glued to it ("ждёту" is
//    "ждёт у"), when no swap explains it;
//  - a word of six letters or more, with a letter read from a speck, less
//    that letter when that gives the one known word ("прошгу" is "прошу");
//  - a word of five letters or more that none of these explains and that
//    the engine was unsure of, with any one letter read as any other: the
//    one known word that differs from it by one letter ("аошади" is
//    "лошади"), for a font whose misreads are not among the swaps. A word
//    read with confidence is a word of the game the dictionary lacks
//    ("берсерки", one letter from "берберки");
//  - two parts of a word split by a blank, one of them no word, are joined
//    when the whole is known ("пу тник" is "путник");
//  - a lone letter that is no word becomes the one-letter word a swap makes
//    of it ("н" is "к");
//  - a word of a Russian line read in Latin letters of the same shapes
//    becomes its Cyrillic twin when the dictionary knows that ("ham" is "нам").
// Swaps and splits mend only words in small Cyrillic letters, of three or
// more but for the lone letters: a capital may start a name, capitals
// throughout an abbreviation. A stray letter is not taken out: names are
// unknown words too, and "крейн" less one letter is "крен". Words the
// dictionary knows and words with several candidates stay as read. The
// speaker's name never goes through it.
class Spelling {
public:
    // The dictionary "ru_RU" (.aff and .dic) from `folder`; empty() when it
    // is not there or cannot be loaded.
    explicit Spelling(const QString& folder);
    ~Spelling();
    Spelling(const Spelling&) = delete;
    Spelling& operator=(const Spelling&) = delete;

    bool empty() const;
    // The line with its misread words mended; the line itself when empty().
    // `unsure` holds the words the engine was unsure of (lower-cased): only
    // they may have any letter changed. Thread-safe.
    QString mend(const QString& line, const QStringList& unsure = {}) const;
    // Whether the dictionary knows the word (either spelling of "ё").
    bool knows(const QString& word) const;

    // The system's Russian dictionary (/usr/share/hunspell), loaded on the
    // first call (about a tenth of a second) and kept; null when the system
    // has none. $GLOSSIVOX_SPELLING_DIR names another folder; set empty, it
    // turns the mending off.
    static const Spelling* shared();

private:
    // Two parts of one word split by a blank, one of them no word: joined
    // when the dictionary knows the whole ("пу тник" is "путник").
    QString joinSplitWords(const QString& line) const;

    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace glx::text
