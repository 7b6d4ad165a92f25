/*
 * Draws the subtitle images for the OCR tests with Qt and converts them to OpenCV matrices, and
 * supplies the strip's text and layout, fixture paths and the host's event pump.
 */
#include "ocr_test_images.h"

#include <QCoreApplication>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <opencv2/imgproc.hpp>

// Stands in the global namespace beside QString, because GoogleTest finds PrintTo() by
// argument-dependent lookup.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace glx::test {

cv::Mat renderSubtitle(const QStringList& lines, const SubtitleLayout& layout) {
    QImage canvas(layout.widthPx, layout.heightPx, QImage::Format_RGB888);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(layout.fontPixelSize);
        painter.setFont(font);
        painter.setPen(Qt::black);
        // drawText() takes the baseline, so the ascent is added to keep the first line's top at
        // the margin.
        const int ascent = painter.fontMetrics().ascent();
        for (int i = 0; i < lines.size(); ++i)
            painter.drawText(layout.marginPx, layout.marginPx + ascent + i * layout.lineSpacingPx, lines[i]);
    }
    // Only borrows the canvas pixels. Qt pads rows to four bytes, so the row length is passed
    // along; cvtColor() then writes into memory of its own, which may outlive the canvas.
    const cv::Mat rgb(canvas.height(), canvas.width(), CV_8UC3, canvas.bits(), size_t(canvas.bytesPerLine()));
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    // The filters leave only pure black and pure white.
    cv::threshold(bgr, bgr, 160, 255, cv::THRESH_BINARY);
    return bgr;
}

QStringList stripLines() {
    return {QStringLiteral("Артур: Не стой столбом, помоги мне с лошадьми."),
            QStringLiteral("Нам нужно уйти до рассвета, пока они не вернулись.")};
}

SubtitleLayout stripLayout() {
    return SubtitleLayout{860, 154, 27, 50, 30};
}

QString fixturePath(const QString& name) {
    return QStringLiteral(GLX_SOURCE_DIR "/tests/fixtures/ocr/") + name;
}

void RecordingHost::processEvents() {
    ++pumps;
    QCoreApplication::processEvents();
    if (onPump) onPump();
}

} // namespace glx::test
