#include "capture/x11/x11_connection.h"

#include <sys/ipc.h>
#include <sys/shm.h>

namespace glx::capture {

bool X11ErrorTrap::s_failed = false;

X11ErrorTrap::X11ErrorTrap(Display* display, Mode mode) : m_display(display), m_mode(mode) {
    if (m_mode == Mode::Sync) XSync(m_display, False);
    s_failed = false;
    m_previous = XSetErrorHandler(&X11ErrorTrap::onError);
}

X11ErrorTrap::~X11ErrorTrap() {
    if (m_mode == Mode::Sync) XSync(m_display, False);
    XSetErrorHandler(m_previous);
}

bool X11ErrorTrap::failed() {
    if (m_mode == Mode::Sync) XSync(m_display, False);
    return s_failed;
}

int X11ErrorTrap::onError(Display*, XErrorEvent*) {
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
    : m_display(display), m_root(DefaultRootWindow(display)) {
    int major = 0;
    int minor = 0;
    Bool pixmaps = False;
    m_shmUsable = XShmQueryVersion(m_display, &major, &minor, &pixmaps) == True;
    // A remote server cannot see our segment; the first attach tells.
    if (m_shmUsable && !ensureSegment(64 * 1024)) m_shmUsable = false;
}

X11Connection::~X11Connection() {
    releaseSegment();
    XCloseDisplay(m_display);
}

int X11Connection::screenWidth() const {
    return DisplayWidth(m_display, DefaultScreen(m_display));
}

int X11Connection::screenHeight() const {
    return DisplayHeight(m_display, DefaultScreen(m_display));
}

Atom X11Connection::atom(const char* name) {
    return XInternAtom(m_display, name, False);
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
        XShmDetach(m_display, &m_shm);
        XSync(m_display, False);
        shmdt(m_shm.shmaddr);
        m_shm = {};
        m_shmBytes = 0;
    }
}

void X11Connection::disableSharedMemory() {
    releaseSegment();
    m_shmUsable = false;
}

XImage* X11Connection::shmImage(int width, int height) {
    if (!m_shmUsable) return nullptr;
    XImage*& slot = (width == 1 && height == 1) ? m_pixelImage : m_image;
    if (slot && slot->width == width && slot->height == height) return slot;
    const int screen = DefaultScreen(m_display);
    // 4 bytes a pixel covers every depth an X server offers for true colour.
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (bytes > m_shmBytes) {
        // Growing replaces the segment, which the cached headers point into.
        if (!ensureSegment(bytes * 5 / 4)) {
            disableSharedMemory();
            return nullptr;
        }
    }
    if (slot) XDestroyImage(slot);
    slot = XShmCreateImage(m_display, DefaultVisual(m_display, screen), DefaultDepth(m_display, screen),
                           ZPixmap, m_shm.shmaddr, &m_shm, width, height);
    return slot;
}

} // namespace glx::capture
