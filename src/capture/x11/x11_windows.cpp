/*
 * Lists the client windows of an X server with caption, process name, position and state. XCB
 * requests are sent in batches, so a listing costs a few round trips rather than several per
 * window. stackingOrder() yields window ids topmost first, and describeAll() turns ids into
 * WindowInfo, dropping those that are gone or input-only; describe(), topLevelWindows() and
 * findByCaption() are thin layers over the two. The reply helpers treat an error as a missing
 * value, since a window may vanish between request and reply. openX11Backend() joins a screen and
 * a lister on one connection.
 */
#include "capture/x11/x11_backend.h"

#include "capture/process_name.h"
#include "capture/x11/x11_connection.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace glx::capture {
namespace {

constexpr std::uint32_t kWmStateIconic = 3;
// Levels below a root child searched for the client of a window manager's frame.
constexpr int kFrameDepth = 5;
// Property reads ask for at most this many 32-bit units.
constexpr std::uint32_t kPropertyLongs = 1U << 16;

// Owns an XCB reply, which the library allocates with malloc and leaves to the caller to free. A
// null reply is a normal value here, so test it before using the arrow.
template <typename T> struct Freed {
    T* reply = nullptr;
    ~Freed() { std::free(reply); }
    T* operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
};

// Reads a reply and drops its error: a window destroyed meanwhile answers
// with an error, which only means "left out".
template <typename T, typename Cookie, typename Fn> Freed<T> take(xcb_connection_t* c, Fn fn, Cookie cookie) {
    xcb_generic_error_t* error = nullptr;
    Freed<T> result{fn(c, cookie, &error)};
    std::free(error);
    return result;
}

Freed<xcb_get_property_reply_t> takeProperty(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    return take<xcb_get_property_reply_t>(c, xcb_get_property_reply, cookie);
}

std::vector<std::uint32_t> longs(const Freed<xcb_get_property_reply_t>& reply) {
    // A property that is absent, or has another type than the one asked for, also ends up as an
    // empty list. The length comes in bytes, so 12 bytes give three values.
    if (!reply || reply->format != 32) return {};
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.reply));
    const int count = xcb_get_property_value_length(reply.reply) / 4;
    return {data, data + count};
}

QByteArray bytes(const Freed<xcb_get_property_reply_t>& reply) {
    if (!reply || reply->format != 8) return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.reply)),
                      xcb_get_property_value_length(reply.reply));
}

// WM_NAME of a window without _NET_WM_NAME: Latin-1, UTF-8 or compound text.
QString legacyCaption(Display* dpy, xcb_atom_t compoundText, const Freed<xcb_get_property_reply_t>& name) {
    if (!name || name->format != 8) return {};
    const QByteArray raw = bytes(name);
    if (name->type == XCB_ATOM_STRING) return QString::fromLatin1(raw);
    if (name->type != compoundText || raw.isEmpty()) return QString::fromUtf8(raw);
    XTextProperty text{};
    text.value = reinterpret_cast<unsigned char*>(const_cast<char*>(raw.constData()));
    text.encoding = name->type;
    text.format = 8;
    text.nitems = static_cast<unsigned long>(raw.size());
    char** list = nullptr;
    int count = 0;
    QString caption;
    // A positive result counts characters that could not be converted and still brings a list, so
    // only negative values are failures. The first string is taken as the caption.
    if (Xutf8TextPropertyToTextList(dpy, &text, &list, &count) >= Success && list && count > 0) {
        caption = QString::fromUtf8(list[0]);
    }
    if (list) XFreeStringList(list);
    return caption;
}

// The process id the server knows for the client that owns `window`: asked
// here, read by takeOwnerPid (0 when the server does not tell).
xcb_res_query_client_ids_cookie_t ownerPidRequest(xcb_connection_t* c, bool available, std::uint32_t window) {
    // The empty cookie stands for a request that was not sent. takeOwnerPid() has to get the same
    // flag, or it would ask for the reply to no request.
    if (!available) return {};
    const xcb_res_client_id_spec_t pidOfOwner{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    return xcb_res_query_client_ids(c, 1, &pidOfOwner);
}

std::uint32_t takeOwnerPid(xcb_connection_t* c, bool available, xcb_res_query_client_ids_cookie_t cookie) {
    if (!available) return 0;
    auto reply = take<xcb_res_query_client_ids_reply_t>(c, xcb_res_query_client_ids_reply, cookie);
    if (!reply) return 0;
    for (auto it = xcb_res_query_client_ids_ids_iterator(reply.reply); it.rem > 0;
         xcb_res_client_id_value_next(&it)) {
        // Only the process id was asked for, so every 4-byte value is one.
        if (it.data->length == 4) {
            return *xcb_res_client_id_value_value(it.data);
        }
    }
    return 0;
}

} // namespace

struct X11WindowLister::Atoms {
    xcb_atom_t netWmName = XCB_NONE;
    xcb_atom_t utf8String = XCB_NONE;
    xcb_atom_t compoundText = XCB_NONE;
    xcb_atom_t wmState = XCB_NONE;
    xcb_atom_t netWmState = XCB_NONE;
    xcb_atom_t netWmStateHidden = XCB_NONE;
    xcb_atom_t netWmPid = XCB_NONE;
    xcb_atom_t netSupportingWmCheck = XCB_NONE;
    xcb_atom_t netClientListStacking = XCB_NONE;
};

X11WindowLister::X11WindowLister(std::shared_ptr<X11Connection> connection)
    : m_connection(std::move(connection)), m_atoms(std::make_unique<Atoms>()) {
    xcb_connection_t* c = m_connection->xcb();
    const std::pair<xcb_atom_t*, const char*> names[] = {
        {&m_atoms->netWmName, "_NET_WM_NAME"},
        {&m_atoms->utf8String, "UTF8_STRING"},
        {&m_atoms->compoundText, "COMPOUND_TEXT"},
        {&m_atoms->wmState, "WM_STATE"},
        {&m_atoms->netWmState, "_NET_WM_STATE"},
        {&m_atoms->netWmStateHidden, "_NET_WM_STATE_HIDDEN"},
        {&m_atoms->netWmPid, "_NET_WM_PID"},
        {&m_atoms->netSupportingWmCheck, "_NET_SUPPORTING_WM_CHECK"},
        {&m_atoms->netClientListStacking, "_NET_CLIENT_LIST_STACKING"},
    };
    std::vector<xcb_intern_atom_cookie_t> cookies;
    // Nine requests go out before the first reply is read, so the lookups share about one round
    // trip. An atom whose lookup fails keeps XCB_NONE.
    for (const auto& [atom, name] : names) {
        cookies.push_back(xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name));
    }
    for (size_t i = 0; i < cookies.size(); ++i) {
        auto reply = take<xcb_intern_atom_reply_t>(c, xcb_intern_atom_reply, cookies[i]);
        if (reply) *names[i].first = reply->atom;
    }
    // X-Resource 1.2 tells which process holds a client's connection.
    const xcb_query_extension_reply_t* resource = xcb_get_extension_data(c, &xcb_res_id);
    // This reply belongs to XCB's own cache and must not be freed, so it stays a bare pointer,
    // unlike the others.
    if (resource && resource->present) {
        auto version = take<xcb_res_query_version_reply_t>(c, xcb_res_query_version_reply,
                                                           xcb_res_query_version(c, 1, 2));
        m_hasResourceExtension = version && (version->server_major > 1 ||
                                             (version->server_major == 1 && version->server_minor >= 2));
    }
}

X11WindowLister::~X11WindowLister() = default;

// Top-level client windows, topmost first.
std::vector<std::uint32_t> X11WindowLister::stackingOrder() {
    xcb_connection_t* c = m_connection->xcb();
    const xcb_window_t root = static_cast<xcb_window_t>(m_connection->root());
    const auto checkCookie =
        xcb_get_property(c, 0, root, m_atoms->netSupportingWmCheck, XCB_ATOM_WINDOW, 0, 1);
    const auto stackingCookie =
        xcb_get_property(c, 0, root, m_atoms->netClientListStacking, XCB_ATOM_WINDOW, 0, kPropertyLongs);
    const auto treeCookie = xcb_query_tree(c, root);
    // The three replies are collected before any decision, so none is left queued in the
    // connection when the function returns early.
    const std::vector<std::uint32_t> check = longs(takeProperty(c, checkCookie));
    const std::vector<std::uint32_t> stacking = longs(takeProperty(c, stackingCookie));
    auto tree = take<xcb_query_tree_reply_t>(c, xcb_query_tree_reply, treeCookie);

    // A window manager that died leaves its property behind; its window is gone then.
    if (!check.empty() && !stacking.empty()) {
        auto alive = take<xcb_get_window_attributes_reply_t>(c, xcb_get_window_attributes_reply,
                                                             xcb_get_window_attributes(c, check.front()));
        // The manager's list runs bottom to top, so it is returned reversed. An answer for the
        // check window stands for a running manager; without one the list may be stale and the
        // tree is walked instead.
        if (alive) return {stacking.rbegin(), stacking.rend()};
    }
    if (!tree) return {};

    // The root's children come bottom to top. Under a reparenting window
    // manager without the stacking list each child is a frame; its client is
    // the nearest descendant that carries WM_STATE. Searched level by level
    // for all children at once.
    const auto* children = xcb_query_tree_children(tree.reply);
    const int count = xcb_query_tree_children_length(tree.reply);
    std::vector<std::uint32_t> tops(children, children + count);
    std::reverse(tops.begin(), tops.end());
    // Runs parallel to tops: slot i is the client found under root child i, and XCB_NONE means
    // still open. This keeps the topmost-first order whatever depth a client is found at.
    std::vector<std::uint32_t> clients(tops.size(), XCB_NONE);
    // (index of the root child, window) pairs still to test.
    std::vector<std::pair<size_t, std::uint32_t>> level;
    for (size_t i = 0; i < tops.size(); ++i)
        level.emplace_back(i, tops[i]);
    // Pass 0 tests the root children themselves, so five passes reach four levels below them. For
    // a frame F holding a wrapper W holding a client C, pass 0 tests F, pass 1 tests W and pass 2
    // finds C, which takes the slot of F.
    for (int depth = 0; depth < kFrameDepth && !level.empty(); ++depth) {
        std::vector<xcb_get_property_cookie_t> states;
        states.reserve(level.size());
        for (const auto& [top, window] : level) {
            states.push_back(xcb_get_property(c, 0, window, m_atoms->wmState, m_atoms->wmState, 0, 1));
        }
        std::vector<std::pair<size_t, std::uint32_t>> open;
        for (size_t k = 0; k < level.size(); ++k) {
            // The reply is taken before the test for a found client, so that skipped windows leave
            // nothing queued. The first window of a level that matches wins.
            const auto state = takeProperty(c, states[k]);
            const size_t top = level[k].first;
            if (clients[top] != XCB_NONE) continue;
            if (state && state->type != XCB_NONE) {
                clients[top] = level[k].second;
            } else {
                open.push_back(level[k]);
            }
        }
        std::vector<xcb_query_tree_cookie_t> trees;
        trees.reserve(open.size());
        for (const auto& [top, window] : open)
            trees.push_back(xcb_query_tree(c, window));
        std::vector<std::pair<size_t, std::uint32_t>> next;
        for (size_t k = 0; k < open.size(); ++k) {
            auto sub = take<xcb_query_tree_reply_t>(c, xcb_query_tree_reply, trees[k]);
            // A window tested later in the same pass may have settled this root child, so its
            // other branches end here.
            if (!sub || clients[open[k].first] != XCB_NONE) continue;
            const auto* kids = xcb_query_tree_children(sub.reply);
            // Children come bottom to top; walking them backwards tests the topmost first.
            for (int j = xcb_query_tree_children_length(sub.reply); j-- > 0;)
                next.emplace_back(open[k].first, kids[j]);
        }
        level = std::move(next);
    }
    for (size_t i = 0; i < tops.size(); ++i) {
        // Nothing below carried WM_STATE, as happens without a window manager, so the root child
        // stands for itself.
        if (clients[i] == XCB_NONE) clients[i] = tops[i];
    }
    return clients;
}

// Works in two rounds of requests. The result keeps the order of the ids but may be shorter,
// because vanished and input-only windows are left out; an index into it is therefore not an index
// into windows.
std::vector<WindowInfo> X11WindowLister::describeAll(const std::vector<std::uint32_t>& windows) {
    xcb_connection_t* c = m_connection->xcb();
    const xcb_window_t root = static_cast<xcb_window_t>(m_connection->root());
    const Atoms& a = *m_atoms;
    struct Cookies {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
        xcb_get_property_cookie_t netName;
        xcb_get_property_cookie_t transient;
        xcb_get_property_cookie_t state;
        xcb_get_property_cookie_t pid;
        xcb_res_query_client_ids_cookie_t owner;
    };
    // Every request first, every reply after: the server answers them in one
    // stream. What only some windows need (the legacy caption, the hidden
    // state of an unmapped window) goes in a second, smaller batch.
    std::vector<Cookies> cookies;
    cookies.reserve(windows.size());
    for (const std::uint32_t w : windows) {
        cookies.push_back({
            xcb_get_window_attributes(c, w),
            xcb_get_geometry(c, w),
            xcb_translate_coordinates(c, w, root, 0, 0),
            xcb_get_property(c, 0, w, a.netWmName, a.utf8String, 0, kPropertyLongs),
            xcb_get_property(c, 0, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1),
            xcb_get_property(c, 0, w, a.wmState, a.wmState, 0, 1),
            xcb_get_property(c, 0, w, a.netWmPid, XCB_ATOM_CARDINAL, 0, 1),
            ownerPidRequest(c, m_hasResourceExtension, w),
        });
    }

    struct Pending {
        size_t index = 0; // into result
        std::uint32_t window = 0;
        bool needsName = false;
        bool needsNetState = false;
        xcb_get_property_cookie_t name{};
        xcb_get_property_cookie_t netState{};
    };
    std::vector<WindowInfo> result;
    std::vector<Pending> pending;
    result.reserve(windows.size());
    std::unordered_map<std::uint32_t, QString> names; // pid -> executable, for this listing
    for (size_t i = 0; i < windows.size(); ++i) {
        const Cookies& k = cookies[i];
        auto attributes =
            take<xcb_get_window_attributes_reply_t>(c, xcb_get_window_attributes_reply, k.attributes);
        auto geometry = take<xcb_get_geometry_reply_t>(c, xcb_get_geometry_reply, k.geometry);
        auto origin = take<xcb_translate_coordinates_reply_t>(c, xcb_translate_coordinates_reply, k.origin);
        const auto netName = takeProperty(c, k.netName);
        const auto transient = takeProperty(c, k.transient);
        const auto state = takeProperty(c, k.state);
        const auto pid = takeProperty(c, k.pid);
        // The replies of a window are all read before the checks that may skip it; a continue
        // placed further up would leave replies waiting in the connection.
        const std::uint32_t ownerPid = takeOwnerPid(c, m_hasResourceExtension, k.owner);
        // The window may be destroyed at any moment by its owner: then it is left out.
        if (!attributes || !geometry || !origin) continue;
        if (attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY) continue;

        WindowInfo info;
        info.id = windows[i];
        info.caption = QString::fromUtf8(bytes(netName));

        const auto owner = longs(transient);
        info.hasOwner = !owner.empty() && owner.front() != XCB_NONE;

        const auto wmState = longs(state);
        const bool iconic = !wmState.empty() && wmState.front() == kWmStateIconic;
        const bool viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        info.minimised = iconic;
        // An iconic window counts as visible although it is unmapped; its size is given as 0x0
        // while its position stays the one the server reports.
        info.visible = iconic || viewable;
        // The x and y in geometry are relative to the parent, which may be a frame, hence the
        // origin translated to the root.
        info.clientX = origin->dst_x;
        info.clientY = origin->dst_y;
        info.clientWidth = iconic ? 0 : geometry->width;
        info.clientHeight = iconic ? 0 : geometry->height;

        // The server's own record of the client's process first: _NET_WM_PID
        // is the process id as its owner sees it, which in a sandbox (Flatpak
        // Steam, a container) names another process or none on this side.
        auto nameOf = [&](std::uint32_t id) -> QString {
            if (id == 0) return {};
            // Windows often share a process, so a name is looked up once per listing, and an empty
            // result is kept as well. The cache ends with the call, so a process id reused later
            // does not bring back an old name.
            auto known = names.find(id);
            if (known == names.end()) known = names.emplace(id, processFileName(id)).first;
            return known->second;
        };
        info.fileName = nameOf(ownerPid);
        if (info.fileName.isEmpty()) {
            // Reached when the server gave no process id or no name was found for it. If this
            // source fails too, fileName stays empty.
            const auto pids = longs(pid);
            if (!pids.empty()) info.fileName = nameOf(pids.front());
        }
        Pending more;
        // This is the slot the window takes when it is pushed below. If the second of three
        // windows was skipped, the third has i = 2 but index 1.
        more.index = result.size();
        more.window = windows[i];
        more.needsName = info.caption.isEmpty();
        // A window manager that does not use WM_STATE may still mark a
        // minimised window hidden.
        more.needsNetState = !iconic && !viewable;
        if (more.needsName || more.needsNetState) pending.push_back(more);
        result.push_back(std::move(info));
    }

    for (Pending& more : pending) {
        if (more.needsName) {
            more.name = xcb_get_property(c, 0, more.window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0,
                                         kPropertyLongs);
        }
        if (more.needsNetState) {
            more.netState = xcb_get_property(c, 0, more.window, a.netWmState, XCB_ATOM_ATOM, 0, 64);
        }
    }
    for (const Pending& more : pending) {
        WindowInfo& info = result[more.index];
        if (more.needsName)
            info.caption = legacyCaption(m_connection->display(), a.compoundText, takeProperty(c, more.name));
        if (more.needsNetState) {
            const auto net = longs(takeProperty(c, more.netState));
            // Gives the same values as the iconic case above. An unmapped window without this
            // state stays in the list with visible false.
            if (std::find(net.begin(), net.end(), a.netWmStateHidden) != net.end()) {
                info.minimised = true;
                info.visible = true;
                info.clientWidth = 0;
                info.clientHeight = 0;
            }
        }
    }
    return result;
}

// X window ids fit in 32 bits, so the cast loses nothing for an id that came from this lister.
// Nothing is returned if the window is gone or is input-only.
std::optional<WindowInfo> X11WindowLister::describe(std::uint64_t id) {
    auto described = describeAll({static_cast<std::uint32_t>(id)});
    if (described.empty()) return std::nullopt;
    return std::move(described.front());
}

std::vector<WindowInfo> X11WindowLister::topLevelWindows() {
    return describeAll(stackingOrder());
}

// Compares the full caption, case included, and returns the topmost match when several windows
// share it. Each call lists the desktop anew.
std::optional<WindowInfo> X11WindowLister::findByCaption(const QString& caption) {
    for (WindowInfo& info : topLevelWindows()) {
        if (info.caption == caption) return std::move(info);
    }
    return std::nullopt;
}

// On failure the result carries the error text and neither part is created. On success both parts
// hold the same connection, which closes when its last holder goes.
X11Backend openX11Backend(const QString& display) {
    X11Backend backend;
    auto connection = X11Connection::open(display, &backend.error);
    if (!connection) return backend;
    backend.screen = std::make_unique<X11Screen>(connection);
    backend.windows = std::make_unique<X11WindowLister>(connection);
    return backend;
}

} // namespace glx::capture
