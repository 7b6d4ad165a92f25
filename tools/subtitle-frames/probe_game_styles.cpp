/*
 * Paints synthetic frames in the look of five named games, with the dialogue placed where the scan
 * layouts expect it. A request is first checked against the game's text rectangle, then a moving
 * scene is painted, and one drawing function per game lays its box, probe colours and text over
 * it. Those functions take their geometry from the same layout sources as the rectangle query, so
 * the two must change together. Each reports failure through a message and false, and the caller
 * then gets a null image. Nothing is kept between calls.
 */
#include "probe_game_styles.h"

#include "capture/window_search.h"
#include "scan/cycle_runner.h"
#include "scan/divinity_layout.h"
#include "scan/game_identity.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace glx::framegen {
namespace {

// These names select the drawing function, and the Elex and Pathfinder ones are also the keys for
// the profile lookup, so their spelling must match the profiles exactly.
const QString kElex = QStringLiteral("Elex");
const QString kDos1 = QStringLiteral("Divinity - Original Sin");
const QString kDos2 = QStringLiteral("Divinity - Original Sin 2");
const QString kPathfinder = QStringLiteral("Pathfinder - Kingmaker");
const QString kNeverwinter = QStringLiteral("Neverwinter Nights Enhanced Edition");

// Scene pixels stay out of the colours the probes and filters look for:
// never light grey (the Neverwinter scale pairs, the Divinity text boxes),
// never the Elex cyan.
void keepSceneClear(int& r, int& g, int& b) {
    if (std::min({r, g, b}) >= 140) {
        int* lowest = r <= g && r <= b ? &r : (g <= b ? &g : &b);
        *lowest = 60;
    }
    if (r < 110 && g > 150 && b > 150) r = 150;
}

// A busy scene that moves from frame to frame: a drifting hue gradient,
// sliding shapes and pixel noise.
QImage paintScene(QSize size, int frameIndex, unsigned seed, int shapeCount) {
    QImage scene(size, QImage::Format_RGB32);
    QPainter painter(&scene);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    for (int i = 0; i <= 6; ++i) {
        // The stops span one full turn of the hue circle, so the first and last share a hue. Each
        // frame turns the whole gradient by 0.07, and fmod brings the sum back into the 0 to 1
        // range that fromHsvF takes.
        const double hue = std::fmod(i / 6.0 + frameIndex * 0.07 + seed * 0.013, 1.0);
        gradient.setColorAt(i / 6.0, QColor::fromHsvF(static_cast<float>(hue), 0.9f, 0.85f));
    }
    painter.fillRect(scene.rect(), gradient);
    // Seeded without the frame index, so a shape keeps its size, start, speed and colour across
    // frames. Shapes are drawn in sequence: a larger count keeps the earlier ones and paints more
    // on top.
    QRandomGenerator shapes(seed);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < shapeCount; ++i) {
        const int w = 40 + shapes.bounded(size.width() / 4);
        const int h = 20 + shapes.bounded(size.height() / 4);
        // The remainder of a negative number is negative in C++, so eight widths are added first.
        // With a width of 1920 that covers a leftward drift of 25 per frame up to frame 614.
        const int x =
            (shapes.bounded(size.width()) + shapes.bounded(-25, 26) * frameIndex + size.width() * 8) %
            size.width();
        const int y =
            (shapes.bounded(size.height()) + shapes.bounded(-12, 13) * frameIndex + size.height() * 8) %
            size.height();
        painter.setBrush(
            QColor::fromHsv(shapes.bounded(360), 200 + shapes.bounded(56), 90 + shapes.bounded(166)));
        if (i % 2 == 0)
            painter.drawEllipse(x - w / 2, y - h / 2, w, h);
        else
            painter.drawRect(x - w / 2, y - h / 2, w, h);
    }
    painter.end();
    // Including the frame index gives each frame its own grain, still repeatable for the same
    // seed.
    QRandomGenerator noise(seed * 7919u + static_cast<unsigned>(frameIndex));
    for (int y = 0; y < scene.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(scene.scanLine(y));
        for (int x = 0; x < scene.width(); ++x) {
            const int jitter = static_cast<int>(noise.bounded(41)) - 20;
            int r = std::clamp(qRed(row[x]) + jitter, 0, 255);
            int g = std::clamp(qGreen(row[x]) - jitter, 0, 255);
            int b = std::clamp(qBlue(row[x]) + jitter / 2, 0, 255);
            // Runs after the jitter, because the jittered value is what ends up in the frame.
            keepSceneClear(r, g, b);
            row[x] = qRgb(r, g, b);
        }
    }
    return scene;
}

// The style's font under the request's variation. `boldAllowed` is false
// where the game's letters must stay thin (the Elex outlines).
QFont styleFont(int pixelSize, bool bold, const StyleVariation* v, bool boldAllowed = true) {
    // Without a variation the caller's size and weight apply; with one, its weight replaces the
    // caller's and its scale multiplies the size. For example, 22 at scale 0.9 is 19.8 and rounds
    // to 20. The floor of 6 keeps the size positive, as setPixelSize requires.
    QFont font(v && !v->fontFamily.isEmpty() ? v->fontFamily : QStringLiteral("DejaVu Sans"));
    font.setPixelSize(std::max(6, static_cast<int>(std::lround(pixelSize * (v ? v->sizeScale : 1.0)))));
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setBold(boldAllowed && (v ? v->bold : bold));
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// Upper-casing changes widths and can even change the length of the text, so callers style the
// text before they measure or wrap it.
QString styled(const QString& text, const StyleVariation* v) {
    return v && v->upperCase ? text.toUpper() : text;
}

// Returns false so that a drawing function can report and leave in one statement; a null `error`
// just drops the text.
bool fail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

QRect toQRect(const scan::SubtitleRect& r) {
    return QRect(r.x, r.y, r.w, r.h);
}

// Empty both when the game has no profile and when its profile has no layout for this size;
// callers report the two cases alike.
std::optional<QRect> profileRect(const QString& game, QSize size) {
    const scan::Profile* profile = scan::findProfile(game);
    if (!profile) return std::nullopt;
    const auto layout =
        scan::chooseLayout(*profile, size.width(), size.height(), size.width(), size.height());
    if (!layout) return std::nullopt;
    return toQRect(layout->rect);
}

// Covers a square around the probe, 7 by 7 pixels at the default radius, so a probe that lands a
// pixel or two off still reads the colour.
void paintPatch(QPainter& painter, scan::ProbePoint p, const QColor& colour, int radius = 3) {
    painter.fillRect(QRect(p.x - radius, p.y - radius, 2 * radius + 1, 2 * radius + 1), colour);
}

// Empty rectangles are skipped so that they cannot stretch the box, but each probe point is
// included. With the margin added, a box filled to these bounds also lies under the probes.
QRect boundsOf(std::initializer_list<QRect> rects, const std::array<scan::ProbePoint, 3>& probes,
               int margin) {
    QRect box;
    for (const QRect& r : rects)
        if (!r.isEmpty()) box = box.isNull() ? r : box.united(r);
    for (const scan::ProbePoint& p : probes)
        box = box.united(QRect(p.x, p.y, 1, 1));
    return box.adjusted(-margin, -margin, margin, margin);
}

// Left-aligned rows from a first baseline.
void drawRows(QPainter& painter, const QFont& font, const QStringList& rows, int x, int baseline, int pitch,
              const QColor& colour) {
    painter.setFont(font);
    painter.setPen(colour);
    for (const QString& row : rows) {
        painter.drawText(x, baseline, row);
        baseline += pitch;
    }
}

// --- Elex: the name in cyan on its strip, the line in light letters with
// a black outline over the game's dark subtitle backdrop.
bool drawElex(QImage& frame, const FrameRequest& request, const QString&, const Dialogue& d, QString* error) {
    const auto area = profileRect(kElex, request.windowSize);
    if (!area) return fail(error, QStringLiteral("no layout of Elex for this size"));
    const StyleVariation* v = request.variation ? &*request.variation : nullptr;
    // The game scales its interface with the window height; the numbers
    // below are those of the 500-wide area of a 1920x1080 window.
    const double ui = area->width() / 500.0;
    // Turns a length measured on the 500-wide area into frame pixels. An area 750 wide has a
    // factor of 1.5, so 20 becomes 30.
    const auto px = [ui](double value) { return static_cast<int>(std::lround(value * ui)); };
    // The backdrop under the line part.
    for (int y = area->y() + px(37); y < area->bottom() + 1; ++y) {
        auto* row = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = area->x() - px(20); x < area->right() + px(21); ++x)
            row[x] = qRgb(qRed(row[x]) * 3 / 10, qGreen(row[x]) * 3 / 10, qBlue(row[x]) * 3 / 10);
    }
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int centre = area->x() + area->width() / 2;
    if (!d.speaker.isEmpty()) {
        const QFont nameFont = styleFont(px(20), true, v);
        const QFontMetrics nm(nameFont);
        const QString name = styled(d.speaker, v);
        // Measured on the styled text, as the name is centred on a single row and is not wrapped.
        if (nm.horizontalAdvance(name) > area->width() - px(20))
            return fail(error, QStringLiteral("the name is too long"));
        painter.setFont(nameFont);
        painter.setPen(QColor(40, 215, 215));
        painter.drawText(centre - nm.horizontalAdvance(name) / 2, area->y() + px(25), name);
    }
    // The line part is 147 rows at 1080 and taller (squeezed back) at 1200,
    // where the lines are further apart in the same font: wider strokes
    // would read as background to the outline fill.
    const double rowsScale = (area->height() - px(37)) / (147.0 * ui);
    // The last argument keeps the letters thin even when the variation asks for bold.
    const QFont font = styleFont(px(22), false, v, false);
    const QFontMetrics metrics(font);
    const auto rows = wrapText(styled(d.line, v), metrics, area->width() - px(40), 0, 4);
    if (!rows) return fail(error, QStringLiteral("the line does not fit in four lines: %1").arg(d.line));
    int baseline = area->y() + px(37) + px(26 * rowsScale);
    const int pitch = px(28 * rowsScale);
    // The game smooths its letters: the outline fades into the fill.
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const QString& row : *rows) {
        QPainterPath path;
        path.addText(centre - metrics.horizontalAdvance(row) / 2, baseline, font, row);
        // The stroke is centred on the letter's contour, so half of it falls inside. Filling
        // afterwards covers that half and leaves about 1.5 units of black outside; the reverse
        // order would thin the letters.
        painter.strokePath(path, QPen(QColor(0, 0, 0), 3 * ui));
        painter.fillPath(path, QColor(225, 225, 225));
        baseline += pitch;
    }
    return true;
}

// --- Divinity - Original Sin: a dark dialogue box holding the name strip
// and the line strip; the keyboard box has a golden frame on its left.
bool drawOriginalSin(QImage& frame, const FrameRequest& request, const QString& mode, const Dialogue& d,
                     QString* error) {
    const QSize size = request.windowSize;
    // The prefix test also accepts the two shared-screen modes, which use the gamepad layout and
    // differ only in their horizontal position.
    const bool gamepad = mode.startsWith(QStringLiteral("gamepad"));
    auto layout = scan::divinity::originalSinLayout(size.width(), size.height(), gamepad);
    if (!layout) return fail(error, QStringLiteral("no layout of %1 for this size").arg(kDos1));
    if (mode == QStringLiteral("gamepad-left") || mode == QStringLiteral("gamepad-right")) {
        if (capture::aspectClass(size.width(), size.height()) != QLatin1String("16:9"))
            return fail(error, QStringLiteral("two players share a 16:9 screen only"));
        // The layout is a local copy, so it can be moved to one player's half. The line, the name
        // and all three probes take the same x, and their rows stay as they were.
        const int x =
            scan::divinity::originalSinPlayerX(mode.endsWith(QStringLiteral("right")) ? 1 : 0, size.width());
        layout->line.x = x;
        layout->name.x = x;
        for (auto& p : layout->probes)
            p.x = x;
    }
    const StyleVariation* v = request.variation ? &*request.variation : nullptr;
    // Font sizes and pitches below are given for a line strip 654 wide on gamepad and 790 on
    // keyboard, where this factor is 1.
    const double scale = layout->line.w / (gamepad ? 654.0 : 790.0);
    const QRect line = toQRect(layout->line);
    const QRect name = toQRect(layout->name);
    QPainter painter(&frame);
    // The box goes down first because it also covers the probe points; the golden bar and the text
    // must be painted over it.
    painter.fillRect(boundsOf({line, name}, layout->probes, 8), QColor(16, 14, 12));
    if (!gamepad) {
        const scan::ProbePoint f = layout->probes[2];
        // The bar is 7 pixels wide, centred on the third probe. It starts 10 above whichever is
        // higher, the probe or the line strip, so the probe falls on gold in either case.
        const int top = std::min(f.y, line.y()) - 10;
        painter.fillRect(QRect(f.x - 3, top, 7, line.bottom() + 10 - top), QColor(204, 170, 98));
    }

    // The name: gold, left-aligned; the keyboard box wraps it into lines of
    // the filter's line height in the narrow strip left of the line.
    if (!d.speaker.isEmpty()) {
        const QFont nameFont = styleFont(static_cast<int>(std::lround((gamepad ? 26 : 20) * scale)), true, v);
        const QFontMetrics nm(nameFont);
        const int pitch = gamepad ? name.height() : layout->lineHeight;
        const auto rows =
            wrapText(styled(d.speaker, v), nm, name.width() - 14, 0, gamepad ? 1 : layout->lineCount);
        if (!rows) return fail(error, QStringLiteral("the name does not fit its strip: %1").arg(d.speaker));
        // The baseline is set from the bottom of the row's slot, leaving the descent and 4 pixels
        // below it. On gamepad the slot is the whole name strip, on keyboard it is the first of
        // the wrapped rows.
        const int baseline =
            name.y() + (gamepad ? name.height() - nm.descent() - 4 : pitch - nm.descent() - 4);
        drawRows(painter, nameFont, *rows, name.x() + 3, baseline, pitch, QColor(215, 175, 10));
    }
    const QFont font = styleFont(static_cast<int>(std::lround(22 * scale)), true, v);
    const QFontMetrics metrics(font);
    const int pitch = static_cast<int>(std::lround(32 * scale));
    // The width leaves 8 pixels on each side. The first baseline is a full pitch down, so one row
    // is given up to keep the last one off the bottom: a strip of 200 with a pitch of 32 takes 5
    // rows, the last at 160.
    const auto rows = wrapText(styled(d.line, v), metrics, line.width() - 16, 0, line.height() / pitch - 1);
    if (!rows) return fail(error, QStringLiteral("the line does not fit the box: %1").arg(d.line));
    drawRows(painter, font, *rows, line.x() + 8, line.y() + pitch, pitch, QColor(235, 225, 205));
    return true;
}

// --- Divinity - Original Sin 2: keyboard "Speaker - line" in a dark box;
// gamepad: the name above the line in a larger box with a reddish frame.
bool drawOriginalSin2(QImage& frame, const FrameRequest& request, const QString& mode, const Dialogue& d,
                      QString* error) {
    const QSize size = request.windowSize;
    const bool gamepad = mode.startsWith(QStringLiteral("gamepad"));
    const auto layout = scan::divinity::originalSin2Layout(size.width(), size.height(), gamepad);
    if (!layout) return fail(error, QStringLiteral("no layout of %1 for this size").arg(kDos2));
    const StyleVariation* v = request.variation ? &*request.variation : nullptr;
    const QRect area = toQRect(layout->capture);
    const double scale = area.width() / (gamepad ? 1123.0 : 1041.0);
    QPainter painter(&frame);
    // The patches must follow the box fill, which covers all three probe points. On gamepad each
    // probe gets its own colour; on keyboard the first keeps the colour of the box.
    if (gamepad) {
        painter.fillRect(boundsOf({area, toQRect(layout->name)}, layout->probes, 10), QColor(25, 22, 20));
        paintPatch(painter, layout->probes[0], QColor(145, 110, 100));
        paintPatch(painter, layout->probes[1], QColor(119, 91, 78));
        paintPatch(painter, layout->probes[2], QColor(120, 90, 80));
    } else {
        painter.fillRect(boundsOf({area}, layout->probes, 10), QColor(19, 15, 14));
        paintPatch(painter, layout->probes[1], QColor(30, 25, 23));
        paintPatch(painter, layout->probes[2], QColor(23, 18, 17));
    }
    const QFont font = styleFont(static_cast<int>(std::lround((gamepad ? 26 : 24) * scale)), true, v);
    const QFontMetrics metrics(font);
    const int pitch = static_cast<int>(std::lround((gamepad ? 36 : 33) * scale));
    const QColor lineColour(230, 220, 200);
    const QColor nameColour(215, 180, 110);
    if (gamepad) {
        if (!d.speaker.isEmpty()) {
            const QRect name = toQRect(layout->name);
            const QFont nameFont = styleFont(static_cast<int>(std::lround(24 * scale)), true, v);
            const auto rows = wrapText(styled(d.speaker, v), QFontMetrics(nameFont), name.width() - 10, 0, 1);
            if (!rows)
                return fail(error, QStringLiteral("the name does not fit its strip: %1").arg(d.speaker));
            drawRows(painter, nameFont, *rows, name.x() + 4,
                     name.bottom() - QFontMetrics(nameFont).descent() - 3, pitch, nameColour);
        }
        // Baselines sit 4 pixels above the end of each pitch, so no row has to be given up here: a
        // height of 144 with a pitch of 36 takes 4 rows, the last at 140.
        const auto rows = wrapText(styled(d.line, v), metrics, area.width() - 16, 0, area.height() / pitch);
        if (!rows) return fail(error, QStringLiteral("the line does not fit the box: %1").arg(d.line));
        drawRows(painter, font, *rows, area.x() + 8, area.y() + pitch - 4, pitch, lineColour);
        return true;
    }
    // The speaker and separator form one prefix, drawn in the name colour. Without a speaker it is
    // empty, and the line starts at the left edge.
    const QString head = d.speaker.isEmpty() ? QString() : styled(d.speaker, v) + QStringLiteral(" - ");
    // The prefix's width is passed as the space already used on the first row. It must be measured
    // in the font that draws it, or the words would overlap the name or leave a gap.
    const auto rows = wrapText(styled(d.line, v), metrics, area.width() - 16, metrics.horizontalAdvance(head),
                               area.height() / pitch);
    if (!rows) return fail(error, QStringLiteral("the line does not fit the box: %1").arg(d.line));
    painter.setFont(font);
    painter.setPen(nameColour);
    painter.drawText(area.x() + 8, area.y() + pitch - 4, head);
    // The first row starts after the prefix and is drawn apart; takeFirst removes it so that
    // drawRows puts the others at the left edge, one pitch lower. takeFirst needs a list that is
    // not empty.
    QStringList shown = *rows;
    painter.setPen(lineColour);
    painter.drawText(area.x() + 8 + metrics.horizontalAdvance(head), area.y() + pitch - 4, shown.takeFirst());
    drawRows(painter, font, shown, area.x() + 8, area.y() + 2 * pitch - 4, pitch, lineColour);
    return true;
}

// --- Pathfinder - Kingmaker: dark text on a parchment panel whose top edge
// is a bronze frame; "Name: line".
bool drawPathfinder(QImage& frame, const FrameRequest& request, const QString&, const Dialogue& d,
                    QString* error) {
    const auto area = profileRect(kPathfinder, request.windowSize);
    if (!area) return fail(error, QStringLiteral("no layout of %1 for this size").arg(kPathfinder));
    const StyleVariation* v = request.variation ? &*request.variation : nullptr;
    QPainter painter(&frame);
    painter.fillRect(area->adjusted(-12, 0, 12, 12), QColor(222, 206, 172));
    // Painted after the parchment, since the frame lies on the panel's top three rows and the fill
    // would hide it.
    painter.fillRect(QRect(area->x() - 12, area->y(), area->width() + 25, 3), QColor(174, 155, 120));
    // An area 168 high has factor 1: the font is 23, the pitch 30 and the limit 168 / 30 - 1 = 4
    // rows, with baselines at 34, 64, 94 and 124 below the top.
    const double scale = area->height() / 168.0;
    const QFont font = styleFont(static_cast<int>(std::lround(23 * scale)), false, v);
    const QFontMetrics metrics(font);
    const int pitch = static_cast<int>(std::lround(30 * scale));
    const QString head = d.speaker.isEmpty() ? QString() : styled(d.speaker, v) + QStringLiteral(": ");
    const auto rows = wrapText(styled(d.line, v), metrics, area->width() - 24,
                               metrics.horizontalAdvance(head), area->height() / pitch - 1);
    if (!rows) return fail(error, QStringLiteral("the line does not fit the panel: %1").arg(d.line));
    const int x = area->x() + 12;
    const int baseline = area->y() + pitch + 4;
    painter.setFont(font);
    painter.setPen(QColor(120, 30, 20));
    painter.drawText(x, baseline, head);
    QStringList shown = *rows;
    painter.setPen(QColor(60, 40, 20));
    painter.drawText(x + metrics.horizontalAdvance(head), baseline, shown.takeFirst());
    drawRows(painter, font, shown, x, baseline + pitch, pitch, QColor(60, 40, 20));
    return true;
}

// --- Neverwinter Nights: the dialogue area of interface scale c at the top
// left of a full-screen client: a light frame line whose ends the profile
// probes, the portrait, the name in blue-grey beside it and the line in white.
int neverwinterScale(const QString& mode) {
    if (mode.size() == 2 && mode[0] == u'x' && mode[1] >= u'1' && mode[1] <= u'4')
        return mode[1].digitValue();
    return 2;
}

// A full-screen game: the profile's second pass moves the origin 34 rows
// down. On a 1280x720 screen the game draws its interface 34 rows higher,
// on 1280x800 11 rows higher, as the profile expects.
int neverwinterTop(QSize screen) {
    constexpr int kFullScreenShift = 34;
    if (screen == QSize(1280, 720)) return kFullScreenShift - 34;
    if (screen == QSize(1280, 800)) return kFullScreenShift - 11;
    return kFullScreenShift;
}

// Positions grow with the scale but the full-screen shift does not. At scale 2 on 1920x1080 the
// area starts at (22, 62) and is 676 by 476.
QRect neverwinterArea(int c, QSize screen) {
    return QRect(11 * c, neverwinterTop(screen) + 14 * c, 338 * c, 238 * c);
}

bool drawNeverwinter(QImage& frame, const FrameRequest& request, const QString& mode, const Dialogue& d,
                     QString* error) {
    const int c = neverwinterScale(mode);
    const QRect area = neverwinterArea(c, request.windowSize);
    // The first test keeps the right end of the frame line, at x = 354 * c, inside the window. The
    // second does the same for the area's last row: scale 3 on 1280x720 would end at row 755 and
    // is refused.
    if (354 * c >= request.windowSize.width() || area.bottom() >= request.windowSize.height())
        return fail(error, QStringLiteral("scale %1 does not fit the window").arg(c));
    const StyleVariation* v = request.variation ? &*request.variation : nullptr;
    QPainter painter(&frame);
    painter.fillRect(area.adjusted(-4 * c, -4 * c, 4 * c, 4 * c), QColor(38, 32, 26));
    painter.fillRect(QRect(area.x() + 4 * c, area.y() + 4 * c, 88 * c, 55 * c), QColor(120, 80, 60));
    painter.fillRect(QRect(area.x() + 24 * c, area.y() + 12 * c, 40 * c, 40 * c), QColor(200, 160, 120));
    // The line runs from 5 * c to 354 * c, past the panel on both sides, and sits 50 rows below
    // the origin at any scale. It is painted after the fills, which would otherwise cover all but
    // its ends.
    painter.fillRect(QRect(5 * c, neverwinterTop(request.windowSize) + 50, 349 * c + 1, 1),
                     QColor(210, 205, 190));

    const QFont nameFont = styleFont(14 * c, true, v);
    const QFont font = styleFont(12 * c, false, v);
    const QFontMetrics metrics(font);
    if (!d.speaker.isEmpty()) {
        painter.setFont(nameFont);
        painter.setPen(QColor(80, 140, 170));
        painter.drawText(area.x() + 104 * c, area.y() + 24 * c, styled(d.speaker, v));
    }
    const int pitch = 16 * c;
    // Nine rows at a pitch of 16 units put the last baseline at 80 + 8 * 16 = 208 units, inside
    // the area's 238.
    const auto rows = wrapText(styled(d.line, v), metrics, 320 * c, 0, 9);
    if (!rows) return fail(error, QStringLiteral("the line does not fit the area: %1").arg(d.line));
    drawRows(painter, font, *rows, area.x() + 8 * c, area.y() + 80 * c, pitch, QColor(255, 255, 255));
    return true;
}

} // namespace

bool isProbeGame(const QString& game) {
    return game == kElex || game == kDos1 || game == kDos2 || game == kPathfinder || game == kNeverwinter;
}

QStringList probeGames() {
    return {kElex, kDos1, kDos2, kPathfinder, kNeverwinter};
}

// Games without modes return one empty string, not an empty list, so a loop over the modes still
// runs once. The shared-screen gamepad modes are not listed, though the drawing code accepts them.
QStringList probeGameModes(const QString& game) {
    if (game == kDos1 || game == kDos2) return {QStringLiteral("keyboard"), QStringLiteral("gamepad")};
    if (game == kNeverwinter)
        return {QStringLiteral("x1"), QStringLiteral("x2"), QStringLiteral("x3"), QStringLiteral("x4")};
    return {QString()};
}

std::vector<QSize> probeGameSizes(const QString& game) {
    if (game == kElex) return {{1920, 1080}, {1920, 1200}, {2560, 1080}};
    if (game == kDos1 || game == kDos2)
        return {{1920, 1080}, {1280, 720},  {2560, 1440}, {1920, 1200},
                {2560, 1600}, {2560, 1080}, {3440, 1440}};
    if (game == kPathfinder) return {{1920, 1080}, {2560, 1440}, {1920, 1200}, {3440, 1440}, {1942, 1136}};
    if (game == kNeverwinter) return {{1920, 1080}, {2560, 1440}};
    return {};
}

// Where the text is expected, without checking that it can be drawn: the scale limit and the 16:9
// rule for two players are tested only when dialogue is drawn. A rectangle here therefore does not
// promise a frame with text.
std::optional<QRect> probeGameRect(const QString& game, QSize size, const QString& mode) {
    const bool gamepad = mode.startsWith(QStringLiteral("gamepad"));
    if (game == kDos1) {
        const auto l = scan::divinity::originalSinLayout(size.width(), size.height(), gamepad);
        if (!l) return std::nullopt;
        QRect r = toQRect(l->line);
        // moveLeft shifts the whole rectangle and keeps its width, matching the move
        // drawOriginalSin makes.
        if (mode == QStringLiteral("gamepad-left") || mode == QStringLiteral("gamepad-right"))
            r.moveLeft(scan::divinity::originalSinPlayerX(mode.endsWith(QStringLiteral("right")) ? 1 : 0,
                                                          size.width()));
        return r;
    }
    if (game == kDos2) {
        const auto l = scan::divinity::originalSin2Layout(size.width(), size.height(), gamepad);
        return l ? std::optional<QRect>(toQRect(l->capture)) : std::nullopt;
    }
    if (game == kNeverwinter) return neverwinterArea(neverwinterScale(mode), size);
    if (game == kElex || game == kPathfinder) return profileRect(game, size);
    return std::nullopt;
}

QImage renderProbeGameFrame(const FrameRequest& request, const QString& mode, QString* error) {
    // Checked before the costly scene painting. It also turns away unknown games, so the last
    // branch of the dispatch below can only be Neverwinter.
    if (!probeGameRect(request.game, request.windowSize, mode)) {
        if (error) {
            *error = QStringLiteral("no layout of %1 for %2x%3")
                         .arg(request.game)
                         .arg(request.windowSize.width())
                         .arg(request.windowSize.height());
        }
        return {};
    }
    if (request.second) {
        if (error) *error = QStringLiteral("%1 shows one speaker at a time").arg(request.game);
        return {};
    }
    const int shapes = request.variation ? request.variation->sceneShapes : 40;
    QImage frame = paintScene(request.windowSize, request.frameIndex, request.seed, shapes);
    // Without dialogue the bare scene is returned, with no box or probe colours on it.
    if (!request.dialogue) return frame;
    bool drawn = false;
    const Dialogue& d = *request.dialogue;
    if (request.game == kElex)
        drawn = drawElex(frame, request, mode, d, error);
    else if (request.game == kDos1)
        drawn = drawOriginalSin(frame, request, mode, d, error);
    else if (request.game == kDos2)
        drawn = drawOriginalSin2(frame, request, mode, d, error);
    else if (request.game == kPathfinder)
        drawn = drawPathfinder(frame, request, mode, d, error);
    else
        drawn = drawNeverwinter(frame, request, mode, d, error);
    // A drawing function may fail after it has already painted its box, so the partly drawn frame
    // is dropped for a null image.
    return drawn ? frame : QImage();
}

} // namespace glx::framegen
