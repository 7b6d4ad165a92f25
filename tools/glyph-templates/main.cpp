// glyph-templates: prints a glyph template ("0", "1", "-" cells, row by row)
// for the template sets of the recognition library.
//
//   glyph-templates render --text н --pixel-size 26 --canvas 40x40 --baseline 4,30
//                          --fg 200,200,200 --bg 10,2,2 --rule hogwarts --rect 3,6,4,24 [--jitter]
//   glyph-templates extract --png region.png --rule rdr2 --rect 0,0,5,9
//
// --rule names the preparer's mask: hogwarts (light text 0, dark 255),
// rdr2 (grey text 0, else 255), code (light grey text 255, else 0).
// With --jitter the glyph is drawn at four sub-pixel offsets and cells that
// differ between them become "-", so the template holds across positions.
// Without --rect the whole mask is printed with its size, to choose a rectangle.

#include <QCommandLineParser>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QTextStream>

#include <cstdlib>
#include <vector>

namespace {

// Turns drawn text or a screenshot region into rows of mask cells. In main, each mode fills a list
// of images: one for extract, and one or four for render, depending on --jitter. cellFor then
// classifies single pixels by the chosen rule, and the final loop merges the images cell by cell
// over the selected rectangle. With --top the text is measured first and drawn again at a shifted
// baseline, so that step has to come before the rectangle is chosen.
QColor parseColour(const QString& text) {
    const QStringList parts = text.split(',');
    if (parts.size() != 3) {
        return Qt::white;
    }
    return QColor(parts[0].toInt(), parts[1].toInt(), parts[2].toInt());
}

// Anything but four parts gives a null rectangle, for which the loops in main print no rows.
QRect parseRect(const QString& text) {
    const QStringList p = text.split(',');
    return p.size() == 4 ? QRect(p[0].toInt(), p[1].toInt(), p[2].toInt(), p[3].toInt()) : QRect();
}

// Which character stands for text depends on the rule: '1' for code, '0' for the other two. An
// unknown rule name is handled as rdr2.
char cellFor(const QString& rule, QRgb pixel) {
    const int r = qRed(pixel);
    const int g = qGreen(pixel);
    const int b = qBlue(pixel);
    if (rule == "hogwarts") {
        return (r < 51 || g < 16) ? '1' : '0';
    }
    if (rule == "code") {
        const bool grey = std::abs(r - g) <= 20 && std::abs(g - b) <= 20;
        // Pure white fails the upper limits: 200,200,200 gives '1', but 255,255,255 gives '0'.
        return (grey && r > 100 && g > 100 && b > 100 && r < 255 && g < 255 && b < 255) ? '1' : '0';
    }
    // rdr2: light grey or mid grey text is 0.
    const bool light = r >= 136 && g >= 136 && b >= 136 && r < 255 && g < 255 && b < 255 && r - g >= -9 &&
                       r - g <= 12 && g - b >= -9 && g - b <= 20;
    // A second, darker band from 71 to 109. Greys between the two bands count as ground, so
    // 120,120,120 gives '1'.
    const bool mid = r > 70 && g > 70 && b > 70 && r < 110 && g < 110 && b < 110 && std::abs(r - g) <= 10 &&
                     std::abs(g - b) <= 10;
    // The light band stops at 254, so this is what lets pure white count as text.
    const bool bright = r > 250 && g > 250 && b > 250;
    return (light || mid || bright) ? '0' : '1';
}

// dx and dy move the text origin by fractions of a pixel, which changes how antialiasing spreads
// the edges over the cells.
QImage render(const QCommandLineParser& args, double dx, double dy) {
    const QStringList canvas = args.value("canvas").split('x');
    QImage image(canvas.value(0).toInt(), canvas.value(1).toInt(), QImage::Format_RGB32);
    image.fill(parseColour(args.value("bg")));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(args.value("font"));
    font.setPixelSize(args.value("pixel-size").toInt());
    // Hinting would fit the outlines to the pixel grid and could hide the effect of the sub-pixel
    // offsets.
    font.setHintingPreference(QFont::PreferNoHinting);
    painter.setFont(font);
    painter.setPen(parseColour(args.value("fg")));
    const QStringList base = args.value("baseline").split(',');
    // The point is the left end of the baseline, not the top left corner of the text.
    painter.drawText(QPointF(base.value(0).toDouble() + dx, base.value(1).toDouble() + dy),
                     args.value("text"));
    return image;
}

} // namespace

int main(int argc, char** argv) {
    // Set before the application object, which picks its platform plugin when constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser args;
    args.addPositionalArgument("mode", "render or extract");
    args.addOptions(
        {{"text", "glyphs to render", "text"},
         {"font", "font family", "family", "DejaVu Sans"},
         {"pixel-size", "font size in pixels", "px", "26"},
         {"canvas", "canvas WxH", "size", "64x64"},
         {"baseline", "text origin x,y", "point", "4,40"},
         {"fg", "text colour r,g,b", "rgb", "200,200,200"},
         {"bg", "ground colour r,g,b", "rgb", "0,0,0"},
         {"rule", "mask rule: hogwarts, rdr2, code", "rule", "rdr2"},
         {"rect", "template rectangle x,y,w,h", "rect"},
         {"png", "screenshot region to extract from", "file"},
         {"jitter", "mark cells that change with sub-pixel position as -"},
         {"top", "shift the glyph so that its first text row is this row", "row"},
         {"column", "template of this width and height starting one column left of the first stem", "wxh"}});
    args.process(app);
    QTextStream out(stdout);
    const QString mode = args.positionalArguments().value(0);
    std::vector<QImage> images;
    if (mode == "extract") {
        QImage png(args.value("png"));
        if (png.isNull()) {
            QTextStream(stderr) << "cannot read " << args.value("png") << "\n";
            return 1;
        }
        images.push_back(png.convertToFormat(QImage::Format_RGB32));
    } else if (mode == "render") {
        images.push_back(render(args, 0, 0));
        if (args.isSet("jitter")) {
            images.push_back(render(args, 0.25, 0));
            images.push_back(render(args, 0.5, 0));
            images.push_back(render(args, 0, 0.25));
        }
    } else {
        // showHelp ends the process, so past this point images holds at least one entry.
        args.showHelp(1);
    }
    const QString rule = args.value("rule");
    const char textCell = rule == "code" ? '1' : '0';
    // Grows a rectangle around every text pixel. With no text it stays null, and its top and left
    // are then 0.
    auto textBounds = [&](const QImage& image) {
        QRect bounds;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (cellFor(rule, image.pixel(x, y)) == textCell) {
                    bounds |= QRect(x, y, 1, 1);
                }
            }
        }
        return bounds;
    };
    if (mode == "render" && args.isSet("top")) {
        // A whole number of rows, so the edge pattern of the glyph is kept: text starting in row 9
        // with --top 2 gives -7.
        const int shift = args.value("top").toInt() - textBounds(images.front()).top();
        const std::size_t count = images.size();
        images.clear();
        // The same offsets in the same order as the first rendering; count is 1 or 4, so without
        // --jitter only the first is used.
        const double offsets[][2] = {{0, 0}, {0.25, 0}, {0.5, 0}, {0, 0.25}};
        for (std::size_t i = 0; i < count; ++i) {
            images.push_back(render(args, offsets[i][0], offsets[i][1] + shift));
        }
    }
    QRect rect = args.isSet("rect") ? parseRect(args.value("rect")) : images.front().rect();
    if (args.isSet("column")) {
        const QStringList size = args.value("column").split('x');
        // Replaces any --rect. If the text starts at x 5, "6x12" covers columns 4 to 9 and rows 0
        // to 11.
        rect = QRect(textBounds(images.front()).left() - 1, 0, size.value(0).toInt(), size.value(1).toInt());
    }
    if (!args.isSet("rect") && !args.isSet("column")) {
        out << "// " << rect.width() << "x" << rect.height() << "\n";
    }
    // QRect's bottom and right are the last row and column inside it, hence the inclusive
    // comparisons.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        QString row;
        for (int x = rect.left(); x <= rect.right(); ++x) {
            char cell = 0;
            for (const QImage& image : images) {
                // A rectangle may reach past the image, for example when the text touches the left
                // edge; those cells count as '1' and are not read.
                const char c = image.rect().contains(x, y) ? cellFor(rule, image.pixel(x, y)) : '1';
                // Zero means no image has been looked at yet. Once a cell is '-' no later value
                // equals it, so it stays: 0, 0, 1, 0 ends as '-'.
                cell = (cell == 0 || cell == c) ? c : '-';
            }
            row += QChar(cell);
        }
        // Quoted rows can be pasted into C++ source as adjacent string literals.
        out << "\"" << row << "\"\n";
    }
    return 0;
}
