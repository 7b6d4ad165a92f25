#include "frame_generator.h"

#include "game_styles.h"
#include "probe_game_styles.h"

#include "scan/cycle_runner.h"
#include "scan/game_identity.h"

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

// The Elder Scrolls Online cyan: low red with high, equal green and blue.
bool cyanForbidden(int r, int g, int b) {
    return r < 60 && g > 120 && b > 120;
}

void cyanFix(int& r, int&, int&) {
    r = std::max(r, 90);
}

// Gears 5 reads every pixel of luminance 200 and above as text.
bool brightForbidden(int r, int g, int b) {
    return 299 * r + 587 * g + 114 * b >= 180 * 1000;
}

void brightFix(int& r, int& g, int& b) {
    while (brightForbidden(r, g, b)) {
        r = r * 3 / 4;
        g = g * 3 / 4;
        b = b * 3 / 4;
    }
}

// Dying Light: orange (high red, green near 120, no blue) and brown.
bool orangeForbidden(int r, int g, int b) {
    return (r > 190 && g > 95 && g < 145 && b < 45) || (r > 90 && r < 140 && g > 35 && g < 85 && b < 40);
}

void orangeFix(int& r, int& g, int& b) {
    b = std::max(b, 90);
    if (orangeForbidden(r, g, b)) g = std::max(g, 170);
}

// Hogwarts Legacy: the box colour (all channels near 0) stays in the boxes.
bool boxDarkForbidden(int r, int g, int b) {
    return r < 40 && g < 25 && b < 25;
}

void boxDarkFix(int& r, int& g, int& b) {
    r = std::max(r, 60);
    g = std::max(g, 40);
    b = std::max(b, 40);
}

ScenePolicy policyFor(ScenePolicyKind kind) {
    switch (kind) {
    case ScenePolicyKind::Grey:
        return {greyForbidden, greyFix};
    case ScenePolicyKind::CyanGreen:
        return {cyanGreenForbidden, cyanGreenFix};
    case ScenePolicyKind::Cyan:
        return {cyanForbidden, cyanFix};
    case ScenePolicyKind::Bright:
        return {brightForbidden, brightFix};
    case ScenePolicyKind::Orange:
        return {orangeForbidden, orangeFix};
    case ScenePolicyKind::NotBoxDark:
        return {boxDarkForbidden, boxDarkFix};
    }
    return {greyForbidden, greyFix};
}

QColor toColour(Rgb8 c) {
    return QColor(c.r, c.g, c.b);
}

// A busy scene that moves from frame to frame: a drifting hue gradient,
// sliding shapes and pixel noise.
QImage paintScene(QSize size, int frameIndex, unsigned seed, const ScenePolicy& policy, int count) {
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
        painter.setBrush(
            QColor::fromHsv(shapes.bounded(360), 200 + shapes.bounded(56), 90 + shapes.bounded(166)));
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

// The variation of the frame being drawn; nothing draws the plain style.
thread_local const StyleVariation* t_variation = nullptr;

QFont dialogueFont(int pixelSize) {
    const StyleVariation* v = t_variation;
    QFont font(v && !v->fontFamily.isEmpty() ? v->fontFamily : QStringLiteral("DejaVu Sans"));
    font.setPixelSize(std::max(6, static_cast<int>(std::lround(pixelSize * (v ? v->sizeScale : 1.0)))));
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setBold(v ? v->bold : true);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

QString styled(const QString& text) {
    return t_variation && t_variation->upperCase ? text.toUpper() : text;
}

// Draws text with the variation's outline and shadow under it.
void drawStyledText(QPainter& painter, int x, int y, const QString& text, const QColor& colour) {
    if (const StyleVariation* v = t_variation) {
        const QColor dark(18, 14, 12);
        painter.setPen(dark);
        if (v->shadowPx > 0) painter.drawText(x + v->shadowPx, y + v->shadowPx, text);
        for (int d = 1; d <= v->outlinePx; ++d) {
            for (const auto& [dx, dy] :
                 {std::pair{-d, 0}, std::pair{d, 0}, std::pair{0, -d}, std::pair{0, d}})
                painter.drawText(x + dx, y + dy, text);
        }
    }
    painter.setPen(colour);
    painter.drawText(x, y, text);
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
bool drawGreyCentred(QPainter& painter, const GameStyle& style, const SizeStyle& size,
                     const Dialogue& dialogue, const std::optional<Dialogue>& second, QString* error) {
    const QFont font = dialogueFont(size.fontPx);
    const QFontMetrics metrics(font);
    const int maxWidth = size.capture.width() - 2 * size.fontPx;
    std::vector<CentredRow> rows;
    if (second) {
        for (const Dialogue* d : {&dialogue, &*second}) {
            const CentredRow row{nameHead(d->speaker), d->line};
            if (metrics.horizontalAdvance(row.head + row.text) > maxWidth) {
                if (error)
                    *error = QStringLiteral("a two-speaker line does not fit in one row: %1").arg(d->line);
                return false;
            }
            rows.push_back(row);
        }
    } else {
        const QString name = nameHead(dialogue.speaker);
        const auto lines = wrapText(dialogue.line, metrics, maxWidth, metrics.horizontalAdvance(name), 2);
        if (!lines) {
            if (error) *error = QStringLiteral("the line does not fit in two lines: %1").arg(dialogue.line);
            return false;
        }
        for (qsizetype i = 0; i < lines->size(); ++i)
            rows.push_back({i == 0 ? name : QString(), lines->at(i)});
    }
    painter.setFont(font);
    const int centre = size.capture.x() + size.capture.width() / 2;
    int baseline = size.capture.y() + size.firstBaseline + (rows.size() == 1 ? size.linePitch : 0);
    for (const CentredRow& row : rows) {
        const QRect ink = metrics.tightBoundingRect(row.head + row.text);
        // Centre the ink, not the advance, so both ends sit equally far from the middle.
        const int left = centre - (ink.width() + 1) / 2 - ink.left();
        if (!row.head.isEmpty())
            drawStyledText(painter, left, baseline, row.head, toColour(style.nameColour));
        drawStyledText(painter, left + metrics.horizontalAdvance(row.head), baseline, row.text,
                       toColour(style.textColour));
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
    const auto lines = wrapText(dialogue.line, metrics, size.capture.width() - 2 * size.fontPx, 0, 2);
    if (!lines) {
        if (error) *error = QStringLiteral("the line does not fit in two lines: %1").arg(dialogue.line);
        return false;
    }
    const int centre = size.capture.x() + size.capture.width() / 2;
    if (!dialogue.speaker.isEmpty()) {
        painter.setFont(nameFont);
        // Baseline leaves room for descenders inside the name part.
        const int nameBaseline = size.capture.y() + size.nameRows - nameMetrics.descent() - 2;
        drawStyledText(painter, centre - nameMetrics.horizontalAdvance(dialogue.speaker) / 2, nameBaseline,
                       dialogue.speaker, toColour(style.nameColour));
    }
    painter.setFont(font);
    int baseline = size.capture.y() + size.firstBaseline;
    for (const QString& line : *lines) {
        drawStyledText(painter, centre - metrics.horizontalAdvance(line) / 2, baseline, line,
                       toColour(style.textColour));
        baseline += size.linePitch;
    }
    return true;
}

// The games whose sizes come from their scan profile: text sized from the
// capture area, "Name: " (or "<Name>: ") before the first row.
bool drawProfiled(QPainter& painter, const GameStyle& style, const QRect& area, const Dialogue& dialogue,
                  QString* error) {
    const bool chat = style.kind == StyleKind::ChatAngleColon;
    const int px = static_cast<int>(std::lround(area.height() * style.fontShare));
    const QFont font = dialogueFont(px);
    const QFontMetrics metrics(font);
    const int pitch = static_cast<int>(std::lround(metrics.height() * style.pitchShare / 1.17));
    QString head;
    if (style.kind == StyleKind::CentredColon && !dialogue.speaker.isEmpty()) head = dialogue.speaker + ": ";
    if (chat) head = u'<' + dialogue.speaker + QStringLiteral(">: ");
    const int margin = chat ? px : std::max(px, area.width() / 20);
    const auto rows = wrapText(dialogue.line, metrics, area.width() - 2 * margin,
                               metrics.horizontalAdvance(head), style.maxRows);
    if (!rows) {
        if (error)
            *error =
                QStringLiteral("the line does not fit in %1 rows: %2").arg(style.maxRows).arg(dialogue.line);
        return false;
    }
    painter.setFont(font);
    const int count = static_cast<int>(rows->size());
    // Rows sit in the middle of the area (the chat: from its top).
    const int block = (count - 1) * pitch + metrics.ascent() + metrics.descent();
    int baseline =
        chat ? area.y() + px + metrics.ascent() : area.y() + (area.height() - block) / 2 + metrics.ascent();
    for (int i = 0; i < count; ++i) {
        const QString rowHead = i == 0 ? head : QString();
        const QString& text = rows->at(i);
        int left = area.x() + margin;
        if (!chat) {
            const QRect ink = metrics.tightBoundingRect(rowHead + text);
            left = area.x() + area.width() / 2 - (ink.width() + 1) / 2 - ink.left();
        }
        if (!rowHead.isEmpty()) drawStyledText(painter, left, baseline, rowHead, toColour(style.nameColour));
        drawStyledText(painter, left + metrics.horizontalAdvance(rowHead), baseline, text,
                       toColour(style.textColour));
        baseline += pitch;
    }
    return true;
}

// Hogwarts Legacy line boxes per window size: the preparer's search step
// and the box heights its two line kinds are read with (the font is 0.68 of
// that height, the x-height starts 0.28 of it below the box top).
// The profile's area for the window, measured or derived.
std::optional<scan::LayoutValues> engineLayout(const QString& game, QSize windowSize) {
    const scan::Profile* profile = scan::findProfile(game);
    if (!profile) return std::nullopt;
    // The screen is the window: the Gears 5 area scales with the screen.
    return scan::chooseLayout(*profile, windowSize.width(), windowSize.height(), windowSize.width(),
                              windowSize.height());
}

struct HogwartsBoxes {
    const char* sizes;
    int step;
    int kindA;
    int kindB;
};
constexpr HogwartsBoxes kHogwartsBoxes[] = {
    {"1920x1080 2560x1080 3840x1080 1440x900", 26, 25, 29},
    {"1600x900", 22, 24, 27},
    {"2560x1440 3440x1440 5120x1440", 36, 31, 37},
    {"3840x1600", 39, 35, 41},
    {"3840x2160", 48, 45, 55},
};

bool drawDarkBoxes(QPainter& painter, const GameStyle& style, const QRect& area, QSize window,
                   const Dialogue& dialogue, bool kindB, QString* error) {
    QString size = QStringLiteral("%1x%2").arg(window.width()).arg(window.height());
    // At a size the game was not measured at, the boxes of the size the
    // profile derives its area from, scaled as the game scales its interface.
    double scale = 1.0;
    const auto layout = engineLayout(QString::fromLatin1(style.game), window);
    if (layout && layout->derivedFrom) {
        size = layout->derivedFrom->sizeText;
        scale = layout->derivedFrom->scale;
    }
    const HogwartsBoxes* found = nullptr;
    for (const HogwartsBoxes& b : kHogwartsBoxes)
        if (QString::fromLatin1(b.sizes).split(u' ').contains(size)) found = &b;
    if (!found) {
        if (error) *error = QStringLiteral("no Hogwarts Legacy boxes for %1").arg(size);
        return false;
    }
    const auto px = [scale](int value) { return static_cast<int>(std::lround(value * scale)); };
    const HogwartsBoxes scaledBoxes{found->sizes, px(found->step), px(found->kindA), px(found->kindB)};
    const HogwartsBoxes* boxes = &scaledBoxes;
    const int textBox = kindB ? boxes->kindB : boxes->kindA;
    const int boxHeight = std::max(boxes->step + 6, boxes->kindB + 2);
    // The game's subtitle font is a regular weight, drawn without hinting.
    QFont font = dialogueFont((textBox * 68 + 50) / 100);
    font.setBold(t_variation ? t_variation->bold && !fontKnownGame(QStringLiteral("Hogwarts Legacy"))
                             : false);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    const QFontMetrics metrics(font);
    const int xTop = (textBox * 28 + 50) / 100;
    const QString head = dialogue.speaker.isEmpty() ? QString() : dialogue.speaker + QStringLiteral(": ");
    const auto rows =
        wrapText(dialogue.line, metrics, area.width() - 40, metrics.horizontalAdvance(head), style.maxRows);
    if (!rows) {
        if (error)
            *error =
                QStringLiteral("the line does not fit in %1 rows: %2").arg(style.maxRows).arg(dialogue.line);
        return false;
    }
    painter.setFont(font);
    const int centre = area.x() + area.width() / 2;
    const int count = static_cast<int>(rows->size());
    for (int i = 0; i < count; ++i) {
        // Rows from the bottom up: the last row's box ends on the area's bottom edge.
        const int top = area.y() + area.height() - boxHeight * (count - i);
        const QString text = (i == 0 ? head : QString()) + rows->at(i);
        const int half = metrics.horizontalAdvance(text) / 2 + 12;
        painter.fillRect(QRect(centre - half, top, 2 * half + 1, boxHeight), QColor(10, 2, 2));
        drawStyledText(painter, centre - metrics.horizontalAdvance(text) / 2, top + xTop + metrics.xHeight(),
                       text, toColour(style.textColour));
    }
    return true;
}

} // namespace

QStringList supportedGames() {
    QStringList games;
    for (const GameStyle& style : gameStyles())
        games.append(QString::fromLatin1(style.game));
    games.append(probeGames());
    return games;
}

bool multiFrameGame(const QString& game) {
    const GameStyle* style = findStyle(game);
    return style && style->multiFrame;
}

namespace {

// A hand-tuned style at a size it was not tuned for: the game scales its
// text with the window height from the 1920x1080 style, into the area the
// profile derives for the window.
std::optional<SizeStyle> derivedSizeStyle(const GameStyle& style, QSize windowSize) {
    const SizeStyle* base = findSize(style, QSize(1920, 1080));
    const auto layout = engineLayout(QString::fromLatin1(style.game), windowSize);
    if (!base || !layout || !layout->derivedFrom) return std::nullopt;
    const double k = windowSize.height() / 1080.0;
    const auto px = [k](int value) { return static_cast<int>(std::lround(value * k)); };
    SizeStyle out = *base;
    out.width = windowSize.width();
    out.height = windowSize.height();
    out.capture = QRect(layout->rect.x, layout->rect.y, layout->rect.w, layout->rect.h);
    out.fontPx = px(base->fontPx);
    out.nameFontPx = px(base->nameFontPx);
    out.linePitch = px(base->linePitch);
    if (style.kind == StyleKind::NameStripAbove) {
        out.nameRows = layout->nameRows;
        out.firstBaseline = out.nameRows + out.linePitch;
    } else {
        // The extra rows of a taller area are shared above and below the text.
        out.firstBaseline = px(base->firstBaseline) + (out.capture.height() - px(base->capture.height())) / 2;
    }
    return out;
}

std::optional<SizeStyle> sizeStyleFor(const GameStyle& style, QSize windowSize) {
    if (const SizeStyle* size = findSize(style, windowSize)) return *size;
    return derivedSizeStyle(style, windowSize);
}

} // namespace

std::vector<QSize> supportedSizes(const QString& game) {
    if (isProbeGame(game)) return probeGameSizes(game);
    std::vector<QSize> sizes;
    if (const GameStyle* style = findStyle(game)) {
        if (style->sizes.empty()) return profileSizes(game);
        for (const SizeStyle& size : style->sizes)
            sizes.emplace_back(size.width, size.height);
    }
    return sizes;
}

std::optional<QRect> subtitleRect(const QString& game, QSize windowSize) {
    if (isProbeGame(game)) return probeGameRect(game, windowSize);
    const GameStyle* style = findStyle(game);
    if (!style) return std::nullopt;
    if (style->sizes.empty()) {
        // Every size the profile reads, measured or derived.
        const auto layout = engineLayout(game, windowSize);
        if (!layout) return std::nullopt;
        return QRect(layout->rect.x, layout->rect.y, layout->rect.w, layout->rect.h);
    }
    const auto size = sizeStyleFor(*style, windowSize);
    if (!size) return std::nullopt;
    return size->capture;
}

bool fontKnownGame(const QString& game) {
    const GameStyle* style = findStyle(game);
    return style && (style->kind == StyleKind::GreyCentredLines || style->kind == StyleKind::DarkBoxes);
}

StyleVariation randomVariation(unsigned seed, bool fontKnown) {
    static const char* const kFamilies[] = {"DejaVu Sans",  "Liberation Sans",  "Nimbus Sans",
                                            "DejaVu Serif", "Liberation Serif", "DejaVu Sans Condensed"};
    QRandomGenerator random(seed * 2654435761u + 17u);
    StyleVariation v;
    v.fontFamily = QString::fromLatin1(kFamilies[random.bounded(static_cast<int>(std::size(kFamilies)))]);
    v.bold = random.bounded(3) != 0;
    v.sizeScale = 0.85 + random.bounded(31) / 100.0;
    v.upperCase = random.bounded(5) == 0;
    v.outlinePx = random.bounded(3);
    v.shadowPx = random.bounded(4);
    v.sceneShapes = 20 + random.bounded(101);
    if (fontKnown) {
        // The preparer was made from the game's own rendering: an outline or
        // shadow would be another game.
        v.fontFamily.clear();
        v.bold = true;
        v.sizeScale = 1.0;
        v.upperCase = false;
        v.outlinePx = 0;
        v.shadowPx = 0;
    }
    return v;
}

QString describe(const StyleVariation& v) {
    return QStringLiteral("%1 %2 %3%% %4 outline %5 shadow %6 shapes %7")
        .arg(v.fontFamily.isEmpty() ? QStringLiteral("DejaVu Sans") : v.fontFamily)
        .arg(v.bold ? "bold" : "regular")
        .arg(qRound(v.sizeScale * 100))
        .arg(v.upperCase ? "upper" : "mixed")
        .arg(v.outlinePx)
        .arg(v.shadowPx)
        .arg(v.sceneShapes);
}

QImage renderFrame(const FrameRequest& request, QString* error) {
    if (isProbeGame(request.game)) return renderProbeGameFrame(request, request.mode, error);
    const GameStyle* style = findStyle(request.game);
    if (!style) {
        if (error) *error = QStringLiteral("unknown game: %1").arg(request.game);
        return {};
    }
    const std::optional<SizeStyle> size =
        style->sizes.empty() ? std::nullopt : sizeStyleFor(*style, request.windowSize);
    const std::optional<QRect> area = subtitleRect(request.game, request.windowSize);
    if (!area) {
        if (error) {
            *error = QStringLiteral("no layout of %1 for %2x%3")
                         .arg(request.game)
                         .arg(request.windowSize.width())
                         .arg(request.windowSize.height());
        }
        return {};
    }
    const int shapes = request.variation ? request.variation->sceneShapes : 40;
    QImage frame =
        paintScene(request.windowSize, request.frameIndex, request.seed, policyFor(style->scene), shapes);
    if (!request.dialogue) return frame;

    if (request.second && style->kind != StyleKind::GreyCentredLines) {
        if (error) *error = QStringLiteral("%1 shows one speaker at a time").arg(request.game);
        return {};
    }
    t_variation = request.variation ? &*request.variation : nullptr;
    Dialogue first = *request.dialogue;
    std::optional<Dialogue> second = request.second;
    for (Dialogue* d : {&first, second ? &*second : nullptr}) {
        if (!d) continue;
        d->speaker = styled(d->speaker);
        d->line = styled(d->line);
    }
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    bool drawn = false;
    switch (style->kind) {
    case StyleKind::GreyCentredLines:
        drawn = drawGreyCentred(painter, *style, *size, first, second, error);
        break;
    case StyleKind::NameStripAbove:
        drawn = drawNameStrip(painter, *style, *size, first, error);
        break;
    case StyleKind::CentredColon:
    case StyleKind::CentredPlain:
    case StyleKind::ChatAngleColon:
        drawn = drawProfiled(painter, *style, *area, first, error);
        break;
    case StyleKind::DarkBoxes:
        // Most lines are of kind A; one seed in three draws the larger kind B.
        drawn =
            drawDarkBoxes(painter, *style, *area, request.windowSize, first, request.seed % 3 == 0, error);
        break;
    }
    painter.end();
    t_variation = nullptr;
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

std::optional<QStringList> wrapText(const QString& text, const QFontMetrics& metrics, int width,
                                    int firstIndent, int maxLines) {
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

} // namespace glx::framegen
