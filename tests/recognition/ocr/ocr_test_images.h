#pragma once

#include "recognition/ocr.h"

#include <QString>
#include <QStringList>

#include <opencv2/core.hpp>

#include <functional>
#include <ostream>

// Readable QString values in test failure messages.
void PrintTo(const QString& text, std::ostream* out);

namespace glx::test {

// A prepared subtitle image as the filters leave it: black text on white,
// 24-bit BGR, pure black and white. Each entry of `lines` is one text line;
// an empty entry leaves one line of space (a paragraph break).
struct SubtitleLayout {
    int widthPx = 860;
    int heightPx = 154;
    int fontPixelSize = 34;
    int lineSpacingPx = 48;
    int marginPx = 16;
};
cv::Mat renderSubtitle(const QStringList& lines, const SubtitleLayout& layout = {});

// The two-line strip of a 1920x1080 window used by the benchmark fixture.
QStringList stripLines();
SubtitleLayout stripLayout();

// Path of a file below tests/fixtures/ocr/.
QString fixturePath(const QString& name);

// A host that records what the OCR call asked of it; processEvents() lets
// pending Qt events run and then calls onPump, when set.
class RecordingHost : public recognition::OcrHost {
public:
    void processEvents() override;
    void showMessage(const QString& text) override { messages << text; }
    void clickStartStop() override { ++startStopClicks; }

    QStringList messages;
    int startStopClicks = 0;
    int pumps = 0;
    std::function<void()> onPump;
};

} // namespace glx::test
