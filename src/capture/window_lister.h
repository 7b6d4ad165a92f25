#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace glx::capture {

// One top-level window of the desktop as the window searches see it.
struct WindowInfo {
    std::uint64_t id = 0; // backend's handle; only meaningful to the lister that made it
    QString caption;
    bool hasOwner = false; // a transient/owned window (dialogs of another window)
    bool visible = false;
    // Minimised windows count as visible with an empty client area, so the
    // searches' minimised rule fires for them.
    bool minimised = false;
    int clientX = 0; // screen position of the client area's (0, 0)
    int clientY = 0;
    int clientWidth = 0;
    int clientHeight = 0;
    QString fileName; // executable file name without folder; empty when unknown
};

// The desktop's top-level windows. Used from the scan loop's thread only.
class WindowLister {
public:
    virtual ~WindowLister() = default;

    // All top-level windows in z-order, topmost first, visible or not.
    // A window that vanishes while being read is left out.
    virtual std::vector<WindowInfo> topLevelWindows() = 0;

    // A fresh look-up of a top-level window whose caption equals `caption`
    // exactly (the topmost such window); nothing when there is none now.
    virtual std::optional<WindowInfo> findByCaption(const QString& caption) = 0;
};

} // namespace glx::capture
