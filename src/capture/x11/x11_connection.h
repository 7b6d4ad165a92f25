#pragma once

// Qt headers come first: Xlib's macros (None, Bool, CursorShape) break them.
#include <QFile>
#include <QFileInfo>
#include <QString>

// The X11 files of this folder are the only ones that include Xlib.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstddef>
#include <memory>

namespace glx::capture {

// One Xlib connection with the shared-memory segment used for captures.
// Owned jointly by the screen and the window lister of one backend.
class X11Connection {
public:
    static std::shared_ptr<X11Connection> open(const QString& display, QString* error);
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    Display* display() const { return m_display; }
    Window root() const { return m_root; }
    int screenWidth() const;
    int screenHeight() const;

    bool sharedMemory() const { return m_shmUsable; }
    // An XShm image header of width x height over the shared segment (grown
    // as needed); cached for the last size asked. Nothing when MIT-SHM fails.
    XImage* shmImage(int width, int height);
    void disableSharedMemory();

    Atom atom(const char* name);

private:
    explicit X11Connection(Display* display);
    bool ensureSegment(std::size_t bytes);
    void releaseSegment();

    Display* m_display = nullptr;
    Window m_root = 0;
    bool m_shmUsable = false;
    XShmSegmentInfo m_shm{};
    std::size_t m_shmBytes = 0;
    XImage* m_image = nullptr;
    XImage* m_pixelImage = nullptr;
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

private:
    static int onError(Display*, XErrorEvent*);
    Display* m_display;
    Mode m_mode;
    int (*m_previous)(Display*, XErrorEvent*);
    static bool s_failed;
};

} // namespace glx::capture
