/*
 * Paints small pictures from vector shapes and hands them out as pixmaps. A request first looks in
 * the application's pixmap cache; on a miss it scales a painter to the canvas, and the list and
 * index pick the shape helpers to run. The helpers share that one painter and leave its state
 * changed, so each sets its own pen and brush before drawing. Only a picture that was really drawn
 * enters the cache.
 */
#include "ui/image_lists.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QPolygonF>

#include <cmath>

namespace glx::ui {
namespace {

// All pictures are drawn on a 32-unit canvas and scaled by the painter.
constexpr double kCanvas = 32.0;

const QColor kInk(0x2d, 0x37, 0x40);
const QColor kGreen(0x2e, 0xa0, 0x43);
const QColor kRed(0xd2, 0x3c, 0x32);
const QColor kBlue(0x2f, 0x7d, 0xc8);
const QColor kGrey(0x9a, 0xa3, 0xab);
const QColor kPaper(0xfa, 0xf6, 0xe8);

// The outline has 16 points, 22.5 degrees apart, with radius 12 at even steps and 9 at odd ones:
// step 0 gives (26, 14), step 4 gives (14, 26).
void drawGear(QPainter& p, const QColor& fill) {
    QPainterPath gear;
    // Off the canvas centre: the gear spans 2 to 26, which leaves the lower right corner for the
    // badge.
    const QPointF c(14, 14);
    constexpr int kTeeth = 8;
    for (int i = 0; i < kTeeth * 2; ++i) {
        const double a = i * M_PI / kTeeth;
        const double r = (i % 2 == 0) ? 12.0 : 9.0;
        const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        if (i == 0)
            gear.moveTo(pt);
        else
            gear.lineTo(pt);
    }
    gear.closeSubpath();
    gear.addEllipse(c, 4, 4);
    // The inner circle lies within the outline, so odd-even filling leaves it as a hole.
    gear.setFillRule(Qt::OddEvenFill);
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(fill);
    p.drawPath(gear);
}

// Must come after the gear, which it partly covers; the white rim separates the two.
void drawBadgeCheck(QPainter& p) {
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(kGreen);
    p.drawEllipse(QPointF(24, 24), 7, 7);
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(20.5, 24), QPointF(23, 26.8), QPointF(27.5, 21)}));
}

void drawDocument(QPainter& p, const QColor& fill) {
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(6, 4, 20, 25), 2, 2);
    p.setPen(QPen(kGrey, 1.5));
    for (int y = 10; y <= 22; y += 4)
        p.drawLine(QPointF(10, y), QPointF(22, y));
}

void drawBook(QPainter& p) {
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(6, 4, 20, 24), 2, 2);
    p.setBrush(kPaper);
    p.drawRect(QRectF(9, 24, 17, 4));
    p.setPen(QPen(Qt::white, 2));
    // Uses the font set by imageListPicture(), and its rectangle ends at 23, just above the page
    // strip that starts at 24.
    p.drawText(QRectF(6, 4, 20, 19), Qt::AlignCenter, QStringLiteral("А"));
}

void drawSpeaker(QPainter& p) {
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(kInk);
    p.drawPolygon(QPolygonF(
        {QPointF(5, 12), QPointF(11, 12), QPointF(18, 6), QPointF(18, 26), QPointF(11, 20), QPointF(5, 20)}));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kBlue, 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree: both arcs run from -60 to +60 degrees, so
    // they bulge to the right.
    p.drawArc(QRectF(14, 10, 8, 12), -60 * 16, 120 * 16);
    p.drawArc(QRectF(14, 6, 14, 20), -60 * 16, 120 * 16);
}

void drawCircleSign(QPainter& p, const QColor& fill, bool plus) {
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(fill);
    p.drawEllipse(QPointF(16, 16), 12, 12);
    p.setPen(QPen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 16), QPointF(22, 16));
    if (plus) p.drawLine(QPointF(16, 10), QPointF(16, 22));
}

void drawPlay(QPainter& p) {
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(kGreen);
    p.drawEllipse(QPointF(16, 16), 13, 13);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The corners' x values average 16, which puts the triangle's centre of mass on the circle's
    // centre.
    p.drawPolygon(QPolygonF({QPointF(12.5, 9.5), QPointF(23, 16), QPointF(12.5, 22.5)}));
}

void drawStop(QPainter& p) {
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(kRed);
    p.drawEllipse(QPointF(16, 16), 13, 13);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(11, 11, 10, 10));
}

void drawFloppy(QPainter& p) {
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(kBlue);
    p.drawPolygon(
        QPolygonF({QPointF(5, 5), QPointF(23, 5), QPointF(27, 9), QPointF(27, 27), QPointF(5, 27)}));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9, 5, 12, 8));
    p.setBrush(kPaper);
    p.drawRect(QRectF(9, 17, 14, 10));
}

void drawTrash(QPainter& p) {
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(kGrey);
    p.drawRect(QRectF(9, 10, 14, 18));
    p.drawRect(QRectF(6, 7, 20, 3));
    p.drawRect(QRectF(13, 4, 6, 3));
    p.setPen(QPen(kRed, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12, 14), QPointF(20, 24));
    p.drawLine(QPointF(20, 14), QPointF(12, 24));
}

// False means the index has no picture and nothing was painted, as for 8.
bool drawCommon(QPainter& p, int index) {
    switch (index) {
    case 3:
        drawCircleSign(p, kRed, false);
        return true;
    case 4:
        drawStop(p);
        return true;
    case 5:
        drawPlay(p);
        return true;
    case 6:
        drawCircleSign(p, kGreen, true);
        return true;
    case 7:
        drawFloppy(p);
        return true;
    case 9:
        drawTrash(p);
        return true;
    case 10:
        drawSpeaker(p);
        return true;
    case 11:
        drawBook(p);
        return true;
    case 12:
        drawDocument(p, QColor(0xe4, 0xe7, 0xea));
        return true;
    default:
        return false;
    }
}

// An odd index is the gear of the even index before it plus the check badge.
bool drawGame(QPainter& p, int index) {
    switch (index) {
    case 2:
        drawGear(p, kGrey);
        return true;
    case 3:
        drawGear(p, kGrey);
        drawBadgeCheck(p);
        return true;
    case 4:
        drawGear(p, kBlue);
        return true;
    case 5:
        drawGear(p, kBlue);
        drawBadgeCheck(p);
        return true;
    default:
        return false;
    }
}

} // namespace

QPixmap imageListPicture(ImageList list, int index, int sizePx) {
    if (sizePx <= 0) return {};
    // List, index and size all take part, so each size is cached as its own picture; Common, 3 and
    // 32 give "glx-img-0-3-32".
    const QString key = QStringLiteral("glx-img-%1-%2-%3").arg(static_cast<int>(list)).arg(index).arg(sizePx);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) return cached;

    QPixmap pm(sizePx, sizePx);
    // A new pixmap's contents are undefined until filled.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // At 48 pixels the factor is 1.5, so a radius of 12 units becomes 18 pixels.
    p.scale(sizePx / kCanvas, sizePx / kCanvas);
    QFont f = p.font();
    // Measured in canvas units, since the painter is already scaled.
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    const bool drawn = list == ImageList::Common ? drawCommon(p, index) : drawGame(p, index);
    // Painting must end before the pixmap is shared with the cache and the caller.
    p.end();
    if (!drawn) return {};
    QPixmapCache::insert(key, pm);
    return pm;
}

} // namespace glx::ui
