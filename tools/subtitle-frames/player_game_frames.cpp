/*
 * Draws subtitle frames for an invented game whose whole look comes from a seed. One function
 * fixes the window, colours, font and subtitle area; the other takes such a style, paints a
 * drifting, noisy scene that steers away from the two text colours, wraps the dialogue and draws
 * it unsmoothed in the area. The random generators are local and seeded from the arguments, so
 * nothing carries over between calls. A line that does not fit gives a null image, not a clipped
 * one.
 */
#include "player_game_frames.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace glx::framegen {
namespace {

// Each channel is compared on its own, bounds included: at tolerance 40 a pixel off by 40 in all
// three channels still matches, while one off by 41 in a single channel does not.
bool near(int r, int g, int b, const QColor& c, int tolerance) {
    return std::abs(r - c.red()) <= tolerance && std::abs(g - c.green()) <= tolerance &&
           std::abs(b - c.blue()) <= tolerance;
}

// Scene pixels near a subtitle colour would be read as text: they are moved
// half the channel range away.
QImage playerScene(const PlayerGameStyle& style, int frameIndex, unsigned seed) {
    const QSize size = style.window;
    QImage scene(size, QImage::Format_RGB32);
    QPainter painter(&scene);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    for (int i = 0; i <= 4; ++i) {
        const double hue = std::fmod(i / 4.0 + frameIndex * 0.05 + seed * 0.017, 1.0);
        gradient.setColorAt(i / 4.0, QColor::fromHsvF(static_cast<float>(hue), 0.7f, 0.8f));
    }
    painter.fillRect(scene.rect(), gradient);
    // The seed leaves out the frame index, so each frame repeats the same sizes, starts, speeds
    // and colours, and the shapes slide instead of jumping. A draw that depended on the frame
    // would shift the values of the shapes after it.
    QRandomGenerator shapes(seed * 31u + 5u);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 50; ++i) {
        const int w = 30 + shapes.bounded(size.width() / 5);
        const int h = 20 + shapes.bounded(size.height() / 5);
        const int x = (shapes.bounded(size.width()) + shapes.bounded(-20, 21) * frameIndex) % size.width();
        const int y = (shapes.bounded(size.height()) + shapes.bounded(-10, 11) * frameIndex) % size.height();
        painter.setBrush(
            QColor::fromHsv(shapes.bounded(360), 60 + shapes.bounded(196), 40 + shapes.bounded(216)));
        if (i % 2 == 0)
            painter.drawEllipse(x - w / 2, y - h / 2, w, h);
        else
            painter.drawRect(x - w / 2, y - h / 2, w, h);
    }
    painter.end();
    // The test reaches 24 levels beyond the style's tolerance: 64 per channel at the default of
    // 40.
    const int keepOut = style.tolerance + 24;
    // The frame index is part of this seed, so the grain differs between frames while the shapes
    // persist.
    QRandomGenerator noise(seed * 7919u + static_cast<unsigned>(frameIndex));
    for (int y = 0; y < scene.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(scene.scanLine(y));
        for (int x = 0; x < scene.width(); ++x) {
            const int jitter = static_cast<int>(noise.bounded(31)) - 15;
            int c[3] = {std::clamp(qRed(row[x]) + jitter, 0, 255),
                        std::clamp(qGreen(row[x]) - jitter, 0, 255),
                        std::clamp(qBlue(row[x]) + jitter, 0, 255)};
            // A shift can land near the other colour: one channel after another until clear of both.
            for (int channel = 0; channel < 3 && (near(c[0], c[1], c[2], style.textColour, keepOut) ||
                                                  near(c[0], c[1], c[2], style.speakerColour, keepOut));
                 ++channel)
                c[channel] = (c[channel] + 128) % 256;
            row[x] = qRgb(c[0], c[1], c[2]);
        }
    }
    return scene;
}

QFont playerFont(const PlayerGameStyle& style) {
    QFont font(style.fontFamily);
    font.setPixelSize(style.fontPx);
    font.setBold(style.bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    // Games draw their subtitles in flat colours; the player picks one of them.
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

} // namespace

PlayerGameStyle randomPlayerGameStyle(unsigned seed, QSize window) {
    static const char* const kFamilies[] = {"DejaVu Sans", "Liberation Sans", "DejaVu Serif",
                                            "Liberation Serif", "Nimbus Sans"};
    // The draws below share one sequence, so adding, removing or reordering one changes the styles
    // that existing seeds give.
    QRandomGenerator random(seed * 2246822519u + 3u);
    PlayerGameStyle s;
    s.window = window;
    // Hues from orange through yellow are the built-in games' name colours;
    // magenta, violet, blue and red are nobody's.
    static const int kHues[] = {0, 280, 300, 320, 340, 240};
    // The shift of up to 8 degrees can take hue 0 below zero; adding 360 before the remainder
    // turns -8 into 352.
    const int hue = kHues[random.bounded(static_cast<int>(std::size(kHues)))] + random.bounded(-8, 9);
    s.textColour = QColor::fromHsv((hue + 360) % 360, 150 + random.bounded(106), 200 + random.bounded(56));
    s.speakerColour =
        random.bounded(2) ? s.textColour : QColor::fromHsv((hue + 180) % 360, 200, 230 + random.bounded(26));
    s.fontFamily = QString::fromLatin1(kFamilies[random.bounded(static_cast<int>(std::size(kFamilies)))]);
    s.bold = random.bounded(3) != 0;
    const int H = window.height();
    const int W = window.width();
    // At a height of 1080 the factor 0.026 to 0.035 gives 28 to 38 pixels; the floor of 16 takes
    // over in small windows.
    s.fontPx = std::max(16, static_cast<int>(std::lround(H * (0.026 + random.bounded(10) / 1000.0))));
    const int areaH = s.fontPx * 4;
    const int areaW = static_cast<int>(W * (0.55 + random.bounded(30) / 100.0));
    const int x = (W - areaW) / 2 + random.bounded(-W / 20, W / 20 + 1);
    const bool top = random.bounded(4) == 0;
    const int y = top ? H / 12 + random.bounded(H / 20) : H - areaH - H / 14 - random.bounded(H / 12);
    // The area is at most 84% of the width, which leaves 8% on each side against a shift of 5%, so
    // the clamp is a backstop.
    s.area = QRect(std::clamp(x, 0, W - areaW), y, areaW, areaH);
    return s;
}

QImage renderPlayerGameFrame(const PlayerGameStyle& style, const std::optional<Dialogue>& dialogue,
                             int frameIndex, unsigned seed, QString* error) {
    QImage frame = playerScene(style, frameIndex, seed);
    if (!dialogue) return frame;
    const QFont font = playerFont(style);
    const QFontMetrics metrics(font);
    // The inline name is kept as a prefix with its trailing space, because it is wrapped with the
    // words but drawn in its own colour.
    const QString head =
        dialogue->speaker.isEmpty() || style.speakerAbove ? QString() : dialogue->speaker + ": ";
    const int margin = style.fontPx / 2;
    const int width = style.area.width() - 2 * margin;
    QStringList rows;
    if (style.speakerAbove && !dialogue->speaker.isEmpty()) rows << dialogue->speaker;
    QString current = head;
    const int firstWordsRow = static_cast<int>(rows.size());
    for (const QString& word : dialogue->line.split(u' ', Qt::SkipEmptyParts)) {
        const QString candidate =
            current.isEmpty() || current == head ? current + word : current + u' ' + word;
        // A row's first word is taken even when it is too wide, since there is nowhere better to
        // put it; the width check after the loop then rejects the line.
        if (metrics.horizontalAdvance(candidate) <= width || current.isEmpty() || current == head) {
            current = candidate;
            continue;
        }
        rows << current;
        current = word;
    }
    if (!current.isEmpty()) rows << current;
    const int pitch = metrics.height();
    if (rows.size() * pitch > style.area.height() ||
        std::any_of(rows.begin(), rows.end(),
                    [&](const QString& r) { return metrics.horizontalAdvance(r) > width; })) {
        if (error) *error = QStringLiteral("the line does not fit the area: ") + dialogue->line;
        return {};
    }
    QPainter painter(&frame);
    painter.setFont(font);
    // Centres the block of rows, then steps down by the ascent because drawText takes a baseline.
    // Two rows of 33 in an area of 112 start 23 below its top.
    int baseline =
        style.area.y() + (style.area.height() - static_cast<int>(rows.size()) * pitch) / 2 + metrics.ascent();
    for (int i = 0; i < rows.size(); ++i) {
        const QString& row = rows[i];
        int left = style.area.x() + (style.area.width() - metrics.horizontalAdvance(row)) / 2;
        const bool nameRow = style.speakerAbove && i < firstWordsRow;
        // The row is centred as a whole and then drawn in two pieces, the second starting where
        // the prefix's advance ends.
        if (i == firstWordsRow && !head.isEmpty()) {
            painter.setPen(style.speakerColour);
            painter.drawText(left, baseline, head);
            left += metrics.horizontalAdvance(head);
            painter.setPen(style.textColour);
            painter.drawText(left, baseline, row.mid(head.size()));
        } else {
            painter.setPen(nameRow ? style.speakerColour : style.textColour);
            painter.drawText(left, baseline, row);
        }
        baseline += pitch;
    }
    return frame;
}

} // namespace glx::framegen
