#pragma once

#include <QString>

namespace glx::text {

// How different two recognised lines are, 0..100, ignoring letter case,
// blanks, punctuation and everything after the 40th character, and the order
// of the characters: 0 when both keep the same characters in the same
// numbers, 100 when they share none or either is empty after filtering.
// The scan loop voices a line only when this exceeds 20.
int differenceMeasure(const QString& previous, const QString& next);

// Levenshtein distance over UTF-16 characters, case-sensitive, unit costs.
int editDistance(const QString& a, const QString& b);

// 100 x editDistance / length of the longer text; 0 for equal texts,
// including two empty ones. Not rounded.
double editDifference(const QString& a, const QString& b);

} // namespace glx::text
