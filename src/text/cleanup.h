#pragma once

#include <QString>
#include <QStringList>

namespace glx::text {

// Cleanup passes for recognised text. Every pass replaces whole occurrences,
// case-sensitively, from the left (glx::core::textReplace with replace-all);
// a sign that does not occur leaves the text unchanged. All functions are
// pure and may be called from any thread.

// Strips OCR debris (frame lines, quote and trade marks, decorations), turns
// line feeds into blanks and removes carriage returns, so a multi-line text
// becomes one line; the at sign becomes the Cyrillic "с"; finally repairs the
// Russian words that OCR glues to a leading "а" (" аты " -> " а ты ") and "ябы ".
QString ocrCleanup(const QString& text);

// A spoken line never ends on a comma, but the engine often reads the full
// stop after the last word of a subtitle as one: a comma that ends the text
// (blanks after it aside) becomes a full stop. Any other text is returned
// as it is.
QString closeFinalComma(const QString& text);

// A name read from a strip that holds the name alone: what the engine reads
// before its first and after its last letter or digit (full stops, commas,
// accents from specks and the strip's edges, blanks) goes.
QString nameFromStrip(const QString& text);

// A name read with its "Д" before "ж" taken for "а", "л" or "ц" (the feet of
// the "Д" lost at small sizes): "ажон", "лжон" -> "джон". No name starts with
// "лж" or "цж", and hardly one with "аж"; names of the common "Дж" (Джон,
// Джек, Джейн) are many. Case is kept; any other name is returned as it is.
QString mendNameStart(const QString& name);

// The OCR cleanup without the word repairs and keeping "«", then every blank
// removed: a speaker name as one word (<dr. "ivan" petrov> -> <dr.ivanpetrov>).
QString nameCleanup(const QString& text);

// The 45 signs that never belong to a speaker name, in the order they are
// removed. The last four (".", ",", "?", "!") are sentence punctuation: a
// caller cleaning a spoken line takes the set without them.
const QStringList& nameSigns();

// Removes every text of nameSigns(), in set order.
QString elexNameCleanup(const QString& text);

// Removes all occurrences of each text of `removed`, in list order; a removal
// may join text into a new occurrence of a later entry, which then goes too.
QString removeTexts(const QString& text, const QStringList& removed);

// Cleanup for the Hogwarts Legacy subtitles: ";" becomes ":", decorations go,
// runs of dots shrink, curly braces become parentheses. Parentheses, the at
// sign, "«" and line breaks stay for the bracket removal and the parse.
QString hogwartsCleanup(const QString& text);

// Removes every parenthesised part, shortest match first and never across a
// line feed, then collapses each pair of blanks into one in a single pass
// (so three blanks become two).
QString removeBrackets(const QString& text);

} // namespace glx::text
