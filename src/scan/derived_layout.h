#pragma once

#include "scan/presence_probes.h"
#include "scan/profile.h"

#include "capture/geometry.h"

#include <QSize>
#include <QString>

#include <opencv2/core.hpp>

#include <optional>
#include <vector>

namespace glx::scan {

// The smallest client the profiles read: below it the subtitles are too
// small for recognition, whatever the layout.
inline constexpr int kSmallestReadableW = 1280;
inline constexpr int kSmallestReadableH = 720;

bool readableSize(int W, int H);

// The window size a row was measured at: the size of an exact row; for a
// range row its first corner when that is a screen of a known aspect class
// (the 1920-wide Elex rows), else its centre (the 4K range, 3840x2160).
QSize nominalSize(const LayoutRow& row);

// The rows' measured sizes, in table order and without repeats: "1280x720, 1920x1080".
QString measuredSizesText(const QVector<LayoutRow>& rows);

// How an area measured on one client size is placed on another: scaled by
// `scale` about the client's horizontal centre and its bottom edge (or its
// top, for an area in the upper half).
struct SizeTransform {
    QSize from;
    QSize to;
    double scale = 1.0;
    bool fromBottom = true;

    SubtitleRect apply(const SubtitleRect& r) const;
    ProbePoint apply(const ProbePoint& p) const;
    int length(int value) const;
};

// The transform from a measured size to a client of W x H for an area of
// the measured size: s = H / measured height, less where the area would be
// wider than the client.
SizeTransform transformFor(QSize measured, const SubtitleRect& area, int W, int H);

// Of the measured sizes, the one a client of W x H is derived from: of the
// client's aspect class (else of the nearest one), the nearest in height
// among those at least 1080 high, else the nearest in height. Its index, or
// -1 for an unreadable client or no sizes.
int nearestMeasuredSize(const std::vector<QSize>& sizes, int W, int H);

// The layout of a client that no row matches, derived from the rows: the
// row of the client's aspect class (else of the nearest one), preferring the
// rows at least 1080 high, the nearest in height among them. Games scale
// their interface with the client height and keep the subtitles centred at
// the bottom (or the top, for an area in the upper half), so the area is the
// row's area scaled by s = H / rowH about the client's horizontal centre and
// its nearer edge; an area that would not fit the client's width shrinks to
// it. Nothing for an unreadable size or a profile without rows.
std::optional<LayoutValues> deriveLayout(const QVector<LayoutRow>& rows, int W, int H);

// Brings a capture of the derived area to the measured row's area size;
// `shrink` says how a larger capture is reduced, `enlarge` how a smaller one
// is enlarged.
void toMeasuredScale(cv::Mat& frame, const LayoutSource& source, Shrink shrink = Shrink::WholePixels,
                     Enlarge enlarge = Enlarge::WholePixels);

// The log lines of a derived and of an unreadable size.
QString derivedSizeLine(int W, int H, const QString& measuredSize);
// `measuredSizes`: the profile's rows (measuredSizesText); empty for a
// computed layout that has no area at this aspect ratio.
QString unreadableSizeLine(int W, int H, const QString& measuredSizes);
// The window status for an unreadable size (`lbl_windgame`).
QString unreadableSizeStatus(int W, int H);
inline constexpr capture::Rgb kUnreadableSizeColour{192, 0, 0};

} // namespace glx::scan
