#pragma once

#include "core/text_file.h"

#include <QString>
#include <QStringList>

namespace glx::text {

// The recognised-lines list as one text and back. The parse works on the
// lines joined by CR LF; setting a text back splits it at CR LF, LF or CR,
// and a trailing line break adds no empty line (an empty text is no line).
QString wholeText(const QStringList& lines);
using core::splitLines;

// Every line longer than 2 characters, in list order, each followed by one
// blank: lines of 0 to 2 characters are OCR noise. Non-empty results always
// end with a blank.
QString joinedText(const QStringList& lines);

// A list whose only line is joinedText(lines) (an empty line for no text).
QStringList lineJoin(const QStringList& lines);

// " " + line for each line from the top, stopping at the first line shorter
// than 2 characters; the result starts with a blank, callers trim it.
QString joinUntilShort(const QStringList& lines);

} // namespace glx::text
