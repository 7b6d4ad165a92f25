/*
 * Replaces a live desktop with stored images and a declared window list behind the ScreenSource
 * and WindowLister interfaces. The load functions read all images up front; size, captures and
 * pixels then come from the one frame that m_current selects, until setCurrentFrame or advance
 * moves it. The window lister is independent of the frames and builds its answers from the
 * declared windows at each call.
 */
#include "capture/still/still_backend.h"

#include <QDir>
#include <QFile>

#include <opencv2/imgcodecs.hpp>

#include <algorithm>

namespace glx::capture {

StillScreen::StillScreen(std::vector<cv::Mat> frames) : m_frames(std::move(frames)) {}

std::unique_ptr<StillScreen> StillScreen::load(const QStringList& files, QString* error) {
    std::vector<cv::Mat> frames;
    frames.reserve(static_cast<size_t>(files.size()));
    for (const QString& file : files) {
        // IMREAD_COLOR turns grey or transparent images into 8-bit BGR too, the layout that
        // capture and pixel rely on.
        cv::Mat image = cv::imread(QFile::encodeName(file).toStdString(), cv::IMREAD_COLOR);
        // One unreadable file fails the whole load, so frame numbers always match positions in the
        // file list.
        if (image.empty()) {
            if (error) *error = QStringLiteral("cannot read image %1").arg(file);
            return nullptr;
        }
        frames.push_back(std::move(image));
    }
    return std::make_unique<StillScreen>(std::move(frames));
}

std::unique_ptr<StillScreen> StillScreen::loadFolder(const QString& folder, QString* error) {
    const QDir dir(folder);
    if (!dir.exists()) {
        if (error) *error = QStringLiteral("no such folder %1").arg(folder);
        return nullptr;
    }
    // Names sort as text, so "10.png" comes before "2.png"; numbered frames need leading zeros to
    // play in order. A folder without images still loads, as a 0 x 0 screen.
    const QStringList names = dir.entryList({"*.png", "*.bmp", "*.jpg", "*.jpeg"}, QDir::Files, QDir::Name);
    QStringList files;
    for (const QString& name : names)
        files.append(dir.filePath(name));
    return load(files, error);
}

ScreenSize StillScreen::screenSize() const {
    if (m_frames.empty()) return {};
    const cv::Mat& frame = m_frames[static_cast<size_t>(m_current)];
    return {frame.cols, frame.rows};
}

cv::Mat StillScreen::capture(int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) return cv::Mat(0, 0, CV_8UC3);
    cv::Mat out(height, width, CV_8UC3, cv::Scalar(0, 0, 0));
    if (m_frames.empty()) return out;
    const cv::Mat& frame = m_frames[static_cast<size_t>(m_current)];
    const cv::Rect wanted(x, y, width, height);
    // Only the part inside the frame is copied, shifted to its place in the black output. With x =
    // -10 and width 100, the visible part starts at 0 and is 90 wide, so it lands at column 10.
    const cv::Rect visible = wanted & cv::Rect(0, 0, frame.cols, frame.rows);
    if (visible.area() > 0) {
        frame(visible).copyTo(out(cv::Rect(visible.x - x, visible.y - y, visible.width, visible.height)));
    }
    return out;
}

Rgb StillScreen::pixel(int x, int y) {
    if (m_frames.empty()) return {};
    const cv::Mat& frame = m_frames[static_cast<size_t>(m_current)];
    if (x < 0 || y < 0 || x >= frame.cols || y >= frame.rows) return {};
    const cv::Vec3b bgr = frame.at<cv::Vec3b>(y, x);
    // The frame stores blue first, so the channels are swapped into r, g, b order.
    return {bgr[2], bgr[1], bgr[0]};
}

void StillScreen::setCurrentFrame(int index) {
    if (m_frames.empty()) return;
    // Clamping keeps m_current a valid index, which the readers use unchecked once the list is not
    // empty.
    m_current = std::clamp(index, 0, frameCount() - 1);
}

bool StillScreen::advance(bool loop) {
    if (m_frames.empty()) return false;
    if (m_current + 1 < frameCount()) {
        ++m_current;
        return true;
    }
    if (!loop) return false;
    m_current = 0;
    return true;
}

StillWindowLister::StillWindowLister(std::vector<StillWindow> windows) : m_windows(std::move(windows)) {}

namespace {

WindowInfo describe(const StillWindow& window, size_t index) {
    WindowInfo info;
    // Ids start at 1 and follow the list position, so they hold only until the windows are
    // replaced.
    info.id = index + 1;
    info.caption = window.caption;
    info.hasOwner = window.hasOwner;
    // A minimised window counts as visible even when declared invisible, so the searches do not
    // skip it.
    info.visible = window.visible || window.minimised;
    info.minimised = window.minimised;
    info.clientX = window.x;
    info.clientY = window.y;
    info.clientWidth = window.minimised ? 0 : window.width;
    info.clientHeight = window.minimised ? 0 : window.height;
    info.fileName = window.fileName;
    return info;
}

} // namespace

std::vector<WindowInfo> StillWindowLister::topLevelWindows() {
    std::vector<WindowInfo> result;
    result.reserve(m_windows.size());
    for (size_t i = 0; i < m_windows.size(); ++i)
        result.push_back(describe(m_windows[i], i));
    return result;
}

std::optional<WindowInfo> StillWindowLister::findByCaption(const QString& caption) {
    for (size_t i = 0; i < m_windows.size(); ++i) {
        if (m_windows[i].caption == caption) return describe(m_windows[i], i);
    }
    return std::nullopt;
}

} // namespace glx::capture
