/*
 * Prints a line on standard error when a window or a marked panel is shown or hidden, and when a
 * window becomes active. One event filter on the application sees the events before their
 * receivers do, picks out the widgets worth reporting and lets each event continue.
 */
#include "ui/window_events.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMainWindow>
#include <QWidget>
#include <cstdio>

namespace glx::ui {

namespace {

constexpr const char* kReported = "glxReportVisibility";

QString describe(const QWidget* w) {
    QString name = w->objectName();
    if (name.isEmpty()) name = QString::fromLatin1(w->metaObject()->className());
    if (w->isWindow() && !w->windowTitle().isEmpty()) name += QStringLiteral(" «%1»").arg(w->windowTitle());
    return name;
}

// Windows a person deals with: the main window, dialogs and message boxes,
// and any named top-level widget. Tooltips, menus and list pop-ups are not.
bool isReportedWindow(const QWidget* w) {
    if (!w->isWindow()) return false;
    const Qt::WindowType type = w->windowType();
    // Tested before the object name, so a menu or tooltip that has a name is still left out.
    if (type == Qt::ToolTip || type == Qt::Popup) return false;
    return qobject_cast<const QDialog*>(w) != nullptr || qobject_cast<const QMainWindow*>(w) != nullptr ||
           !w->objectName().isEmpty();
}

} // namespace

void reportVisibility(QWidget* widget) {
    widget->setProperty(kReported, true);
}

void reportEvent(const QString& what) {
    std::fprintf(stderr, "murmurix: %s\n", qUtf8Printable(what));
}

bool WindowEventReporter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Hide && type != QEvent::WindowActivate) return false;
    if (!watched->isWidgetType()) return false;
    const auto* w = static_cast<const QWidget*>(watched);
    const bool window = isReportedWindow(w);
    if (!window && !w->property(kReported).toBool()) return false;
    switch (type) {
    case QEvent::Show:
        reportEvent(QStringLiteral("shown %1").arg(describe(w)));
        break;
    case QEvent::Hide:
        reportEvent(QStringLiteral("hidden %1").arg(describe(w)));
        break;
    default:
        // Qt also sends this event to the widgets inside an activated window, so a marked panel is
        // skipped here and only the window itself is named.
        if (window) reportEvent(QStringLiteral("active %1").arg(describe(w)));
        break;
    }
    return false;
}

void reportWindowEvents() {
    static WindowEventReporter* reporter = nullptr;
    // A call made before the application exists does nothing, and a later call can still install
    // the filter.
    if (reporter != nullptr || qApp == nullptr) return;
    reporter = new WindowEventReporter(qApp);
    qApp->installEventFilter(reporter);
}

} // namespace glx::ui
