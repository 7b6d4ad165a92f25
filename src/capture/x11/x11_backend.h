#pragma once

#include "capture/screen_source.h"
#include "capture/window_lister.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace glx::capture {

class X11Connection;

// The screen of an X server, read from the root window: MIT-SHM when the
// server offers it to this client, plain XGetImage otherwise. The screen size
// is the primary RandR monitor's; captures may read any monitor.
class X11Screen : public ScreenSource {
public:
    explicit X11Screen(std::shared_ptr<X11Connection> connection);
    ~X11Screen() override;

    ScreenSize screenSize() const override;
    cv::Mat capture(int x, int y, int width, int height) override;
    Rgb pixel(int x, int y) override;
    QString lastCaptureError() const override { return m_lastError; }

    // Same as capture(), reusing the target's buffer when it already has the
    // size: the scan loop captures several times a second.
    void captureInto(cv::Mat& target, int x, int y, int width, int height);

    bool usesSharedMemory() const;
    // How many all-black captures in a row over a visible window make the
    // screen say, once, that the picture cannot be read.
    void setBlackHintAfter(int captures) { m_blackHintAfter = captures; }
    // The connection the screen reads through (layout, shared segment).
    X11Connection& connection() { return *m_connection; }

    // Reads captures from the top-level window under the area instead of
    // from the root. Switched on by itself when the root cannot be read (a
    // rootless XWayland server, where each X window keeps its own picture).
    void setCaptureFromWindows(bool on) { m_fromWindows = on; }
    bool capturesFromWindows() const { return m_fromWindows; }

private:
    bool grabClipped(cv::Mat& target, int x, int y, QString* error);
    bool grab(cv::Mat& target, int x, int y, QString* error);
    bool grabFromWindow(cv::Mat& target, int x, int y, QString* error);
    void captureFailed(const QString& error);
    void captureWorked();
    void watchForBlack(const cv::Mat& image, int x, int y);
    void noticeWindowSource();

    std::shared_ptr<X11Connection> m_connection;
    QString m_lastError;
    bool m_failing = false; // a failure was reported and nothing worked since
    int m_shmFailures = 0;  // shared-memory copies failed in a row
    long long m_grabs = 0;
    long long m_shmRetryAt = 0; // grab count at which shared memory is tried again
    bool m_shmLostReported = false;
    int m_blackStreak = 0;
    int m_blackHintAfter = 50;
    bool m_blackHintGiven = false;
    bool m_fromWindows = false;
    bool m_windowNoticeDue = false;
};

// Top-level windows of an X server in stacking order: the window manager's
// _NET_CLIENT_LIST_STACKING when one runs, else the root's children. One
// listing sends its requests for all windows at once and then reads the
// replies, so it costs a few round trips whatever the number of windows.
class X11WindowLister : public WindowLister {
public:
    explicit X11WindowLister(std::shared_ptr<X11Connection> connection);
    ~X11WindowLister() override;

    std::vector<WindowInfo> topLevelWindows() override;
    std::optional<WindowInfo> findByCaption(const QString& caption) override;

    // Reads one window by its id; nothing when it no longer exists.
    std::optional<WindowInfo> describe(std::uint64_t id);

private:
    struct Atoms;
    std::vector<std::uint32_t> stackingOrder();
    std::vector<WindowInfo> describeAll(const std::vector<std::uint32_t>& windows);

    std::shared_ptr<X11Connection> m_connection;
    std::unique_ptr<Atoms> m_atoms;
    bool m_hasResourceExtension = false;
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
