#pragma once
// Murmurix says on standard error which of its windows and panels appear,
// disappear and take the focus, and when the hotkey fires: a person reading
// the session's journal, and scripts driving the real window, see what the
// program did with a click or a key without reading the screen.
#include <QObject>
#include <QString>

class QWidget;

namespace glx::ui {

// Marks a widget inside a window (a panel shown on demand) whose showing and
// hiding is reported like a window's.
void reportVisibility(QWidget* widget);

// One line on standard error, "murmurix: " in front.
void reportEvent(const QString& what);

class WindowEventReporter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Installs the reporter on the application (once).
void reportWindowEvents();

} // namespace glx::ui
