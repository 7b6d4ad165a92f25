/*
 * Turns a fixed table of colour sets into Qt palettes and style sheets and puts one set on the
 * whole application. Activation finds the row by name, switches to Fusion if needed, sets the
 * palette and sheet derived from that row, records the name and then recolours the existing grids.
 * The public style list is copied from the same table, so a row added there is both listed and
 * selectable. Web pages are styled separately, from the application's current palette.
 */
#include "ui/visual_styles.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWebEnginePage>
#include <QWidget>

#include "ui/grid_view.h"

namespace glx::ui {
namespace {

// The colours a style is made of; the palette and the style sheet derive
// from these so that each style stays consistent.
struct StyleColours {
    // The table fills these six strings by position, so reordering them still compiles but swaps
    // colours in the rows.
    const char* window;
    const char* base;
    const char* button;
    const char* text;
    const char* highlight;
    const char* border;
};

struct StyleEntry {
    VisualStyle style;
    StyleColours colours;
};

const QList<StyleEntry>& entries() {
    static const QList<StyleEntry> kEntries = {
        {{"Lavender Classico", "LAVENDERCLASSICO", false},
         {"#e9e5f2", "#ffffff", "#dcd5ec", "#1e1a2b", "#7b68b5", "#a99ccc"}},
        {{"Iceberg Classico", "ICEBERGCLASSICO", false},
         {"#e4eef4", "#ffffff", "#d2e3ec", "#14232c", "#3d8fb8", "#94b8cb"}},
        {{"Slate Classico", "SLATECLASSICO", false},
         {"#dde1e6", "#ffffff", "#c9d0d8", "#1b2128", "#5a6b7d", "#8e9aa7"}},
        {{"Aqua Light Slate", "AQUALIGHTSLATE", false},
         {"#e9eff2", "#ffffff", "#d3e4ea", "#17262c", "#2f9db5", "#8fb9c6"}},
        {{"Sky", "SKY", false}, {"#eaf4fc", "#ffffff", "#cfe6f8", "#10243a", "#3a8ee6", "#8db9e3"}},
        {{"Glossy", "GLOSSY", true}, {"#2b2b2b", "#1f1f1f", "#3d3d3d", "#e8e8e8", "#5c9ded", "#5a5a5a"}},
        {{"Glow", "GLOW", true}, {"#1f2329", "#171a1f", "#2d333b", "#dde6ee", "#33b8e0", "#3f4a56"}},
        {{"Tablet Dark", "TABLETDARK", true},
         {"#262a33", "#1d2027", "#353b47", "#e8eaed", "#4f8cd6", "#4a5161"}},
    };
    return kEntries;
}

QPalette paletteFor(const StyleEntry& e) {
    const StyleColours& c = e.colours;
    const QColor window(c.window), base(c.base), button(c.button), text(c.text), highlight(c.highlight);
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    // Alternate rows need a visible step from the base: a dark base is lightened by 15 percent, so
    // Glossy's grey 31 becomes about 35, while a light style reuses its tinted window colour.
    p.setColor(QPalette::AlternateBase, e.style.dark ? base.lighter(115) : window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, QColor(Qt::white));
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    // Moves the text colour towards the background from either side: Glossy's brightest channel
    // falls from 232 to about 145, and Sky's rises from 58 to about 145.
    p.setColor(QPalette::PlaceholderText, e.style.dark ? text.darker(160) : text.lighter(250));
    p.setColor(QPalette::Link, highlight);
    const QColor disabled = e.style.dark ? text.darker(180) : QColor(0x9a, 0x9a, 0x9a);
    // The calls above name no colour group and so set the disabled group too; these overrides must
    // come after them or they would be lost.
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    p.setColor(QPalette::Disabled, QPalette::Text, disabled);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    return p;
}

// Buttons, group boxes and grid headers get the style's shapes; everything
// else keeps the palette. The grids take their cell colours in
// applyGridColours. Fusion draws an unchecked radio button's ring from the
// window colour, which vanishes on a dark window: dark styles draw the ring
// in the text colour.
QString radioSheetFor(const StyleColours& c) {
    // The 11 pixel indicator and its 1 pixel border make 13 pixels, which a radius of 6 rounds to
    // a circle. The checked dot is a gradient: highlight colour out to half the radius, base
    // colour from 0.6, and the short blend between them softens the edge.
    return QStringLiteral(
               "QRadioButton::indicator { width: 11px; height: 11px; border: 1px solid %1;"
               " border-radius: 6px; background: %2; }"
               "QRadioButton::indicator:checked { background: qradialgradient(cx: 0.5, cy: 0.5,"
               " radius: 0.5, fx: 0.5, fy: 0.5, stop: 0 %3, stop: 0.5 %3, stop: 0.6 %2, stop: 1 %2); }"
               "QRadioButton::indicator:disabled { border-color: %4; }")
        .arg(QLatin1String(c.text), QLatin1String(c.base), QLatin1String(c.highlight),
             QLatin1String(c.border));
}

QString styleSheetFor(const StyleEntry& e) {
    const StyleColours& c = e.colours;
    const QColor button(c.button);
    // Hover and pressed move away from the button colour in steps: Glossy's grey 61 goes up to
    // about 76 and 88, while light buttons get darker.
    const QString hover = (e.style.dark ? button.lighter(125) : button.darker(108)).name();
    const QString pressed = (e.style.dark ? button.lighter(145) : button.darker(118)).name();
    // The radio rules are appended for dark styles only, so light ones keep Fusion's own
    // indicator.
    return QStringLiteral(
               "QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 3px; padding: "
               "2px 6px; }"
               "QPushButton:hover { background: %4; }"
               "QPushButton:pressed { background: %5; }"
               "QPushButton:disabled { color: #8a8a8a; }"
               "QGroupBox { border: 1px solid %3; border-radius: 3px; margin-top: 8px; }"
               "QGroupBox::title { subcontrol-origin: margin; left: 7px; padding: 0 2px; }"
               "QHeaderView::section { background: %1; color: %2; border: 0; border-right: 1px solid %3;"
               " border-bottom: 1px solid %3; padding: 0 3px; }"
               "QFrame[glxGamePanel=\"true\"] { background-color: #00ff00; color: #000000; border: 1px solid "
               "%3; }"
               "QFrame[glxGamePanel=\"true\"] QCheckBox { color: #000000; }")
               .arg(QLatin1String(c.button), QLatin1String(c.text), QLatin1String(c.border), hover, pressed) +
           (e.style.dark ? radioSheetFor(c) : QString());
}

QString& activeName() {
    static QString name;
    return name;
}

} // namespace

const QList<VisualStyle>& visualStyles() {
    static const QList<VisualStyle> kStyles = [] {
        QList<VisualStyle> s;
        for (const StyleEntry& e : entries())
            s << e.style;
        return s;
    }();
    return kStyles;
}

QStringList visualStyleNames() {
    QStringList names;
    for (const VisualStyle& s : visualStyles())
        names << s.name;
    return names;
}

const VisualStyle* findVisualStyle(const QString& name) {
    for (const VisualStyle& s : visualStyles())
        if (s.name == name) return &s;
    return nullptr;
}

bool activateVisualStyle(const QString& name) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // With no application object, or one that is not a QApplication, the result is the same false
    // as for an unknown name.
    if (!app) return false;
    for (const StyleEntry& e : entries()) {
        if (e.style.name != name) continue;
        // Fusion draws from the palette alone, so every style looks the same
        // on every desktop.
        if (QString::compare(app->style()->name(), QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
            app->setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        app->setPalette(paletteFor(e));
        app->setStyleSheet(styleSheetFor(e));
        activeName() = name;
        // allWidgets also returns hidden widgets, so grids in closed windows that still exist are
        // recoloured too; a grid created later is not covered by this loop.
        for (QWidget* w : QApplication::allWidgets())
            if (auto* grid = qobject_cast<GridView*>(w)) applyGridColours(*grid);
        return true;
    }
    return false;
}

QString activeVisualStyle() {
    return activeName();
}

void styleWebPage(QWebEnginePage& page) {
    const QPalette pal = QApplication::palette();
    const QColor base = pal.color(QPalette::Base);
    page.setBackgroundColor(base);
    // The colours are QColor names (#rrggbb) and go in as text content, so
    // nothing from the page or the settings can reach the script.
    const QString css =
        QStringLiteral("html, body { background-color: %1 !important; color: %2 !important; }"
                       " a { color: %3 !important; }")
            .arg(base.name(), pal.color(QPalette::Text).name(), pal.color(QPalette::Link).name());
    // The fixed id lets a repeated call on the same document replace the old rules instead of
    // adding a second element. The CSS sits inside single quotes on one line, so it must not gain
    // a quote, a backslash or a line break.
    const QString script =
        QStringLiteral("(function() { var id = 'glx-visual-style'; var s = document.getElementById(id);"
                       " if (!s) { s = document.createElement('style'); s.id = id;"
                       " (document.head || document.documentElement).appendChild(s); }"
                       " s.textContent = '%1'; })();")
            .arg(css);
    page.runJavaScript(script);
}

} // namespace glx::ui
