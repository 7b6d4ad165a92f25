#pragma once

// Qt headers come first: Xlib's macros (None, Bool, CursorShape) break them.
#include <QFile>
#include <QFileInfo>
#include <QString>

// The X11 files of this folder are the only ones that include Xlib.
#include <X11/Xlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <xcb/res.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <memory>

namespace glx::capture {

// A rectangle of the X screen.
struct X11Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// One Xlib connection with the shared-memory segment used for captures and
// the screen layout (root size, primary monitor). Owned jointly by the screen
// and the window lister of one backend; used from one thread.
class X11Connection {
public:
    static std::shared_ptr<X11Connection> open(const QString& display, QString* error);
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    Display* display() const { return m_display; }
    // The same connection through XCB, for requests sent in batches.
    xcb_connection_t* xcb() const { return m_xcb; }
    Window root() const { return m_root; }

    // Reads the layout again when the server announced a change (RandR
    // screen-change notify, root resize). Cheap when nothing changed: no
    // round trip to the server.
    void followLayoutChanges();
    // Reads the layout now, whatever the events say.
    void readLayout();
    // The whole X screen (all monitors).
    X11Rect rootRect() const { return {0, 0, m_rootWidth, m_rootHeight}; }
    // The primary monitor: RandR's primary, else its first monitor, else the
    // whole root.
    X11Rect primaryMonitor() const { return m_primary; }

    bool sharedMemoryAvailable() const { return m_shmAvailable; }
    bool sharedMemoryActive() const { return m_shmAvailable && m_shmBytes > 0; }
    // An XShm image header of width x height over the shared segment (grown
    // as needed); cached for the last size asked. Nothing when no segment can
    // be made now.
    XImage* shmImage(int width, int height);
    // Drops the segment (the server lost it or refused a copy through it);
    // the next shmImage() makes a fresh one.
    void releaseSegment();
    // Detaches the segment on the server side only, as a server that lost it
    // would: the next copy through it fails. Used to check the recovery path.
    void detachSegmentOnServer();

    Atom atom(const char* name);

private:
    explicit X11Connection(Display* display);
    bool ensureSegment(std::size_t bytes);
    void drainEvents();
    void readRootSize();

    Display* m_display = nullptr;
    xcb_connection_t* m_xcb = nullptr;
    Window m_root = 0;
    bool m_shmAvailable = false;
    XShmSegmentInfo m_shm{};
    std::size_t m_shmBytes = 0;
    XImage* m_image = nullptr;
    XImage* m_pixelImage = nullptr;

    bool m_randr = false;
    int m_randrEventBase = 0;
    int m_randrMinor = 0;
    bool m_layoutStale = true;
    int m_rootWidth = 0;
    int m_rootHeight = 0;
    int m_eventRootWidth = 0; // root size announced by the last layout event
    int m_eventRootHeight = 0;
    X11Rect m_primary;
};

// Collects X protocol errors of the calls made while it lives, instead of
// letting Xlib's default handler end the process. Not re-entrant.
class X11ErrorTrap {
public:
    // Sync flushes errors of earlier requests first and waits for the server
    // at the end. ReplyOnly is for requests that wait for their reply anyway
    // (GetImage): their error arrives before the call returns, so the two
    // extra round trips are saved on the capture path.
    enum class Mode { Sync, ReplyOnly };
    explicit X11ErrorTrap(Display* display, Mode mode = Mode::Sync);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;
    // Waits for the server's replies and tells whether any call failed.
    bool failed();
    // The protocol error code of the first failure (BadMatch...), 0 if none.
    static int errorCode() { return s_errorCode; }

private:
    static int onError(Display*, XErrorEvent*);
    Display* m_display;
    Mode m_mode;
    int (*m_previous)(Display*, XErrorEvent*);
    static bool s_failed;
    static int s_errorCode;
};

} // namespace glx::capture
