#pragma once

#include "capture/screen_source.h"
#include "capture/window_lister.h"

#include <QString>

#include <memory>

namespace glx::capture {

class X11Connection;

// The screen of an X server, read from the root window: MIT-SHM when the
// server offers it to this client, plain XGetImage otherwise.
class X11Screen : public ScreenSource {
public:
    explicit X11Screen(std::shared_ptr<X11Connection> connection);
    ~X11Screen() override;

    ScreenSize screenSize() const override;
    cv::Mat capture(int x, int y, int width, int height) override;
    Rgb pixel(int x, int y) override;

    // Same as capture(), reusing the target's buffer when it already has the
    // size: the scan loop captures several times a second.
    void captureInto(cv::Mat& target, int x, int y, int width, int height);

    bool usesSharedMemory() const;

private:
    std::shared_ptr<X11Connection> m_connection;
};

// Top-level windows of an X server in stacking order: the window manager's
// _NET_CLIENT_LIST_STACKING when one runs, else the root's children.
class X11WindowLister : public WindowLister {
public:
    explicit X11WindowLister(std::shared_ptr<X11Connection> connection);
    ~X11WindowLister() override;

    std::vector<WindowInfo> topLevelWindows() override;
    std::optional<WindowInfo> findByCaption(const QString& caption) override;

    // Reads one window by its id; nothing when it no longer exists.
    std::optional<WindowInfo> describe(std::uint64_t id);

private:
    std::shared_ptr<X11Connection> m_connection;
};

struct X11Backend {
    std::unique_ptr<X11Screen> screen;
    std::unique_ptr<X11WindowLister> windows;
    QString error; // set when the display cannot be opened
};

// Opens `display` (":0"), or $DISPLAY when empty. Both parts share one
// connection; use them from one thread.
X11Backend openX11Backend(const QString& display = {});

} // namespace glx::capture
