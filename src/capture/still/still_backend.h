#pragma once

#include "capture/screen_source.h"
#include "capture/window_lister.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace glx::capture {

// A screen that is an image, or a sequence of frames of which one is shown at
// a time: replays of recorded frames, the headless CLI and tests.
class StillScreen : public ScreenSource {
public:
    // Frames are CV_8UC3 BGR; an empty list is a 0 x 0 screen.
    explicit StillScreen(std::vector<cv::Mat> frames = {});

    // Reads image files (PNG, BMP, JPEG...) in the given order. Gives nothing
    // and sets `error` when a file cannot be read as an image.
    static std::unique_ptr<StillScreen> load(const QStringList& files, QString* error = nullptr);
    // Every image file of a folder, in file-name order.
    static std::unique_ptr<StillScreen> loadFolder(const QString& folder, QString* error = nullptr);

    ScreenSize screenSize() const override;
    cv::Mat capture(int x, int y, int width, int height) override;
    Rgb pixel(int x, int y) override;

    int frameCount() const { return static_cast<int>(m_frames.size()); }
    int currentFrame() const { return m_current; }
    void setCurrentFrame(int index);
    // Shows the next frame; at the end it starts over when `loop`, else it
    // stays on the last frame and returns false.
    bool advance(bool loop = false);

private:
    std::vector<cv::Mat> m_frames;
    int m_current = 0;
};

// A declared window of the still desktop.
struct StillWindow {
    QString caption;
    QString fileName; // executable file name, "RDR2.exe"
    int x = 0;        // client origin on the screen
    int y = 0;
    int width = 0; // client size
    int height = 0;
    bool visible = true;
    bool minimised = false; // reported with an empty client area
    bool hasOwner = false;
};

// Declared windows, topmost first.
class StillWindowLister : public WindowLister {
public:
    explicit StillWindowLister(std::vector<StillWindow> windows = {});

    void setWindows(std::vector<StillWindow> windows) { m_windows = std::move(windows); }
    const std::vector<StillWindow>& windows() const { return m_windows; }

    std::vector<WindowInfo> topLevelWindows() override;
    std::optional<WindowInfo> findByCaption(const QString& caption) override;

private:
    std::vector<StillWindow> m_windows;
};

} // namespace glx::capture
