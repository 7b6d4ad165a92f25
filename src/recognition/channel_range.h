#pragma once

#include <QString>

#include <optional>

namespace glx::recognition {

// Inclusive bounds of one colour channel, from a text "a-b" or "a".
struct ChannelRange {
    int low = 0;
    int high = 255;

    bool contains(int value) const { return value >= low && value <= high; }
    friend bool operator==(const ChannelRange&, const ChannelRange&) = default;
};

// Splits at the first "-": the low bound is the decimal number before it, the
// high bound the number after it; without a "-" both bounds are the one
// number. Blanks around a number are allowed. A part that is not a decimal
// integer gives no value (the caller reports it); bounds outside 0..255 or in
// the wrong order are kept as written and simply select fewer values.
std::optional<ChannelRange> parseChannelRange(const QString& text);

struct ColourRanges {
    ChannelRange red;
    ChannelRange green;
    ChannelRange blue;
};

// Why a set of range texts was refused: the offending text and a message for
// the log ("Диапазон канала ... не является числом").
struct RangeError {
    QString text;
    QString message;
};

struct ColourRangesResult {
    std::optional<ColourRanges> ranges;
    std::optional<RangeError> error;
};

// Red first, then green, then blue; the first text that does not parse is the error.
ColourRangesResult parseColourRanges(const QString& red, const QString& green, const QString& blue);

} // namespace glx::recognition
