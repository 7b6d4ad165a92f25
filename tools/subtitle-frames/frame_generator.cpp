#include "frame_generator.h"

#include "game_styles.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace glx::framegen {
namespace {

// Scene pixels must never fall into a game's text colours, or the filters
// would read the background as text. Each style names what it forbids and how
// a scene pixel is pushed out of it.
struct ScenePolicy {
    bool (*forbidden)(int r, int g, int b);
    void (*fix)(int& r, int& g, int& b);
};

// Grey text styles: every grey class needs all channels above 60 and close
// together; saturated colours with one channel at most 40 and a spread of at
// least 120 stay clear of them, also where glyph edges blend into the scene.
bool greyForbidden(int r, int g, int b) {
    const int lo = std::min({r, g, b});
    const int hi = std::max({r, g, b});
    return lo > 40 || hi - lo < 120;
}

void greyFix(int& r, int& g, int& b) {
    int* channels[3] = {&r, &g, &b};
    std::sort(std::begin(channels), std::end(channels), [](int* a, int* c) { return *a < *c; });
    *channels[0] = std::min(*channels[0], 30);
    *channels[2] = std::max(*channels[2], *channels[0] + 150);
}

// Green and cyan text: keep red well up wherever green is high.
bool cyanGreenForbidden(int r, int g, int) {
    return r < 110 && g > 150;
}

void cyanGreenFix(int& r, int& g, int&) {
    r = std::max(r, 140);
    g = std::min(g, 120);
}

ScenePolicy policyFor(StyleKind kind) {
    switch (kind) {
    case StyleKind::GreyCentredLines:
        return {greyForbidden, greyFix};
    case StyleKind::NameStripAbove:
        return {cyanGreenForbidden, cyanGreenFix};
    }
    return {greyForbidden, greyFix};
}

QColor toColour(Rgb8 c) {
    return QColor(c.r, c.g, c.b);
}

// A busy scene that moves from frame to frame: a drifting hue gradient,
// sliding shapes and pixel noise.
QImage paintScene(QSize size, int frameIndex, unsigned seed, const ScenePolicy& policy) {
    QImage scene(size, QImage::Format_RGB32);
    QPainter painter(&scene);
    const double phase = frameIndex * 0.07;
    QLinearGradient gradient(0, 0, size.width(), size.height());
    for (int i = 0; i <= 6; ++i) {
        const double hue = std::fmod(i / 6.0 + phase + seed * 0.013, 1.0);
        gradient.setColorAt(i / 6.0, QColor::fromHsvF(static_cast<float>(hue), 0.9f, 0.85f));
    }
    painter.fillRect(scene.rect(), gradient);

    QRandomGenerator shapes(seed);
    const int count = 40;
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const int w = 40 + shapes.bounded(size.width() / 4);
        const int h = 20 + shapes.bounded(size.height() / 4);
        const int speedX = shapes.bounded(-25, 26);
        const int speedY = shapes.bounded(-12, 13);
        const int x0 = shapes.bounded(size.width());
        const int y0 = shapes.bounded(size.height());
        const int x = ((x0 + speedX * frameIndex) % size.width() + size.width()) % size.width() - w / 2;
        const int y = ((y0 + speedY * frameIndex) % size.height() + size.height()) % size.height() - h / 2;
        painter.setBrush(QColor::fromHsv(shapes.bounded(360), 200 + shapes.bounded(56), 90 + shapes.bounded(166)));
        if (i % 3 == 0) {
            painter.drawEllipse(x, y, w, h);
        } else if (i % 3 == 1) {
            painter.drawRect(x, y, w, h);
        } else {
            painter.drawPolygon(QPolygon({QPoint(x, y + h), QPoint(x + w / 2, y), QPoint(x + w, y + h)}));
        }
    }
    painter.end();

    QRandomGenerator noise(seed * 7919u + static_cast<unsigned>(frameIndex));
    for (int y = 0; y < scene.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(scene.scanLine(y));
        for (int x = 0; x < scene.width(); ++x) {
            const int jitter = static_cast<int>(noise.bounded(41)) - 20;
            int r = std::clamp(qRed(row[x]) + jitter, 0, 255);
            int g = std::clamp(qGreen(row[x]) - jitter, 0, 255);
            int b = std::clamp(qBlue(row[x]) + jitter / 2, 0, 255);
            if (policy.forbidden(r, g, b)) policy.fix(r, g, b);
            row[x] = qRgb(r, g, b);
        }
    }
    return scene;
}

QFont dialogueFont(int pixelSize) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setBold(true);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// Greedy word wrap into at most `maxLines` lines no wider than `width`; the
// first line starts after `firstIndent` pixels.
std::optional<QStringList> wrap(const QString& text, const QFontMetrics& metrics, int width, int firstIndent,
                                int maxLines) {
    QStringList lines;
    QString current;
    int indent = firstIndent;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        const QString candidate = current.isEmpty() ? word : current + u' ' + word;
        if (indent + metrics.horizontalAdvance(candidate) <= width || current.isEmpty()) {
            current = candidate;
            continue;
        }
        lines.append(current);
        current = word;
        indent = 0;
    }
    if (!current.isEmpty()) lines.append(current);
    if (lines.size() > maxLines) return std::nullopt;
    for (int i = 0; i < lines.size(); ++i) {
        if ((i == 0 ? firstIndent : 0) + metrics.horizontalAdvance(lines[i]) > width) return std::nullopt;
    }
    return lines;
}

// One row of grey centred text: "Name: " in the name colour (may be empty),
// then the text.
struct CentredRow {
    QString head;
    QString text;
};

QString nameHead(const QString& speaker) {
    return speaker.isEmpty() ? QString() : speaker + QStringLiteral(": ");
}

// Red Dead Redemption 2: each row centred on the window's centre column, the
// speaker's "Name: " in mid grey before that speaker's first row, the text in
// light grey. One speaker's line wraps into at most two rows; two speakers at
// once get a row each, the first speaker above. A single row sits where the
// lower of two would.
bool drawGreyCentred(QPainter& painter, const GameStyle& style, const SizeStyle& size, const Dialogue& dialogue,
                     const std::optional<Dialogue>& second, QString* error) {
    const QFont font = dialogueFont(size.fontPx);
    const QFontMetrics metrics(font);
    const int maxWidth = size.capture.width() - 2 * size.fontPx;
    std::vector<CentredRow> rows;
    if (second) {
        for (const Dialogue* d : {&dialogue, &*second}) {
            const CentredRow row{nameHead(d->speaker), d->line};
            if (metrics.horizontalAdvance(row.head + row.text) > maxWidth) {
                if (error) *error = QStringLiteral("a two-speaker line does not fit in one row: %1").arg(d->line);
                return false;
            }
            rows.push_back(row);
        }
    } else {
        const QString name = nameHead(dialogue.speaker);
        const auto lines = wrap(dialogue.line, metrics, maxWidth, metrics.horizontalAdvance(name), 2);
        if (!lines) {
            if (error) *error = QStringLiteral("the line does not fit in two lines: %1").arg(dialogue.line);
            return false;
        }
        for (qsizetype i = 0; i < lines->size(); ++i) rows.push_back({i == 0 ? name : QString(), lines->at(i)});
    }
    painter.setFont(font);
    const int centre = size.capture.x() + size.capture.width() / 2;
    int baseline = size.capture.y() + size.firstBaseline + (rows.size() == 1 ? size.linePitch : 0);
    for (const CentredRow& row : rows) {
        const QRect ink = metrics.tightBoundingRect(row.head + row.text);
        // Centre the ink, not the advance, so both ends sit equally far from the middle.
        const int left = centre - (ink.width() + 1) / 2 - ink.left();
        if (!row.head.isEmpty()) {
            painter.setPen(toColour(style.nameColour));
            painter.drawText(left, baseline, row.head);
        }
        painter.setPen(toColour(style.textColour));
        painter.drawText(left + metrics.horizontalAdvance(row.head), baseline, row.text);
        baseline += size.linePitch;
    }
    return true;
}

// Fallout 4: the speaker centred in the strip's top rows in green, the line
// centred below in cyan.
bool drawNameStrip(QPainter& painter, const GameStyle& style, const SizeStyle& size, const Dialogue& dialogue,
                   QString* error) {
    const QFont font = dialogueFont(size.fontPx);
    const QFont nameFont = dialogueFont(size.nameFontPx);
    const QFontMetrics metrics(font);
    const QFontMetrics nameMetrics(nameFont);
    const auto lines = wrap(dialogue.line, metrics, size.capture.width() - 2 * size.fontPx, 0, 2);
    if (!lines) {
        if (error) *error = QStringLiteral("the line does not fit in two lines: %1").arg(dialogue.line);
        return false;
    }
    const int centre = size.capture.x() + size.capture.width() / 2;
    if (!dialogue.speaker.isEmpty()) {
        painter.setFont(nameFont);
        painter.setPen(toColour(style.nameColour));
        // Baseline leaves room for descenders inside the name part.
        const int nameBaseline = size.capture.y() + size.nameRows - nameMetrics.descent() - 2;
        painter.drawText(centre - nameMetrics.horizontalAdvance(dialogue.speaker) / 2, nameBaseline, dialogue.speaker);
    }
    painter.setFont(font);
    painter.setPen(toColour(style.textColour));
    int baseline = size.capture.y() + size.firstBaseline;
    for (const QString& line : *lines) {
        painter.drawText(centre - metrics.horizontalAdvance(line) / 2, baseline, line);
        baseline += size.linePitch;
    }
    return true;
}

} // namespace

QStringList supportedGames() {
    QStringList games;
    for (const GameStyle& style : gameStyles()) games.append(QString::fromLatin1(style.game));
    return games;
}

std::vector<QSize> supportedSizes(const QString& game) {
    std::vector<QSize> sizes;
    if (const GameStyle* style = findStyle(game)) {
        for (const SizeStyle& size : style->sizes) sizes.emplace_back(size.width, size.height);
    }
    return sizes;
}

std::optional<QRect> subtitleRect(const QString& game, QSize windowSize) {
    const GameStyle* style = findStyle(game);
    if (!style) return std::nullopt;
    const SizeStyle* size = findSize(*style, windowSize);
    if (!size) return std::nullopt;
    return size->capture;
}

QImage renderFrame(const FrameRequest& request, QString* error) {
    const GameStyle* style = findStyle(request.game);
    if (!style) {
        if (error) *error = QStringLiteral("unknown game: %1").arg(request.game);
        return {};
    }
    const SizeStyle* size = findSize(*style, request.windowSize);
    if (!size) {
        if (error) {
            *error = QStringLiteral("no layout of %1 for %2x%3")
                         .arg(request.game)
                         .arg(request.windowSize.width())
                         .arg(request.windowSize.height());
        }
        return {};
    }
    QImage frame = paintScene(request.windowSize, request.frameIndex, request.seed, policyFor(style->kind));
    if (!request.dialogue) return frame;

    if (request.second && style->kind != StyleKind::GreyCentredLines) {
        if (error) *error = QStringLiteral("%1 shows one speaker at a time").arg(request.game);
        return {};
    }
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const bool drawn = style->kind == StyleKind::GreyCentredLines
                           ? drawGreyCentred(painter, *style, *size, *request.dialogue, request.second, error)
                           : drawNameStrip(painter, *style, *size, *request.dialogue, error);
    painter.end();
    return drawn ? frame : QImage();
}

cv::Mat toBgr(const QImage& frame) {
    const QImage rgb = frame.convertToFormat(QImage::Format_BGR888);
    cv::Mat out(rgb.height(), rgb.width(), CV_8UC3);
    for (int y = 0; y < rgb.height(); ++y) {
        std::copy_n(rgb.constScanLine(y), static_cast<size_t>(rgb.width()) * 3, out.ptr<uchar>(y));
    }
    return out;
}

namespace {

Dialogue parseDialogue(const QString& text) {
    const qsizetype caret = text.indexOf(u'^');
    if (caret < 0) return {QString(), text.trimmed()};
    return {text.left(caret).trimmed(), text.mid(caret + 1).trimmed()};
}

QString formatDialogue(const Dialogue& dialogue) {
    return dialogue.speaker + u'^' + dialogue.line;
}

} // namespace

std::vector<Subtitle> parseSubtitles(const QString& text) {
    std::vector<Subtitle> subtitles;
    for (QString line : text.split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const qsizetype split = line.indexOf(QStringLiteral("||"));
        if (split < 0) {
            subtitles.push_back({parseDialogue(line), std::nullopt});
        } else {
            subtitles.push_back({parseDialogue(line.left(split)), parseDialogue(line.mid(split + 2))});
        }
    }
    return subtitles;
}

QString formatSubtitle(const Subtitle& subtitle) {
    QString text = formatDialogue(subtitle.first);
    if (subtitle.second) text += QStringLiteral("||") + formatDialogue(*subtitle.second);
    return text;
}

} // namespace glx::framegen
