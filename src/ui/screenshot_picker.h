#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

#include <optional>

namespace glx::ui {

// Shows a screenshot of the game window scaled to fit, drawn from the
// widget's top-left corner. Dragging marks the subtitle area; a click
// without dragging picks the colour of the pixel under the mouse. Both are
// reported in the screenshot's own pixels.
class ScreenshotPicker : public QWidget {
    Q_OBJECT
public:
    explicit ScreenshotPicker(QWidget* parent = nullptr);

    void setScreenshot(const QImage& image);
    const QImage& screenshot() const { return m_image; }
    // The marked area in screenshot pixels (empty: none).
    void setArea(const QRect& area);
    QRect area() const { return m_area; }
    // Screenshot pixels per widget pixel is 1 / scale().
    double scale() const;

Q_SIGNALS:
    void areaDragged(const QRect& area);
    void colourPicked(const QColor& colour, const QPoint& pixel);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPoint toImage(const QPoint& widgetPoint) const;
    QRect toWidget(const QRect& imageRect) const;

    QImage m_image;
    QRect m_area;
    std::optional<QPoint> m_pressAt; // widget pixels, while the left button is down
    bool m_dragging = false;
};

} // namespace glx::ui
