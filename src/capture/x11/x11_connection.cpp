/*
 * Keeps one Xlib connection together with a shared-memory segment for captures and the current
 * root size and primary monitor. open() connects; the constructor probes XShm and RandR, selects
 * root events and reads a first layout. followLayoutChanges() drains queued events, which mark the
 * layout stale, and calls readLayout() if they did. shmImage() hands out headers over the one
 * segment, and releaseSegment() destroys those headers along with it. X11ErrorTrap installs an
 * Xlib error handler that serves the whole process, so its result lives in statics that its
 * constructor resets.
 */
#include "capture/x11/x11_connection.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>

namespace glx::capture {

bool X11ErrorTrap::s_failed = false;
int X11ErrorTrap::s_errorCode = 0;

X11ErrorTrap::X11ErrorTrap(Display* display, Mode mode) : m_display(display), m_mode(mode) {
    // Errors of requests made before the trap go to the earlier handler here; without this sync
    // they would be counted against the trapped calls.
    if (m_mode == Mode::Sync) XSync(m_display, False);
    s_failed = false;
    s_errorCode = 0;
    m_previous = XSetErrorHandler(&X11ErrorTrap::onError);
}

X11ErrorTrap::~X11ErrorTrap() {
    // Errors still on their way must arrive while onError is installed; after the restore they
    // would go to the previous handler.
    if (m_mode == Mode::Sync) XSync(m_display, False);
    XSetErrorHandler(m_previous);
}

bool X11ErrorTrap::failed() {
    if (m_mode == Mode::Sync) XSync(m_display, False);
    return s_failed;
}

int X11ErrorTrap::onError(Display*, XErrorEvent* event) {
    // A later error leaves the code alone: BadMatch followed by BadDrawable still reads as
    // BadMatch.
    if (!s_failed) s_errorCode = event->error_code;
    s_failed = true;
    return 0;
}

std::shared_ptr<X11Connection> X11Connection::open(const QString& display, QString* error) {
    QByteArray name = display.toLocal8Bit();
    if (name.isEmpty()) name = qgetenv("DISPLAY");
    if (name.isEmpty()) {
        if (error) *error = QStringLiteral("no X display: DISPLAY is not set");
        return nullptr;
    }
    Display* dpy = XOpenDisplay(name.constData());
    if (!dpy) {
        if (error) *error = QStringLiteral("cannot open X display %1").arg(QString::fromLocal8Bit(name));
        return nullptr;
    }
    return std::shared_ptr<X11Connection>(new X11Connection(dpy));
}

X11Connection::X11Connection(Display* display)
    : m_display(display), m_xcb(XGetXCBConnection(display)), m_root(DefaultRootWindow(display)) {
    int major = 0;
    int minor = 0;
    Bool pixmaps = False;
    m_shmAvailable = XShmQueryVersion(m_display, &major, &minor, &pixmaps) == True;
    // A remote server cannot see our segment; the first attach tells.
    if (m_shmAvailable && !ensureSegment(64 * 1024)) m_shmAvailable = false;

    int errorBase = 0;
    if (XRRQueryExtension(m_display, &m_randrEventBase, &errorBase) &&
        XRRQueryVersion(m_display, &major, &minor)) {
        m_randr = major > 1 || (major == 1 && minor >= 2);
        // readLayout() tests just the minor number against 5, so a major version above 1 is stored
        // as 99 to pass; 1.6 is stored as 6.
        m_randrMinor = major > 1 ? 99 : minor;
    }
    // Layout changes come as events; the screen reads them without a round trip.
    if (m_randr) {
        XRRSelectInput(m_display, m_root,
                       RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    }
    XSelectInput(m_display, m_root, StructureNotifyMask);
    readLayout();
}

X11Connection::~X11Connection() {
    releaseSegment();
    XCloseDisplay(m_display);
}

Atom X11Connection::atom(const char* name) {
    return XInternAtom(m_display, name, False);
}

void X11Connection::drainEvents() {
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (m_randr && event.type == m_randrEventBase + RRScreenChangeNotify) {
            // Lets Xlib update its own idea of the screen size, which readRootSize() falls back on
            // through DisplayWidth and DisplayHeight.
            XRRUpdateConfiguration(&event);
            const auto& change = reinterpret_cast<const XRRScreenChangeNotifyEvent&>(event);
            // The event carries the new root size: no request needed for it.
            const bool turned = (change.rotation & (RR_Rotate_90 | RR_Rotate_270)) != 0;
            m_eventRootWidth = turned ? change.height : change.width;
            m_eventRootHeight = turned ? change.width : change.height;
            m_layoutStale = true;
        } else if (m_randr && event.type == m_randrEventBase + RRNotify) {
            // This event brings no root size; unless another in the same drain did, readLayout()
            // asks the server.
            m_layoutStale = true;
        } else if (event.type == ConfigureNotify && event.xconfigure.window == m_root) {
            m_eventRootWidth = event.xconfigure.width;
            m_eventRootHeight = event.xconfigure.height;
            m_layoutStale = true;
        }
    }
}

void X11Connection::followLayoutChanges() {
    drainEvents();
    if (m_layoutStale) readLayout();
}

void X11Connection::readLayout() {
    m_layoutStale = false;
    // An announced size is used once and then cleared, so a later direct call to readLayout()
    // queries the server instead of reusing an old event.
    const bool sizeKnown = m_eventRootWidth > 0 && m_eventRootHeight > 0;
    m_rootWidth = m_eventRootWidth;
    m_rootHeight = m_eventRootHeight;
    m_eventRootWidth = 0;
    m_eventRootHeight = 0;
    if (!sizeKnown) readRootSize();
    const X11Rect root = rootRect();
    m_primary = root;
    if (!m_randr || m_randrMinor < 5) return;

    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(m_display, m_root, True, &count);
    if (!monitors) return;
    const XRRMonitorInfo* chosen = nullptr;
    for (int i = 0; i < count && !chosen; ++i) {
        if (monitors[i].primary) chosen = &monitors[i];
    }
    // Without a primary, the monitor at the screen's origin is the one the
    // desktop treats as first; else the first listed.
    for (int i = 0; i < count && !chosen; ++i) {
        if (monitors[i].x == 0 && monitors[i].y == 0) chosen = &monitors[i];
    }
    if (!chosen && count > 0) chosen = &monitors[0];
    if (chosen) {
        // A monitor reaching past the root (a layout in the middle of a change)
        // is cut to it.
        const int left = std::max(chosen->x, 0);
        const int top = std::max(chosen->y, 0);
        // With a root 2560 wide, a monitor at x 1920 that is 1920 wide ends at min(3840, 2560) =
        // 2560 and keeps 640 columns. One wholly outside leaves the root as primary.
        const int right = std::min(chosen->x + chosen->width, root.width);
        const int bottom = std::min(chosen->y + chosen->height, root.height);
        if (right > left && bottom > top) m_primary = {left, top, right - left, bottom - top};
    }
    XRRFreeMonitors(monitors);
}

void X11Connection::readRootSize() {
    Window rootReturn = None;
    int x = 0;
    int y = 0;
    unsigned int width = 0;
    unsigned int height = 0;
    unsigned int border = 0;
    unsigned int depth = 0;
    if (XGetGeometry(m_display, m_root, &rootReturn, &x, &y, &width, &height, &border, &depth)) {
        m_rootWidth = static_cast<int>(width);
        m_rootHeight = static_cast<int>(height);
    } else {
        m_rootWidth = DisplayWidth(m_display, DefaultScreen(m_display));
        m_rootHeight = DisplayHeight(m_display, DefaultScreen(m_display));
    }
}

bool X11Connection::ensureSegment(std::size_t bytes) {
    if (bytes <= m_shmBytes) return true;
    releaseSegment();
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) return false;
    void* address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return false;
    }
    m_shm.shmid = id;
    m_shm.shmaddr = static_cast<char*>(address);
    m_shm.readOnly = False;
    bool attached = false;
    {
        X11ErrorTrap trap(m_display);
        attached = XShmAttach(m_display, &m_shm) == True;
        // XShmAttach merely queues the request, so a refusal shows up in failed(), which syncs.
        // That sync also means the server has finished attaching before the segment is marked for
        // removal below.
        attached = attached && !trap.failed();
    }
    // Marked for removal now: it goes away with the last detach, even if we crash.
    shmctl(id, IPC_RMID, nullptr);
    if (!attached) {
        shmdt(m_shm.shmaddr);
        m_shm = {};
        return false;
    }
    m_shmBytes = bytes;
    return true;
}

void X11Connection::releaseSegment() {
    if (m_image) XDestroyImage(m_image); // XShm images free only their header
    if (m_pixelImage) XDestroyImage(m_pixelImage);
    m_image = nullptr;
    m_pixelImage = nullptr;
    if (m_shmBytes > 0) {
        // The server may have lost the segment already: its BadShmSeg is expected.
        X11ErrorTrap trap(m_display);
        XShmDetach(m_display, &m_shm);
        XSync(m_display, False);
        shmdt(m_shm.shmaddr);
        m_shm = {};
        m_shmBytes = 0;
    }
}

// m_shmBytes, the local mapping and the cached headers stay as they are, so shmImage() still
// returns a header and the failure appears in the copy itself.
void X11Connection::detachSegmentOnServer() {
    if (m_shmBytes == 0) return;
    X11ErrorTrap trap(m_display);
    XShmDetach(m_display, &m_shm);
    XSync(m_display, False);
}

// The header stays owned by this class and lasts until the segment is dropped or another size
// takes its slot; 1x1 has a slot of its own, so pixel reads do not evict the large one. Growth
// asks for a quarter extra, at least 64 KiB: 1920x1080 needs 8,294,400 bytes and gets 10,368,000,
// while 100x100 needs 40,000 and gets 65,536.
XImage* X11Connection::shmImage(int width, int height) {
    if (!m_shmAvailable) return nullptr;
    XImage*& slot = (width == 1 && height == 1) ? m_pixelImage : m_image;
    if (slot && slot->width == width && slot->height == height && m_shmBytes > 0) return slot;
    const int screen = DefaultScreen(m_display);
    // 4 bytes a pixel covers every depth an X server offers for true colour.
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    // Growing replaces the segment, which the cached headers point into.
    if (bytes > m_shmBytes && !ensureSegment(std::max<std::size_t>(bytes * 5 / 4, 64 * 1024))) return nullptr;
    // If the segment was just replaced, releaseSegment() has already destroyed this header and
    // nulled the slot seen through the reference. Otherwise it is a header of another size over
    // the same segment.
    if (slot) XDestroyImage(slot);
    slot =
        XShmCreateImage(m_display, DefaultVisual(m_display, screen), DefaultDepth(m_display, screen), ZPixmap,
                        m_shm.shmaddr, &m_shm, static_cast<unsigned>(width), static_cast<unsigned>(height));
    return slot;
}

} // namespace glx::capture
