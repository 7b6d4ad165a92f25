#include "capture/x11/x11_backend.h"

#include "capture/x11/x11_connection.h"

#include <opencv2/imgproc.hpp>


namespace glx::capture {
namespace {

int maskShift(unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1UL) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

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

// Copies the on-screen rectangle into `target` (its size); false when the
// server refused.
bool grab(X11Connection& connection, int x, int y, cv::Mat& target) {
    Display* dpy = connection.display();
    const int width = target.cols;
    const int height = target.rows;
    if (XImage* image = connection.shmImage(width, height)) {
        X11ErrorTrap trap(dpy, X11ErrorTrap::Mode::ReplyOnly);
        const bool ok = XShmGetImage(dpy, connection.root(), image, x, y, AllPlanes) == True;
        if (ok && !trap.failed()) {
            convert(image, target);
            return true;
        }
        // The server would not copy through the segment: stay with plain requests.
        connection.disableSharedMemory();
    }
    X11ErrorTrap trap(dpy, X11ErrorTrap::Mode::ReplyOnly);
    XImage* image = XGetImage(dpy, connection.root(), x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image || trap.failed()) {
        if (image) XDestroyImage(image);
        return false;
    }
    convert(image, target);
    XDestroyImage(image);
    return true;
}

} // namespace

X11Screen::X11Screen(std::shared_ptr<X11Connection> connection) : m_connection(std::move(connection)) {}

X11Screen::~X11Screen() = default;

ScreenSize X11Screen::screenSize() const {
    return {m_connection->screenWidth(), m_connection->screenHeight()};
}

bool X11Screen::usesSharedMemory() const {
    return m_connection->sharedMemory();
}

cv::Mat X11Screen::capture(int x, int y, int width, int height) {
    cv::Mat target;
    captureInto(target, x, y, width, height);
    return target;
}

void X11Screen::captureInto(cv::Mat& target, int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) {
        target = cv::Mat(0, 0, CV_8UC3);
        return;
    }
    target.create(height, width, CV_8UC3);
    const cv::Rect wanted(x, y, width, height);
    const cv::Rect visible = wanted & cv::Rect(0, 0, m_connection->screenWidth(), m_connection->screenHeight());
    if (visible != wanted) target.setTo(cv::Scalar(0, 0, 0));
    if (visible.area() <= 0) return;
    cv::Mat part = target(cv::Rect(visible.x - x, visible.y - y, visible.width, visible.height));
    if (!grab(*m_connection, visible.x, visible.y, part)) target.setTo(cv::Scalar(0, 0, 0));
}

Rgb X11Screen::pixel(int x, int y) {
    if (x < 0 || y < 0 || x >= m_connection->screenWidth() || y >= m_connection->screenHeight()) return {};
    std::uint8_t bytes[3] = {0, 0, 0};
    cv::Mat one(1, 1, CV_8UC3, bytes);
    if (!grab(*m_connection, x, y, one)) return {};
    const cv::Vec3b bgr = one.at<cv::Vec3b>(0, 0);
    return {bgr[2], bgr[1], bgr[0]};
}

} // namespace glx::capture
