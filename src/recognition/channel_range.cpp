/*
 * Turns range texts into numeric bounds. A text is cut at its first dash, both halves go through
 * one strict integer parser, and the three channels are parsed in turn until one fails. Failure
 * travels up as an empty optional and becomes a message only at the last step.
 */
#include "recognition/channel_range.h"

namespace glx::recognition {

namespace {

// Takes ASCII digits with an optional leading plus. A second dash is refused here: "0-70-90"
// splits into "0" and "70-90", and the latter fails. A lone "+" passes the loop but fails in
// toInt.
std::optional<int> parseBound(QStringView text) {
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    for (int i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed[i];
        if (!(c.isDigit() && c.unicode() < 128) && !(i == 0 && c == u'+')) {
            return std::nullopt;
        }
    }
    bool ok = false;
    const int value = trimmed.toInt(&ok, 10);
    if (!ok) {
        return std::nullopt; // overflows int
    }
    return value;
}

} // namespace

std::optional<ChannelRange> parseChannelRange(const QString& text) {
    const qsizetype dash = text.indexOf(u'-');
    if (dash < 0) {
        const auto value = parseBound(text);
        if (!value) {
            return std::nullopt;
        }
        return ChannelRange{*value, *value};
    }
    // A leading dash leaves the low half empty, so "-5" is refused, not read as negative.
    const auto low = parseBound(QStringView(text).left(dash));
    const auto high = parseBound(QStringView(text).mid(dash + 1));
    if (!low || !high) {
        return std::nullopt;
    }
    return ChannelRange{*low, *high};
}

ColourRangesResult parseColourRanges(const QString& red, const QString& green, const QString& blue) {
    ColourRanges ranges;
    const QString* texts[] = {&red, &green, &blue};
    ChannelRange* targets[] = {&ranges.red, &ranges.green, &ranges.blue};
    for (int i = 0; i < 3; ++i) {
        const auto parsed = parseChannelRange(*texts[i]);
        if (!parsed) {
            const QString message =
                QStringLiteral("Диапазон канала \"%1\" не является числом").arg(*texts[i]);
            return {std::nullopt, RangeError{*texts[i], message}};
        }
        *targets[i] = *parsed;
    }
    return {ranges, std::nullopt};
}

} // namespace glx::recognition
