#pragma once

#include "scan/derived_layout.h"
#include "scan/presence_probes.h"
#include "scan/scan_state.h"

#include <QSize>
#include <QString>

#include <array>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace glx::scan::divinity {

// The Divinity layouts are chosen by the aspect class of the client, the
// input device and, for the widest screens, the exact client size. The rows
// of the "16:9" and "16:10" classes are designed for a client 1920 pixels
// wide and scaled to the actual width; the "21:9" rows are exact.
struct RowKey {
    const char* aspect;    // "16:9", "16:10", "21:9"
    const char* exactSize; // "2560x1080"; nullptr: scaled from 1920
    bool gamepad;
};

// The client size a row was measured at: its exact size, or 1920 wide in its class.
QSize measuredSize(const RowKey& key);

// The row for a client no row applies to: the one measured nearest to it
// (derived_layout.h) among the rows of the input device, with the transform
// that places its values on the client. Nothing for an unreadable client.
template <typename Row>
std::optional<std::pair<const Row*, SizeTransform>> derivedRow(std::span<const Row> rows, int W, int H,
                                                               bool gamepad, SubtitleRect Row::*area) {
    std::vector<QSize> sizes;
    std::vector<const Row*> candidates;
    for (const Row& row : rows) {
        if (row.key.gamepad != gamepad) continue;
        sizes.push_back(measuredSize(row.key));
        candidates.push_back(&row);
    }
    const int i = nearestMeasuredSize(sizes, W, H);
    if (i < 0) return std::nullopt;
    const Row* row = candidates[static_cast<size_t>(i)];
    return std::pair{row, transformFor(sizes[static_cast<size_t>(i)], row->*area, W, H)};
}

// Round(value / (1920 / W)), ties to even.
int scaleFrom1920(int value, int W);

// A rectangle of a row, scaled when the row is.
SubtitleRect scaled(const SubtitleRect& r, bool scale, int W);
ProbePoint scaled(const ProbePoint& p, bool scale, int W);

// The row for the cycle, or nothing when none applies (the layout values
// then keep what they were).
template <typename Row>
const Row* findRow(std::span<const Row> rows, const QString& aspect, const QString& windowSize,
                   bool gamepad) {
    for (const Row& row : rows) {
        if (aspect != QLatin1String(row.key.aspect) || row.key.gamepad != gamepad) continue;
        if (row.key.exactSize && windowSize != QLatin1String(row.key.exactSize)) continue;
        return &row;
    }
    return nullptr;
}

// The log line of a client no row applies to.
QString unreadableSizeLine(int W, int H);

// "[" + aspect class + "] " + W + "x" + H, then the input suffix.
QString label(const QString& aspect, const QString& windowSize, const QString& suffix);

// The layout values of "Divinity - Original Sin" for a client of W x H,
// scaled where the row is, for one player; nothing when no row applies.
struct OriginalSinLayout {
    SubtitleRect line;
    SubtitleRect name;
    std::array<ProbePoint, 3> probes{};
    int lineHeight = 0; // keyboard: the name filter's arguments
    int lineCount = 0;
    int stripWidth = 0;
    QString derivedFrom; // the measured size of a derived layout; empty for a row's own
};
std::optional<OriginalSinLayout> originalSinLayout(int W, int H, bool gamepad);
// The x of the box of one of two players (0 left, 1 right) on a "16:9" client.
int originalSinPlayerX(int player, int W);

// The layout values of "Divinity - Original Sin 2"; nothing when no row applies.
struct OriginalSin2Layout {
    SubtitleRect capture;
    std::array<ProbePoint, 3> probes{};
    SubtitleRect name;   // gamepad only
    QString derivedFrom; // the measured size of a derived layout; empty for a row's own
};
std::optional<OriginalSin2Layout> originalSin2Layout(int W, int H, bool gamepad);

} // namespace glx::scan::divinity
