#pragma once

#include <QString>
#include <QStringList>

namespace glx::voice {

// The five punctuation rewrites applied to a line before the dictionaries:
// "..." → ".", ".." → ".", "?." → "?", "!." → "!", "…" → ".", in this order,
// each replacing every occurrence, letter case respected.
QString rewritePunctuation(const QString& line);

// Cuts a line into sentences. Only a "." followed by a blank ends a
// sentence ("?" and "!" do not). Pieces are trimmed; empty pieces and the
// bare punctuation pieces ".", ",", "!", "?", ":", ";" are dropped; a piece
// cut at a full stop loses one leading ".", the rest after the last cut does not.
QStringList splitSentences(const QString& text);

} // namespace glx::voice
