#pragma once

#include <string>

namespace glx::server {

// The Unicode rules of logins, e-mail addresses and passwords. Values are
// UTF-8; every function is safe on any byte string.

// `s` in normalisation form C (composed "é" and "e" + U+0301 become one).
std::string toNfc(const std::string& s);

// What two logins (or two e-mail addresses) are compared by: NFC, full case
// folding ("ИВАН" and "Иван", "STRASSE" and "straße" meet), NFC again.
std::string comparisonKey(const std::string& s);

// True when `s` holds a character a reader cannot see or that turns the
// text's direction: format characters (zero-width joiners, direction
// marks and overrides, the byte-order mark), default-ignorable ones,
// separators other than the plain blank, private-use and unassigned ones.
bool hasHiddenCharacters(const std::string& s);

// True when `s` is empty or holds nothing but white space.
bool isBlankOnly(const std::string& s);

} // namespace glx::server
