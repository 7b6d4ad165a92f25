/*
 * Draws a screenshot shrunk to the widget and turns mouse gestures on it into a marked area or a
 * picked colour. A press stores its position, moves past a small threshold make it a drag that
 * updates the area live, and the release decides which of the two signals goes out. Positions are
 * kept in widget pixels during the gesture and pass through toImage before they are stored or
 * reported; toWidget goes the other way for painting, and both rest on the same scale.
 */
#include "ui/screenshot_picker.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace glx::ui {
namespace {

// Moves shorter than this are a click, not a drag.
constexpr int kDragThresholdPx = 4;

} // namespace

ScreenshotPicker::ScreenshotPicker(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::CrossCursor);
    setMouseTracking(false);
    // Tells Qt not to clear the background first, so paintEvent has to cover the whole widget
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The marked area is kept, so a new picture of the same window shows it at the same pixels.
void ScreenshotPicker::setScreenshot(const QImage& image) {
    m_image = image.convertToFormat(QImage::Format_RGB32);
    update();
}

void ScreenshotPicker::setArea(const QRect& area) {
    m_area = area;
    update();
}

// Capped at 1.0, so a small picture is not enlarged. A 1920 x 1080 picture in a 960 x 600 widget
// gives min(1, 0.5, 0.556) = 0.5.
double ScreenshotPicker::scale() const {
    if (m_image.isNull()) return 1.0;
    return std::min({1.0, width() / double(m_image.width()), height() / double(m_image.height())});
}

// Clamping lets a drag run past the picture's edge and still end on its last pixel. The inner max
// keeps the upper limit from falling below 0 when there is no picture, which std::clamp does not
// allow.
QPoint ScreenshotPicker::toImage(const QPoint& p) const {
    const double s = scale();
    const int x = std::clamp(static_cast<int>(std::floor(p.x() / s)), 0, std::max(0, m_image.width() - 1));
    const int y = std::clamp(static_cast<int>(std::floor(p.y() / s)), 0, std::max(0, m_image.height() - 1));
    return {x, y};
}

QRect ScreenshotPicker::toWidget(const QRect& r) const {
    const double s = scale();
    return QRect(QPoint(qRound(r.x() * s), qRound(r.y() * s)),
                 QSize(qRound(r.width() * s), qRound(r.height() * s)));
}

void ScreenshotPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    if (m_image.isNull()) {
        painter.setPen(palette().color(QPalette::BrightText));
        painter.drawText(
            rect(), Qt::AlignCenter | Qt::TextWordWrap,
            QStringLiteral("Выберите окно игры и нажмите «Снимок»,\nкогда в игре видны субтитры."));
        return;
    }
    const double s = scale();
    const QSize shown(qRound(m_image.width() * s), qRound(m_image.height() * s));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRect(QPoint(0, 0), shown), m_image);
    if (!m_area.isEmpty()) {
        const QRect r = toWidget(m_area);
        // A wide dark line under the thin yellow dashes keeps the frame visible on both light and
        // dark scenes.
        painter.setPen(QPen(Qt::black, 3));
        painter.drawRect(r);
        painter.setPen(QPen(Qt::yellow, 1, Qt::DashLine));
        painter.drawRect(r);
    }
}

void ScreenshotPicker::mousePressEvent(QMouseEvent* event) {
    // Without a picture m_pressAt stays empty, which makes the move and release handlers return
    // early too.
    if (event->button() != Qt::LeftButton || m_image.isNull()) return;
    m_pressAt = event->position().toPoint();
    m_dragging = false;
}

void ScreenshotPicker::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressAt || !(event->buttons() & Qt::LeftButton)) return;
    const QPoint at = event->position().toPoint();
    // Once a drag has begun, coming back near the press point does not turn it into a click again.
    if (!m_dragging && (at - *m_pressAt).manhattanLength() < kDragThresholdPx) return;
    m_dragging = true;
    // Both corners belong to the rectangle, and normalized() puts them in order when the drag runs
    // up or to the left.
    m_area = QRect(toImage(*m_pressAt), toImage(at)).normalized();
    update();
}

void ScreenshotPicker::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_pressAt) return;
    const QPoint at = event->position().toPoint();
    // The distance is tested again because the release can be the first event beyond the
    // threshold.
    if (m_dragging || (at - *m_pressAt).manhattanLength() >= kDragThresholdPx) {
        m_area = QRect(toImage(*m_pressAt), toImage(at)).normalized();
        update();
        // An area one pixel wide or high is not reported.
        if (m_area.width() > 1 && m_area.height() > 1) Q_EMIT areaDragged(m_area);
    } else {
        // The colour comes from the stored full-size picture, so the smoothing of the scaled
        // drawing does not affect it.
        const QPoint pixel = toImage(at);
        Q_EMIT colourPicked(m_image.pixelColor(pixel), pixel);
    }
    m_pressAt.reset();
    m_dragging = false;
}

} // namespace glx::ui
