// fake-game-window: opens one top-level X11 window that plays the part of a game.
//
//   fake-game-window --title CAPTION [--size WxH] [--pos X,Y] [--fps N] [--once]
//                    [--step] [--iconic] [--colour R,G,B] [FRAME.png ...]
//
// The window carries the caption in _NET_WM_NAME (UTF-8) and WM_NAME, and its
// process id in _NET_WM_PID. It shows the frames in order at N frames a second,
// looping unless --once. With --step it ignores the rate and waits for lines on
// standard input: "next" shows the next frame, "frame K" frame K, "quit" ends.
// It prints "ready <window id>" once the first frame is on the screen (or the
// window is minimised, with --iconic) and "frame K" after each step, so that a
// test can wait for the screen to hold what it expects.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Plays a list of still frames in a single X11 window. The command line is parsed into Options,
// every frame is decoded to raw pixels before the window exists, and GameWindow then creates and
// maps the window and paints on request. The loop in main drains X events first, then polls the X
// connection, and standard input too with --step, to decide which frame comes next. Playback holds
// still until the ready line has been printed, so a reader of that line does not miss the opening
// frames.
struct Options {
    std::string title;
    int width = 640;
    int height = 480;
    int x = 0;
    int y = 0;
    double fps = 10.0;
    bool once = false;
    bool step = false;
    bool iconic = false;
    cv::Scalar colour{40, 40, 40}; // B, G, R
    std::vector<std::string> frames;
};

// Exits with status 2, so a bad command line can be told from a display or image that fails to
// open, which gives 1.
[[noreturn]] void usage(const char* message) {
    std::fprintf(stderr, "fake-game-window: %s\n", message);
    std::fprintf(stderr,
                 "usage: fake-game-window --title CAPTION [--size WxH] [--pos X,Y] [--fps N] [--once]\n"
                 "                        [--step] [--iconic] [--colour R,G,B] [FRAME.png ...]\n");
    std::exit(2);
}

// Returns false only when no caption was given or it is empty; every other bad argument ends the
// process through usage().
bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and moves i past it, so the loop does not read it again as an
        // option. The value is not checked for a leading dash, which lets "--pos -10,20" through.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) usage(("missing value after " + arg).c_str());
            return argv[++i];
        };
        if (arg == "--title") {
            options.title = value();
        } else if (arg == "--size") {
            if (std::sscanf(value(), "%dx%d", &options.width, &options.height) != 2 || options.width <= 0 ||
                options.height <= 0)
                usage("--size wants WxH with positive numbers");
        } else if (arg == "--pos") {
            if (std::sscanf(value(), "%d,%d", &options.x, &options.y) != 2) usage("--pos wants X,Y");
        } else if (arg == "--fps") {
            // atof gives 0 for text that is not a number, so the check below rejects that along
            // with zero and negative rates. The rate is a divisor in main.
            options.fps = std::atof(value());
            if (options.fps <= 0) usage("--fps wants a positive number");
        } else if (arg == "--colour") {
            int r = 0, g = 0, b = 0;
            if (std::sscanf(value(), "%d,%d,%d", &r, &g, &b) != 3) usage("--colour wants R,G,B");
            // OpenCV keeps channels as blue, green, red, so "255,0,0" becomes Scalar(0, 0, 255).
            options.colour = cv::Scalar(b, g, r);
        } else if (arg == "--once") {
            options.once = true;
        } else if (arg == "--step") {
            options.step = true;
        } else if (arg == "--iconic") {
            options.iconic = true;
        } else if (!arg.empty() && arg[0] == '-') {
            usage(("unknown option " + arg).c_str());
        } else {
            options.frames.push_back(arg);
        }
    }
    return !options.title.empty();
}

// Frames as 32-bit BGRX rows of the client's size, ready for XPutImage.
std::vector<std::vector<char>> loadFrames(const Options& options) {
    std::vector<std::vector<char>> frames;
    std::vector<cv::Mat> images;
    for (const std::string& path : options.frames) {
        cv::Mat image = cv::imread(path, cv::IMREAD_COLOR);
        if (image.empty()) {
            std::fprintf(stderr, "fake-game-window: cannot read %s\n", path.c_str());
            std::exit(1);
        }
        // XPutImage reads rows of exactly the client's size, so a picture of another size is
        // scaled to fit, without keeping its proportions.
        if (image.cols != options.width || image.rows != options.height)
            cv::resize(image, image, cv::Size(options.width, options.height), 0, 0, cv::INTER_AREA);
        images.push_back(image);
    }
    // Without pictures there is still one plain frame, so the list is never empty and main can
    // index it and take a remainder by its size.
    if (images.empty()) images.emplace_back(options.height, options.width, CV_8UC3, options.colour);
    for (const cv::Mat& image : images) {
        cv::Mat bgrx;
        cv::cvtColor(image, bgrx, cv::COLOR_BGR2BGRA);
        const auto* begin = reinterpret_cast<const char*>(bgrx.data);
        // cvtColor allocates bgrx as one unbroken block, so four bytes for each pixel cover the
        // whole picture: 640x480 gives 1228800 bytes.
        frames.emplace_back(begin, begin + bgrx.total() * 4);
    }
    return frames;
}

// Holds references to the connection and the options without owning them; both must outlive the
// window, as they do in main.
class GameWindow {
public:
    GameWindow(Display* dpy, const Options& options) : m_dpy(dpy), m_options(options) {
        const int screen = DefaultScreen(dpy);
        m_visual = DefaultVisual(dpy, screen);
        m_depth = DefaultDepth(dpy, screen);
        XSetWindowAttributes attributes{};
        attributes.background_pixel = BlackPixel(dpy, screen);
        // The events are selected at creation, before the window is mapped, so the first Expose
        // and the first WM_STATE change are already reported to the loop.
        attributes.event_mask = ExposureMask | StructureNotifyMask | PropertyChangeMask;
        m_window = XCreateWindow(dpy, RootWindow(dpy, screen), options.x, options.y,
                                 static_cast<unsigned>(options.width), static_cast<unsigned>(options.height),
                                 0, m_depth, InputOutput, m_visual, CWBackPixel | CWEventMask, &attributes);

        const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
        const auto* title = reinterpret_cast<const unsigned char*>(options.title.c_str());
        const int titleBytes = static_cast<int>(options.title.size());
        XChangeProperty(dpy, m_window, XInternAtom(dpy, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                        title, titleBytes);
        XChangeProperty(dpy, m_window, XA_WM_NAME, utf8, 8, PropModeReplace, title, titleBytes);
        // Xlib takes property data of format 32 as an array of long, even where long has 64 bits,
        // so the process id is widened first.
        const long pid = static_cast<long>(getpid());
        XChangeProperty(dpy, m_window, XInternAtom(dpy, "_NET_WM_PID", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);

        // Ask a window manager for exactly this place and size.
        XSizeHints* size = XAllocSizeHints();
        size->flags = USPosition | USSize | PMinSize | PMaxSize;
        size->x = options.x;
        size->y = options.y;
        // Equal minimum and maximum sizes tell the window manager that the window is not
        // resizable, which keeps it in step with the prepared frames.
        size->width = size->min_width = size->max_width = options.width;
        size->height = size->min_height = size->max_height = options.height;
        XSetWMNormalHints(dpy, m_window, size);
        XFree(size);
        XWMHints* hints = XAllocWMHints();
        hints->flags = StateHint;
        // The initial state is read when the window is first mapped, so this hint has to be set
        // before XMapWindow.
        hints->initial_state = options.iconic ? IconicState : NormalState;
        XSetWMHints(dpy, m_window, hints);
        XFree(hints);
        m_deleteAtom = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
        // With this protocol announced, a close request arrives as a ClientMessage that the loop
        // can handle, and the connection stays up until main ends it.
        XSetWMProtocols(dpy, m_window, &m_deleteAtom, 1);
        m_wmState = XInternAtom(dpy, "WM_STATE", False);

        m_gc = XCreateGC(dpy, m_window, 0, nullptr);
        XMapWindow(dpy, m_window);
        // Nothing here waits for a reply, so the flush pushes the buffered requests out to the
        // server.
        XFlush(dpy);
    }

    // Wraps the frame's bytes in an XImage without copying them. Rows are width * 4 bytes apart,
    // 2560 for a width of 640, which must match the layout loadFrames produces.
    void show(std::vector<char>& frame) {
        XImage* image = XCreateImage(m_dpy, m_visual, static_cast<unsigned>(m_depth), ZPixmap, 0,
                                     frame.data(), static_cast<unsigned>(m_options.width),
                                     static_cast<unsigned>(m_options.height), 32, m_options.width * 4);
        XPutImage(m_dpy, m_window, m_gc, image, 0, 0, 0, 0, static_cast<unsigned>(m_options.width),
                  static_cast<unsigned>(m_options.height));
        // XDestroyImage would otherwise free the data pointer, which belongs to the vector.
        image->data = nullptr; // the pixels belong to the frame list
        XDestroyImage(image);
        // Waits until the server has processed the drawing, so a line printed after show() is not
        // ahead of the picture.
        XSync(m_dpy, False);
    }

    // Reads the state that the window manager keeps in WM_STATE. When the property is not set yet,
    // count is 0 and the answer is false.
    bool iconified() {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool iconic = false;
        if (XGetWindowProperty(m_dpy, m_window, m_wmState, 0, 2, False, m_wmState, &type, &format, &count,
                               &after, &data) == Success &&
            data && format == 32 && count > 0)
            iconic = reinterpret_cast<long*>(data)[0] == IconicState;
        if (data) XFree(data);
        return iconic;
    }

    ::Window id() const { return m_window; }
    Atom deleteAtom() const { return m_deleteAtom; }
    Atom wmState() const { return m_wmState; }

private:
    Display* m_dpy;
    const Options& m_options;
    Visual* m_visual = nullptr;
    int m_depth = 24;
    ::Window m_window = 0;
    GC m_gc = nullptr;
    Atom m_deleteAtom = None;
    Atom m_wmState = None;
};

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) usage("--title is required");
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "fake-game-window: cannot open the X display\n");
        return 1;
    }
    // Decoded before the window is created, so an unreadable picture ends the program without a
    // window ever appearing.
    std::vector<std::vector<char>> frames = loadFrames(options);
    GameWindow window(dpy, options);

    size_t current = 0;
    bool ready = false;
    bool running = true;
    // With --step the frames move on commands alone, never on the timer.
    bool playing = !options.step;
    // Whole milliseconds, rounded down: 10 frames a second gives 100, 30 gives 33.
    const int intervalMs = static_cast<int>(1000.0 / options.fps);
    std::string input;

    // Prints the ready line once, however many Expose or state events follow. The flush matters
    // because standard output is block-buffered when it goes to a pipe.
    auto announce = [&]() {
        if (ready) return;
        ready = true;
        std::printf("ready %lu\n", static_cast<unsigned long>(window.id()));
        std::fflush(stdout);
    };
    auto handleCommand = [&](const std::string& line) {
        if (line == "next") {
            // Wraps to the start: with three frames, 2 is followed by 0.
            current = (current + 1) % frames.size();
        } else if (line.rfind("frame ", 0) == 0) {
            const long k = std::strtol(line.c_str() + 6, nullptr, 10);
            // A number outside the list leaves current as it was; the frame is still repainted,
            // and the reply names the one actually shown.
            if (k >= 0 && static_cast<size_t>(k) < frames.size()) current = static_cast<size_t>(k);
        } else if (line == "quit") {
            running = false;
            return;
        } else {
            return;
        }
        window.show(frames[current]);
        std::printf("frame %zu\n", current);
        std::fflush(stdout);
    };

    while (running) {
        while (XPending(dpy) > 0) {
            XEvent event;
            XNextEvent(dpy, &event);
            // Expose events come in series, and count tells how many are still to follow. Painting
            // at 0 draws the whole frame once for the series.
            if (event.type == Expose && event.xexpose.count == 0) {
                window.show(frames[current]);
                announce();
            } else if (event.type == PropertyNotify && event.xproperty.atom == window.wmState()) {
                // A window that starts minimised may get no Expose, so readiness is taken from its
                // state instead.
                if (options.iconic && window.iconified()) announce();
            } else if (event.type == ClientMessage &&
                       static_cast<Atom>(event.xclient.data.l[0]) == window.deleteAtom()) {
                running = false;
            }
        }
        if (!running) break;

        pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        // Without --step standard input is not watched, so closing it does not end the program.
        const nfds_t count = options.step ? 2 : 1;
        // The 200 ms limit also matters while nothing plays: XSync in show() can move events from
        // the socket into Xlib's queue, where poll cannot see them, and the next pass finds them
        // through XPending.
        const int timeout = (playing && ready && frames.size() > 1) ? intervalMs : 200;
        const int n = poll(fds, count, timeout);
        // Only a timeout moves playback on; a wake-up for an X event starts the wait again.
        if (n == 0 && playing && ready && frames.size() > 1) {
            if (current + 1 < frames.size()) {
                ++current;
            } else if (!options.once) {
                current = 0;
            } else {
                // With --once the last frame stays up and the window remains open.
                playing = false;
            }
            window.show(frames[current]);
        }
        if (options.step && (fds[1].revents & (POLLIN | POLLHUP))) {
            char buffer[256];
            const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0) {
                running = false; // the test went away
            } else {
                // A read may end in the middle of a line or hold several. After "next\nfra" the
                // first command runs and "fra" waits in input for the rest.
                input.append(buffer, static_cast<size_t>(got));
                size_t end;
                // Testing running here drops whatever lines follow "quit".
                while (running && (end = input.find('\n')) != std::string::npos) {
                    handleCommand(input.substr(0, end));
                    input.erase(0, end + 1);
                }
            }
        }
    }
    // Closing the connection also makes the server release the window and its graphics context,
    // which GameWindow does not free itself.
    XCloseDisplay(dpy);
    return 0;
}
