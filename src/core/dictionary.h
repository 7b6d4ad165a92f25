#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace glx::core {

// Rewrites one line of dialogue with a dictionary before it is voiced.
// Each entry is «pattern^^replacement»; a '*' at the start and/or end of the
// pattern selects how it matches:
//   «*word*» anywhere, «word*» at the start of a word, «*word» at the end of
//   a word, «word» as a whole word (every left delimiter × right delimiter).
// Matching ignores letter case; entries apply in order, each on the result of
// the ones before. The result keeps one blank added before and after the text.
// `pump` (optional) runs before every entry so that a caller on the UI thread
// can let pending events be processed during a long pass.
QString dictionaryPass(const QString& text, const QStringList& entries,
                       const std::function<void()>& pump = {});

// Once a line is longer than this, the remaining passes leave it as it is:
// entries whose replacement holds their own pattern would otherwise double
// it pass after pass (a handful of entries makes gigabytes). Spoken lines
// are far shorter.
inline constexpr qsizetype kDictionaryMaxLineChars = 16384;

// The same rewrite done literally: for every entry, every delimiter
// combination is one replace-all pass over the whole line. Kept as the
// reference that dictionaryPass() must match for every input.
QString dictionaryPassPlain(const QString& text, const QStringList& entries);

// The delimiters, in the order the pass uses them.
const QStringList& dictionaryLeftDelimiters();
const QStringList& dictionaryRightDelimiters();

// Reads a dictionary file: UTF-8 (invalid bytes become U+FFFD, a leading
// byte-order mark is dropped), one entry per line; CR LF, LF and lone CR all
// end a line. `entries` is emptied first. Returns false (with `error` set to
// a message naming the file) when the file cannot be opened.
bool loadDictionary(QStringList& entries, const QString& path, QString* error = nullptr);

} // namespace glx::core
