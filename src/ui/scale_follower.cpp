#include "ui/scale_follower.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace glx::ui {

namespace {

// The backing store is only sized again on a change of the widget's size:
// a one-pixel step there and back, with fixed-size windows let loose for it.
void redrawInNewScale(QWidget* w) {
    const QSize size = w->size();
    const QSize minimum = w->minimumSize();
    const QSize maximum = w->maximumSize();
    w->windowHandle()->resize(size);
    w->setMinimumSize(0, 0);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    w->resize(size.width() + 1, size.height());
    QPointer<QWidget> guard(w);
    QTimer::singleShot(0, w, [guard, size, minimum, maximum] {
        if (!guard) return;
        guard->resize(size);
        guard->setMinimumSize(minimum);
        guard->setMaximumSize(maximum);
        guard->update();
    });
}

void followScreen(QScreen* screen) {
    QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, qApp, [screen] {
        // After Qt has handled the change itself.
        QTimer::singleShot(0, qApp, [screen] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!w->isVisible() || w->windowHandle() == nullptr || w->windowHandle()->screen() != screen)
                    continue;
                if (w->windowHandle()->size() == w->size()) continue; // already in the new scale
                redrawInNewScale(w);
            }
        });
    });
}

} // namespace

void followScreenScaleChanges() {
    static bool installed = false;
    if (installed || qApp == nullptr) return;
    installed = true;
    for (QScreen* s : QGuiApplication::screens())
        followScreen(s);
    QObject::connect(qApp, &QGuiApplication::screenAdded, qApp, [](QScreen* s) { followScreen(s); });
}

} // namespace glx::ui
