#pragma once

#include <QString>
#include <QStringList>

class QWebEnginePage;

namespace glx::ui {

// One of the program's eight visual styles. A style is a Qt palette plus a
// style sheet; activating it restyles every window of the program at once.
struct VisualStyle {
    QString name;         // as the settings window shows it, e.g. "Aqua Light Slate"
    QString resourceName; // upper case without blanks, e.g. "AQUALIGHTSLATE"
    bool dark = false;
};

// The eight styles, light ones first, in the settings window's order.
const QList<VisualStyle>& visualStyles();
QStringList visualStyleNames();
// nullptr when `name` is none of the eight (exact comparison).
const VisualStyle* findVisualStyle(const QString& name);

// The style active when the program starts, before any window exists.
inline const QString kStartVisualStyle = QStringLiteral("Aqua Light Slate");

// Makes the named style active for the whole application (UI thread, after
// the QApplication exists). An unknown name changes nothing and returns false.
bool activateVisualStyle(const QString& name);
// Name of the active style; empty before the first activation.
QString activeVisualStyle();

// Gives a loaded page the active style's background and text colours (a
// style element of the program's own at the end of the page's head). Call
// after every load and after every change of style.
void styleWebPage(QWebEnginePage& page);

} // namespace glx::ui
