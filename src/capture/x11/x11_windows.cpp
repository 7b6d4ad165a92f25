#include "capture/x11/x11_backend.h"

#include "capture/x11/x11_connection.h"

#include <algorithm>

namespace glx::capture {
namespace {

constexpr long kWmStateIconic = 3;

// Reads a window property of 32-bit items (XIDs, CARDINALs). Xlib hands
// format-32 items back as longs.
std::vector<unsigned long> longProperty(Display* dpy, Window window, Atom property, Atom type) {
    std::vector<unsigned long> items;
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, window, property, 0, 1 << 16, False, type, &actualType, &actualFormat,
                           &count, &after, &data) == Success &&
        data && actualFormat == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        items.assign(values, values + count);
    }
    if (data) XFree(data);
    return items;
}

QByteArray byteProperty(Display* dpy, Window window, Atom property, Atom type) {
    QByteArray bytes;
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, window, property, 0, 1 << 16, False, type, &actualType, &actualFormat,
                           &count, &after, &data) == Success &&
        data && actualFormat == 8) {
        bytes = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(count));
    }
    if (data) XFree(data);
    return bytes;
}

QString legacyName(Display* dpy, Window window) {
    XTextProperty text{};
    if (!XGetWMName(dpy, window, &text) || !text.value) return {};
    QString name;
    char** list = nullptr;
    int count = 0;
    if (text.encoding == XA_STRING) {
        name = QString::fromLatin1(reinterpret_cast<const char*>(text.value), static_cast<qsizetype>(text.nitems));
    } else if (Xutf8TextPropertyToTextList(dpy, &text, &list, &count) >= Success && list && count > 0) {
        name = QString::fromUtf8(list[0]);
    } else {
        name = QString::fromUtf8(reinterpret_cast<const char*>(text.value), static_cast<qsizetype>(text.nitems));
    }
    if (list) XFreeStringList(list);
    XFree(text.value);
    return name;
}

QString executableName(unsigned long pid) {
    if (pid == 0) return {};
    QString target = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    if (target.isEmpty()) return {};
    // A replaced binary still runs; the kernel marks its old path.
    const QString deleted = QStringLiteral(" (deleted)");
    if (target.endsWith(deleted)) target.chop(deleted.size());
    return QFileInfo(target).fileName();
}

bool hasWmState(X11Connection& connection, Window window) {
    const Atom wmState = connection.atom("WM_STATE");
    return !longProperty(connection.display(), window, wmState, wmState).empty();
}

// Under a reparenting window manager the root's child is a frame; the client
// is the descendant that carries WM_STATE.
Window findClient(X11Connection& connection, Window window, int depth = 0) {
    if (hasWmState(connection, window)) return window;
    if (depth > 4) return None;
    Window rootReturn = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = None;
    if (XQueryTree(connection.display(), window, &rootReturn, &parent, &children, &count) && children) {
        for (unsigned int i = count; i-- > 0 && found == None;) found = findClient(connection, children[i], depth + 1);
    }
    if (children) XFree(children);
    return found;
}

bool windowManagerRuns(X11Connection& connection) {
    Display* dpy = connection.display();
    const auto check = longProperty(dpy, connection.root(), connection.atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW);
    if (check.empty()) return false;
    // A window manager that died leaves the property behind; its window is gone then.
    X11ErrorTrap trap(dpy);
    XWindowAttributes attributes;
    const bool alive = XGetWindowAttributes(dpy, static_cast<Window>(check.front()), &attributes) != 0;
    return alive && !trap.failed();
}

// Top-level client windows, topmost first.
std::vector<Window> stackingOrder(X11Connection& connection) {
    Display* dpy = connection.display();
    std::vector<Window> windows;
    if (windowManagerRuns(connection)) {
        const auto stacking =
            longProperty(dpy, connection.root(), connection.atom("_NET_CLIENT_LIST_STACKING"), XA_WINDOW);
        if (!stacking.empty()) {
            for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) windows.push_back(static_cast<Window>(*it));
            return windows;
        }
    }
    // XQueryTree lists the root's children bottom to top.
    X11ErrorTrap trap(dpy);
    Window rootReturn = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(dpy, connection.root(), &rootReturn, &parent, &children, &count) && children) {
        for (unsigned int i = count; i-- > 0;) {
            const Window client = findClient(connection, children[i]);
            windows.push_back(client != None ? client : children[i]);
        }
    }
    if (children) XFree(children);
    return windows;
}

} // namespace

X11WindowLister::X11WindowLister(std::shared_ptr<X11Connection> connection)
    : m_connection(std::move(connection)) {}

X11WindowLister::~X11WindowLister() = default;

std::optional<WindowInfo> X11WindowLister::describe(std::uint64_t id) {
    Display* dpy = m_connection->display();
    const auto window = static_cast<Window>(id);
    // The window may be destroyed at any moment by its owner; every failed
    // request below is caught here and the window is left out.
    X11ErrorTrap trap(dpy);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(dpy, window, &attributes) || trap.failed()) return std::nullopt;
    if (attributes.c_class == InputOnly) return std::nullopt;

    WindowInfo info;
    info.id = id;
    const QByteArray utf8 = byteProperty(dpy, window, m_connection->atom("_NET_WM_NAME"), m_connection->atom("UTF8_STRING"));
    info.caption = utf8.isEmpty() ? legacyName(dpy, window) : QString::fromUtf8(utf8);

    Window owner = None;
    info.hasOwner = XGetTransientForHint(dpy, window, &owner) && owner != None;

    const Atom wmState = m_connection->atom("WM_STATE");
    const auto state = longProperty(dpy, window, wmState, wmState);
    bool iconic = !state.empty() && static_cast<long>(state.front()) == kWmStateIconic;
    if (!iconic && attributes.map_state != IsViewable) {
        const Atom hidden = m_connection->atom("_NET_WM_STATE_HIDDEN");
        const auto netState = longProperty(dpy, window, m_connection->atom("_NET_WM_STATE"), XA_ATOM);
        iconic = std::find(netState.begin(), netState.end(), hidden) != netState.end();
    }
    info.minimised = iconic;
    info.visible = iconic || attributes.map_state == IsViewable;

    int rootX = 0;
    int rootY = 0;
    Window child = None;
    XTranslateCoordinates(dpy, window, m_connection->root(), 0, 0, &rootX, &rootY, &child);
    info.clientX = rootX;
    info.clientY = rootY;
    info.clientWidth = iconic ? 0 : attributes.width;
    info.clientHeight = iconic ? 0 : attributes.height;

    const auto pid = longProperty(dpy, window, m_connection->atom("_NET_WM_PID"), XA_CARDINAL);
    if (trap.failed()) return std::nullopt;
    if (!pid.empty()) info.fileName = executableName(pid.front());
    return info;
}

std::vector<WindowInfo> X11WindowLister::topLevelWindows() {
    std::vector<WindowInfo> result;
    for (const Window window : stackingOrder(*m_connection)) {
        if (auto info = describe(window)) result.push_back(std::move(*info));
    }
    return result;
}

std::optional<WindowInfo> X11WindowLister::findByCaption(const QString& caption) {
    for (WindowInfo& info : topLevelWindows()) {
        if (info.caption == caption) return std::move(info);
    }
    return std::nullopt;
}

X11Backend openX11Backend(const QString& display) {
    X11Backend backend;
    auto connection = X11Connection::open(display, &backend.error);
    if (!connection) return backend;
    backend.screen = std::make_unique<X11Screen>(connection);
    backend.windows = std::make_unique<X11WindowLister>(connection);
    return backend;
}

} // namespace glx::capture
