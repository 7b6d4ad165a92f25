#pragma once

#include <functional>

class QWidget;

namespace glx::ui {

// Places the top-level window `w` centred on `main`: left = main left +
// (main outer width - w outer width) div 2, top likewise with heights. A
// window not shown yet is measured with the main window's frame margins.
void centreOnMainWindow(QWidget& w, const QWidget& main);

// Makes Esc close the top-level window `window`, as a dialog's Esc does.
void closeOnEscape(QWidget& window);
// Makes Esc anywhere in `window` run `action`.
void onEscape(QWidget& window, std::function<void()> action);

} // namespace glx::ui
