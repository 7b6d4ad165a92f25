/*
 * Copies areas of the X screen into BGR matrices and falls back step by step when the server
 * refuses. captureInto() refreshes the layout, then grabClipped() cuts the area to the root and
 * grab() tries shared memory before a plain request. If the root cannot be read, grabFromWindow()
 * copies from the window under the centre of the area, and m_fromWindows keeps that choice for
 * later calls. pixel() takes a similar path for one point, without clipping or a second try.
 * captureFailed(), captureWorked() and watchForBlack() keep state between calls so that a lasting
 * condition is reported once.
 */
#include "capture/x11/x11_backend.h"

#include "capture/x11/x11_connection.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace glx::capture {
namespace {

// After a fresh segment failed too, plain requests serve this many grabs
// before shared memory is tried again.
constexpr long long kShmBackOffGrabs = 100;
// Captures smaller than this are probes and dialogue-box tests, not pictures.
constexpr int kBlackWatchMinArea = 64;

const QString kShmLostLine = QStringLiteral(
    "Общая память X недоступна для снимков экрана, снимаю обычными запросами (медленнее). Попробую снова.");
const QString kShmBackLine = QStringLiteral("Снимки экрана снова идут через общую память X.");
const QString kCaptureBackLine = QStringLiteral("Снимок экрана снова работает.");
const QString kFailureHint = QStringLiteral(
    " Снимать можно только окна X11: на Wayland запустите игру через XWayland или в gamescope.");
const QString kWindowSourceLine = QStringLiteral(
    "Экран целиком не читается (так бывает на Wayland через XWayland), снимаю изображение из окна игры.");
const QString kBlackHintLine = QStringLiteral(
    "Снимок окна игры остаётся полностью чёрным. На рабочем столе Wayland видны только окна X11: "
    "запустите игру через XWayland (Wine и Proton так и работают, если не включён их режим Wayland) "
    "или в gamescope. На рабочем столе X11 проверьте, что окно игры не свёрнуто и не закрыто другим окном.");

int maskShift(unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1UL) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Scales a masked field to 8 bits. With a 16-bit red mask of 0xf800 the shift is 11 and max is 31,
// so a field of 16 becomes 16 * 255 / 31 = 131 and 31 becomes 255. A zero mask returns early
// because max would be 0 and the division would fail.
std::uint8_t channel(unsigned long value, unsigned long mask) {
    if (mask == 0) return 0;
    const int shift = maskShift(mask);
    const unsigned long max = mask >> shift;
    const unsigned long v = (value & mask) >> shift;
    return static_cast<std::uint8_t>(max == 255 ? v : v * 255 / max);
}

// Converts an X image into BGR rows of `target` (same width and height).
void convert(XImage* image, cv::Mat& target) {
    const bool bgrx = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                      image->red_mask == 0xff0000 && image->green_mask == 0xff00 && image->blue_mask == 0xff;
    if (bgrx) {
        // The usual true-colour layout: a vectorised channel drop.
        const cv::Mat source(image->height, image->width, CV_8UC4, image->data,
                             static_cast<size_t>(image->bytes_per_line));
        // The target already has this size and type, so OpenCV writes into its existing buffer.
        // Callers rely on that: the target may be a view into a larger picture or wrap a local
        // array.
        cv::cvtColor(source, target, cv::COLOR_BGRA2BGR);
        return;
    }
    for (int row = 0; row < image->height; ++row) {
        auto* out = target.ptr<std::uint8_t>(row);
        for (int col = 0; col < image->width; ++col) {
            const unsigned long value = XGetPixel(image, col, row);
            out[0] = channel(value, image->blue_mask);
            out[1] = channel(value, image->green_mask);
            out[2] = channel(value, image->red_mask);
            out += 3;
        }
    }
}

QString errorName(Display* dpy, int code) {
    char text[128] = {};
    XGetErrorText(dpy, code, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

bool allBlack(const cv::Mat& image) {
    // Row by row: a picture with anything in it usually shows it in the first rows.
    for (int row = 0; row < image.rows; ++row) {
        // countNonZero takes a single channel, so reshape(1) lays the BGR row out as three times
        // as many plain bytes.
        if (cv::countNonZero(image.row(row).reshape(1)) > 0) return false;
    }
    return true;
}

} // namespace

X11Screen::X11Screen(std::shared_ptr<X11Connection> connection) : m_connection(std::move(connection)) {
    // A rootless XWayland server refuses every copy from the root: find out
    // now, so the first captures go to the windows straight away.
    Display* dpy = m_connection->display();
    X11ErrorTrap trap(dpy, X11ErrorTrap::Mode::ReplyOnly);
    XImage* probe = XGetImage(dpy, m_connection->root(), 0, 0, 1, 1, AllPlanes, ZPixmap);
    const bool readable = probe && !trap.failed();
    if (probe) XDestroyImage(probe);
    if (!readable) {
        m_fromWindows = true;
        m_windowNoticeDue = true; // said with the first capture, once the log is wired
    }
}

void X11Screen::noticeWindowSource() {
    if (!m_windowNoticeDue) return;
    m_windowNoticeDue = false;
    report(kWindowSourceLine);
}

X11Screen::~X11Screen() = default;

ScreenSize X11Screen::screenSize() const {
    m_connection->followLayoutChanges();
    const X11Rect primary = m_connection->primaryMonitor();
    return {primary.width, primary.height, primary.x, primary.y};
}

bool X11Screen::usesSharedMemory() const {
    return m_connection->sharedMemoryActive();
}

cv::Mat X11Screen::capture(int x, int y, int width, int height) {
    cv::Mat target;
    captureInto(target, x, y, width, height);
    return target;
}

void X11Screen::captureInto(cv::Mat& target, int x, int y, int width, int height) {
    m_lastError.clear();
    if (width <= 0 || height <= 0) {
        // An empty request is not a failure: the result is a 0x0 matrix and the error stays clear.
        target = cv::Mat(0, 0, CV_8UC3);
        return;
    }
    // Reuses the caller's buffer when size and type already match, so old pixels may still be in
    // it; the paths below have to overwrite or blank them.
    target.create(height, width, CV_8UC3);
    m_connection->followLayoutChanges();
    noticeWindowSource();
    QString error;
    bool ok = false;
    if (!m_fromWindows) {
        ok = grabClipped(target, x, y, &error);
        if (!ok) {
            // The layout may have changed under the request (the server refuses
            // an area past the root): read it again and try once more.
            m_connection->readLayout();
            ok = grabClipped(target, x, y, &error);
        }
        // A root that refuses every copy is a rootless XWayland server: its X
        // windows still give their own pictures.
        if (!ok && grabFromWindow(target, x, y, nullptr)) {
            // The null error passed above keeps the root's refusal as the message in case the
            // window copy fails too. Nothing here clears m_fromWindows again, so later captures
            // skip the root.
            ok = true;
            m_fromWindows = true;
            report(kWindowSourceLine);
        }
    } else {
        ok = grabFromWindow(target, x, y, &error);
    }
    if (!ok) {
        target.setTo(cv::Scalar(0, 0, 0));
        captureFailed(QStringLiteral("Не удалось снять область экрана %1, %2, %3x%4: %5.")
                          .arg(x)
                          .arg(y)
                          .arg(width)
                          .arg(height)
                          .arg(error) +
                      kFailureHint);
        return;
    }
    captureWorked();
    if (width * height >= kBlackWatchMinArea) watchForBlack(target, x, y);
}

Rgb X11Screen::pixel(int x, int y) {
    m_lastError.clear();
    m_connection->followLayoutChanges();
    noticeWindowSource();
    const X11Rect root = m_connection->rootRect();
    // A point outside the root gives a default Rgb with no error set, and no copy is requested.
    if (x < 0 || y < 0 || x >= root.width || y >= root.height) return {};
    std::uint8_t bytes[3] = {0, 0, 0};
    cv::Mat one(1, 1, CV_8UC3, bytes);
    QString error;
    bool ok = false;
    if (m_fromWindows) {
        ok = grabFromWindow(one, x, y, &error);
    } else {
        ok = grab(one, x, y, &error);
        if (!ok && grabFromWindow(one, x, y, nullptr)) {
            ok = true;
            m_fromWindows = true;
            report(kWindowSourceLine);
        }
    }
    if (!ok) {
        captureFailed(
            QStringLiteral("Не удалось прочитать точку экрана %1, %2: %3.").arg(x).arg(y).arg(error) +
            kFailureHint);
        return {};
    }
    captureWorked();
    const cv::Vec3b bgr = one.at<cv::Vec3b>(0, 0);
    return {bgr[2], bgr[1], bgr[0]};
}

bool X11Screen::grabClipped(cv::Mat& target, int x, int y, QString* error) {
    const cv::Rect wanted(x, y, target.cols, target.rows);
    const X11Rect root = m_connection->rootRect();
    const cv::Rect visible = wanted & cv::Rect(root.x, root.y, root.width, root.height);
    // grab() fills just the visible part, so the rest is blanked first. A 100-wide request at x =
    // -10 has visible.x = 0 and width 90, and lands at column 0 - (-10) = 10 of the target. An
    // area wholly outside the root counts as a success and stays black.
    if (visible != wanted) target.setTo(cv::Scalar(0, 0, 0));
    if (visible.area() <= 0) return true;
    cv::Mat part = target(cv::Rect(visible.x - x, visible.y - y, visible.width, visible.height));
    return grab(part, visible.x, visible.y, error);
}

bool X11Screen::grab(cv::Mat& target, int x, int y, QString* error) {
    X11Connection& connection = *m_connection;
    Display* dpy = connection.display();
    const int width = target.cols;
    const int height = target.rows;
    // Counts root copies, single pixels and second tries included; the back-off is measured in
    // this number, not in time.
    ++m_grabs;
    if (connection.sharedMemoryAvailable() && m_grabs >= m_shmRetryAt) {
        // A copy through a segment the server lost or refused is tried once
        // more through a fresh segment before plain requests take over.
        for (int attempt = 0; attempt < 2; ++attempt) {
            XImage* image = connection.shmImage(width, height);
            if (!image) {
                // No segment can be made now: plain requests for a while.
                m_shmFailures = std::max(m_shmFailures + 1, 2);
                break;
            }
            bool ok = false;
            {
                // This trap has to end before releaseSegment() runs, because that sets its own
                // trap and both share the same statics.
                X11ErrorTrap trap(dpy, X11ErrorTrap::Mode::ReplyOnly);
                ok = XShmGetImage(dpy, connection.root(), image, x, y, AllPlanes) == True && !trap.failed();
            }
            if (ok) {
                convert(image, target);
                m_shmFailures = 0;
                if (m_shmLostReported) {
                    m_shmLostReported = false;
                    report(kShmBackLine);
                }
                return true;
            }
            ++m_shmFailures;
            // Dropping the segment is what makes the next shmImage() create a new one; without it
            // the second attempt would repeat the first.
            connection.releaseSegment();
        }
        if (m_shmFailures >= 2) {
            // If this happens at grab 500, the limit becomes 600: this grab and 501 to 599 use
            // plain requests, and 600 tries shared memory again. The message is not repeated until
            // a shared copy has worked in between.
            m_shmRetryAt = m_grabs + kShmBackOffGrabs;
            if (!m_shmLostReported) {
                m_shmLostReported = true;
                report(kShmLostLine);
            }
        }
    }
    X11ErrorTrap trap(dpy, X11ErrorTrap::Mode::ReplyOnly);
    XImage* image = XGetImage(dpy, connection.root(), x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image || trap.failed()) {
        if (image) XDestroyImage(image);
        if (error) {
            *error = X11ErrorTrap::errorCode() != 0 ? errorName(dpy, X11ErrorTrap::errorCode())
                                                    : QStringLiteral("сервер X не отдал изображение");
        }
        return false;
    }
    convert(image, target);
    XDestroyImage(image);
    return true;
}

// Picks the root's child under the centre of the area: for 200x100 at (300, 400) that is the point
// (400, 450). Just that window is copied, and what lies outside it stays black. The window can
// vanish between these calls, so one trap covers them all.
bool X11Screen::grabFromWindow(cv::Mat& target, int x, int y, QString* error) {
    Display* dpy = m_connection->display();
    const Window root = m_connection->root();
    X11ErrorTrap trap(dpy);
    int rootX = 0;
    int rootY = 0;
    Window top = None;
    XTranslateCoordinates(dpy, root, root, x + target.cols / 2, y + target.rows / 2, &rootX, &rootY, &top);
    XWindowAttributes attributes{};
    if (top == None || !XGetWindowAttributes(dpy, top, &attributes) || attributes.map_state != IsViewable) {
        if (error) *error = QStringLiteral("под этой областью нет окна X11");
        return false;
    }
    int windowX = 0;
    int windowY = 0;
    Window child = None;
    XTranslateCoordinates(dpy, top, root, 0, 0, &windowX, &windowY, &child);
    const cv::Rect wanted(x, y, target.cols, target.rows);
    // For that same area and a window at (350, 380) of 800x600, visible starts at (350, 400) and
    // is 150x100. It is read from (0, 20) inside the window and written at column 50, row 0 of the
    // target.
    const cv::Rect visible = wanted & cv::Rect(windowX, windowY, attributes.width, attributes.height);
    target.setTo(cv::Scalar(0, 0, 0));
    if (visible.area() <= 0) return !trap.failed();
    // Plain requests: the window's depth need not be the one the shared
    // segment's image was made for.
    XImage* image =
        XGetImage(dpy, top, visible.x - windowX, visible.y - windowY, static_cast<unsigned>(visible.width),
                  static_cast<unsigned>(visible.height), AllPlanes, ZPixmap);
    if (!image || trap.failed()) {
        if (image) XDestroyImage(image);
        if (error) {
            *error = X11ErrorTrap::errorCode() != 0 ? errorName(dpy, X11ErrorTrap::errorCode())
                                                    : QStringLiteral("окно не отдало изображение");
        }
        return false;
    }
    cv::Mat part = target(cv::Rect(visible.x - x, visible.y - y, visible.width, visible.height));
    convert(image, part);
    XDestroyImage(image);
    return true;
}

void X11Screen::captureFailed(const QString& error) {
    // The text is updated on each failure, but the first one in a row is the one reported;
    // captureWorked() rearms the report.
    m_lastError = error;
    if (m_failing) return;
    m_failing = true;
    report(error);
}

void X11Screen::captureWorked() {
    if (!m_failing) return;
    m_failing = false;
    report(kCaptureBackLine);
}

// Counts consecutive fully black captures that have a window under their centre. A picture with
// any colour in it, or bare desktop under the centre, sets the count back to 0. The hint comes
// when the count reaches m_blackHintAfter, and once per object.
void X11Screen::watchForBlack(const cv::Mat& image, int x, int y) {
    if (m_blackHintGiven) return;
    if (!allBlack(image)) {
        m_blackStreak = 0;
        return;
    }
    // Black over the bare desktop says nothing; black where a window is shown
    // does, when it lasts.
    Display* dpy = m_connection->display();
    int rootX = 0;
    int rootY = 0;
    Window child = None;
    XTranslateCoordinates(dpy, m_connection->root(), m_connection->root(), x + image.cols / 2,
                          y + image.rows / 2, &rootX, &rootY, &child);
    if (child == None) {
        m_blackStreak = 0;
        return;
    }
    if (++m_blackStreak < m_blackHintAfter) return;
    m_blackHintGiven = true;
    report(kBlackHintLine);
}

} // namespace glx::capture
