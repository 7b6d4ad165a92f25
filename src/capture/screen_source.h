#pragma once

#include "capture/geometry.h"

#include <QString>

#include <opencv2/core.hpp>

#include <functional>

namespace glx::capture {

// The screen as displayed, in physical pixels: what a capture returns is what
// is visible at those coordinates, including any window that covers the game.
// Implementations are used from one thread (the scan loop's UI thread).
class ScreenSource {
public:
    virtual ~ScreenSource() = default;

    // Size and origin of the primary monitor. Follows changes of the screen
    // layout (resolution, monitors) while the program runs.
    virtual ScreenSize screenSize() const = 0;

    // Copies the screen area whose top-left corner is (x, y) into a CV_8UC3
    // BGR image of exactly width x height pixels. Parts of the area outside
    // the screen come back black. A zero or negative width or height gives an
    // empty image (no pixels).
    virtual cv::Mat capture(int x, int y, int width, int height) = 0;

    // One screen pixel; black outside the screen.
    virtual Rgb pixel(int x, int y) = 0;

    // Lines for the program's log: a capture that failed (its image is black
    // then), a capture path lost or regained, a picture that stays black over
    // a visible window. Each condition is reported once when it begins, not
    // every cycle. Called on the thread that captures.
    using LogSink = std::function<void(const QString& line)>;
    virtual void setLogSink(LogSink sink) { m_logSink = std::move(sink); }

    // Why the last capture() did not read the screen; empty when it did.
    virtual QString lastCaptureError() const { return {}; }

protected:
    void report(const QString& line) const {
        if (m_logSink) m_logSink(line);
    }

private:
    LogSink m_logSink;
};

} // namespace glx::capture
