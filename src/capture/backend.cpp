/*
 * Turns the chosen backend kind into a matching screen source and window lister, or into an error
 * text when opening fails.
 */
#include "capture/backend.h"

#include "capture/x11/x11_backend.h"

namespace glx::capture {

CaptureBackend openCaptureBackend(const BackendOptions& options) {
    CaptureBackend backend;
    switch (options.kind) {
    case BackendKind::X11: {
        X11Backend x11 = openX11Backend(options.display);
        backend.error = x11.error;
        backend.screen = std::move(x11.screen);
        backend.windows = std::move(x11.windows);
        break;
    }
    case BackendKind::Still: {
        QString error;
        std::shared_ptr<StillScreen> screen = StillScreen::load(options.stillFrames, &error);
        // Checked before the window lister is made, so unreadable frames leave both pointers null
        // and ok() returns false.
        if (!screen) {
            backend.error = error;
            break;
        }
        backend.screen = std::move(screen);
        backend.windows = std::make_shared<StillWindowLister>(options.stillWindows);
        break;
    }
    }
    return backend;
}

} // namespace glx::capture
