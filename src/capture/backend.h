#pragma once

#include "capture/screen_source.h"
#include "capture/still/still_backend.h"
#include "capture/window_lister.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace glx::capture {

enum class BackendKind {
    X11,   // the live X server
    Still, // image files as the screen, declared windows
};

struct BackendOptions {
    BackendKind kind = BackendKind::X11;
    QString display;                       // X11: empty means $DISPLAY
    QStringList stillFrames;               // Still: image files shown one at a time
    std::vector<StillWindow> stillWindows; // Still: topmost first
};

// A screen and a window lister over the same desktop. The two share one
// connection; use them from one thread.
struct CaptureBackend {
    std::shared_ptr<ScreenSource> screen;
    std::shared_ptr<WindowLister> windows;
    QString error; // why the backend could not be opened
    bool ok() const { return screen && windows; }
};

// The one place that decides which backend serves the program.
CaptureBackend openCaptureBackend(const BackendOptions& options);

} // namespace glx::capture
