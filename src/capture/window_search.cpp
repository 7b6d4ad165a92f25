/*
 * Picks the game window out of a desktop listing and writes its client area into the caller's
 * geometry. Both searches first set the label to "not found", then walk the visible windows
 * topmost first and overwrite geometry and label on a match. The title search goes on through all
 * matches and counts them, while the title-and-process search stops at the first matching window.
 * A client area that is too small becomes 100 x 100, with a log line and a blocking pause through
 * the host.
 */
#include "capture/window_search.h"

#include <algorithm>
#include <array>

namespace glx::capture {
namespace {

// Placeholder geometry with a non-zero size; the title search also sets it before each look-up, so
// no match inherits the size of the one before.
constexpr GameWindowGeometry kNotFoundGeometry{0, 0, 100, 100};
constexpr int kMinClientSize = 100;

struct AspectRange {
    double low;
    double high;
    const char* name;
};

// Applied in this order; each range that holds overrides the previous class.
constexpr std::array<AspectRange, 5> kAspectRanges{{
    {1.76, 1.79, "16:9"},
    {1.59, 1.61, "16:10"},
    {2.36, 2.40, "21:9"},
    {1.24, 1.26, "5:4"},
    {1.32, 1.34, "4:3"},
}};

} // namespace

StatusLabel foundLabel(int width, int height) {
    return {QStringLiteral("Окно игры: НАЙДЕНО [%1x%2]").arg(width).arg(height), kLabelFoundColour};
}

TitleSearchResult titleSearch(WindowLister& windows, const QString& title, GameWindowGeometry& geometry,
                              WindowSearchHost& host) {
    TitleSearchResult result;
    // Set before the walk, so this label stays when nothing matches.
    host.setStatusLabel({kLabelNotFound, kLabelNotFoundColour});
    // One listing serves the walk and the look-ups by caption.
    const std::vector<WindowInfo> listed = windows.topLevelWindows();
    for (const WindowInfo& window : listed) {
        if (!window.visible) continue;
        const QString caption = window.caption.left(kTitleSearchCaptionMax);
        if (caption.isEmpty()) continue;
        if (caption.contains(kPresetEditorCaptionMark)) continue;
        // An empty title is contained in every caption, so it would match each window that got
        // this far.
        if (!caption.contains(title)) continue;

        ++result.count;
        result.list += QStringLiteral("\r#%1 - %2").arg(result.count).arg(caption);

        // The geometry comes from the topmost window whose whole caption is
        // the caption just read (cut to its maximum length, a longer one finds
        // nothing and leaves the placeholder size).
        geometry = kNotFoundGeometry;
        const auto found = std::find_if(listed.begin(), listed.end(),
                                        [&](const WindowInfo& other) { return other.caption == caption; });
        if (found != listed.end()) {
            geometry = {found->clientX, found->clientY, found->clientWidth, found->clientHeight};
            host.setStatusLabel(foundLabel(geometry.W, geometry.H));
        }
        // The position is kept and only the size replaced. The pause belongs to each small match,
        // not to the search: two minimised matches block the caller for 4 seconds. The
        // placeholder's width of exactly 100 does not trigger it.
        if (geometry.W < kMinClientSize) {
            geometry.W = kMinClientSize;
            geometry.H = kMinClientSize;
            host.log(kMinimisedLogLine);
            host.sleepMs(kMinimisedPauseMs);
        }
    }
    return result;
}

namespace {

// One entry of the title-and-process search's window list (`TwWindows`).
struct TwWindows {
    int X = 0;
    int Y = 0;
    int W = 0; // sizable-frame metric; kept for the record layout, unused
    int H = 0;
    int Wclien = 0;
    int Hclien = 0;
    QString Caption;
    QString FileName;
};

// The sizable window frame's width and height: X11 has no such system metric,
// this is the value Windows reports at 100 % scale.
constexpr int kSizableFrameMetric = 4;

} // namespace

bool titleAndProcessSearch(WindowLister& windows, const QStringList& titles, const QStringList& processNames,
                           GameWindowGeometry& geometry, WindowSearchHost& host) {
    host.setStatusLabel({kLabelNotFound, kLabelNotFoundColour});
    QStringList processes = processNames;
    // Appended last, so a window of any process the caller named wins over the player.
    processes.append(kVideoPlayerProcess);

    std::vector<TwWindows> list;
    for (const WindowInfo& window : windows.topLevelWindows()) {
        if (!window.visible) continue;
        TwWindows entry;
        const QString caption = window.caption.left(kProcessSearchCaptionMax);
        // Owned and untitled windows stay in the list as blank entries. Their empty caption cannot
        // contain a non-empty title, so even "*" passes over them.
        if (!window.hasOwner && !caption.isEmpty()) {
            entry.Caption = caption;
            entry.FileName = window.fileName;
            entry.X = window.clientX;
            entry.Y = window.clientY;
            entry.W = kSizableFrameMetric;
            entry.H = kSizableFrameMetric;
            entry.Wclien = window.clientWidth;
            entry.Hclien = window.clientHeight;
        }
        list.push_back(std::move(entry));
    }

    geometry = kNotFoundGeometry;
    bool found = false;
    // Process order outranks z-order: with "a.exe" before "b.exe", a matching a.exe window wins
    // even when a b.exe window lies above it. Names match as case-sensitive substrings.
    for (const QString& process : processes) {
        for (const TwWindows& entry : list) {
            if (!(process == kAnyProcess || entry.FileName.contains(process))) continue;
            // Further matching titles only write the same entry's geometry again, so the order of
            // the titles does not affect the result.
            for (const QString& title : titles) {
                if (!entry.Caption.contains(title)) continue;
                geometry = {entry.X, entry.Y, entry.Wclien, entry.Hclien};
                host.setStatusLabel(foundLabel(geometry.W, geometry.H));
                found = true;
            }
            if (found) break;
        }
        if (found) break;
    }

    // Runs once, after the choice is made, and either side at 100 or below is enough: a 100 x 800
    // client becomes 100 x 100. Without a match the placeholder would pass this size test too, so
    // found must be checked to avoid a needless pause.
    if (found && (geometry.W <= kMinClientSize || geometry.H <= kMinClientSize)) {
        geometry.W = kMinClientSize;
        geometry.H = kMinClientSize;
        host.log(kMinimisedLogLine);
        host.sleepMs(kMinimisedPauseMs);
    }
    return found;
}

GameWindowGeometry wholeScreenGeometry(ScreenSize screen) {
    return {screen.x, screen.y, screen.width, screen.height};
}

QString severalWindowsWarningText(const QString& title, const QString& matchingList) {
    return QStringLiteral("У вас открыто несколько окон с названием игры: ") + title + "\r\n" + matchingList +
           "\r\n\r\n" + QStringLiteral("Закройте лишнии окна, оставив только окно с игрой!");
}

// The tolerances absorb sizes that miss the exact ratio: 1366 x 768 gives about 1.779 and counts
// as 16:9, and 3440 x 1440 gives about 2.389 and counts as 21:9. The 100 x 100 placeholder has
// ratio 1 and stays "-". The ranges do not overlap, so at most one of them holds.
QString aspectClass(int width, int height) {
    QString result = QStringLiteral("-");
    if (height <= 0) return result; // no client area yet: no class
    const double ratio = static_cast<double>(width) / static_cast<double>(height);
    for (const AspectRange& range : kAspectRanges) {
        if (ratio >= range.low && ratio <= range.high) result = QString::fromLatin1(range.name);
    }
    return result;
}

} // namespace glx::capture
