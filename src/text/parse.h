#pragma once

#include "text/cleanup.h"
#include "text/line_join.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace glx::text {

// One speaker turn of a frame that can show several speakers at once.
struct DialoguePair {
    QString speaker;
    QString line;

    friend bool operator==(const DialoguePair&, const DialoguePair&) = default;
};

// What one parse of the recognised lines yields. The scan loop owns the
// program-wide speaker, line and pairs and copies them from here.
struct ParseResult {
    // Speaker name after the parse; the previous cycle's speaker where the
    // mode leaves it untouched (mode 7 without ": ", modes 9 and 10).
    QString speaker;
    // The line to be voiced: the mode's result text. In mode 10 it is the
    // line of the first pair.
    QString text;
    // The recognised-lines list as the parse leaves it: the result text as its
    // one line, or in mode 10 the input with line 0 shortened to the part
    // after its speaker.
    QStringList lines;
    // Mode 10: one pair per speaker, at least one. Every other mode: the one
    // pair (speaker, text), so callers can treat all modes alike.
    QList<DialoguePair> pairs;
};

// Speaker/line parse of the recognised lines in the game's parse mode:
//  4 Pathfinder - Kingmaker: speaker before the first ":" of line 0; the text
//    is cut before the first numbered answer ("1. \"" or else "1. [").
//  5 Divinity - Original Sin 2: speaker before the first " - " of line 0.
//  7 Gears 5, Elden Ring, Max Payne 3, GTA IV/V: speaker before the first
//    ": " of the joined text, cut before " ("; without ": " the previous
//    speaker stays.
//  8 Neverwinter Nights: line 0 is the speaker; lines 1.. joined, cut before "1. ".
//  9 Divinity - Original Sin: cut before "1. " (or "1, "); speaker untouched.
// 10 Red Dead Redemption 2: one or two (speaker, line) pairs, lines cleaned.
// 11 Dying Light: mode 7 with the speaker cleared first.
// Any other mode leaves lines and speaker as they are, with an empty text
// and no pairs. Pure function: safe on any thread.
ParseResult parseDialogue(const QStringList& lines, int mode, const QString& previousSpeaker);

// The Elder Scrolls Online writes "<speaker>: line". The speaker is the text
// between the first "<" and the first ">:" after it, without name signs; the
// line follows the last ">:" and is OCR-cleaned. pairs holds (speaker, text).
ParseResult parseElderScrollsOnline(const QStringList& lines);

// One entry of the Hogwarts Legacy parse.
struct TDialog {
    QString Name;
    QString Text;

    friend bool operator==(const TDialog&, const TDialog&) = default;
};

// Each line that starts with a speaker prefix (a ":" at position 39 or
// earlier whose prefix holds fewer than 3 blanks) opens an entry; any other
// line continues the last entry after a blank.
QList<TDialog> parseHogwartsLegacy(const QStringList& lines);

} // namespace glx::text
