#pragma once

#include <optional>

namespace glx::ui {

// Bands of the screen scale percentage; the lower bound belongs to the band.
enum class ScaleBand { B100, B125, B150, B175, B200, B225, B250, B300, B350 };

// Percentage of a pixels-per-inch value: Round(dpi x 100 / 96), ties to even.
int scalePercent(int dpi);

// Band of a current (new) percentage: every percentage has one.
ScaleBand scaleBand(int percent);

// Band of a start percentage: as scaleBand(), but nothing above 375 %.
std::optional<ScaleBand> startScaleBand(int percent);

// Browser zoom level (Chromium steps: 0 is 100 %, each step is a factor 1.2)
// for a window that started at `startDpi` and is now at `newDpi`.
double browserZoomLevel(int startDpi, int newDpi);

// Zoom level of the one-shot start-up zoom: 1.0 when both the start and the
// current scale lie in 113..137 %, else 0.
double startupZoomLevel(int startDpi, int currentDpi);

// Factor for QWebEngineView::setZoomFactor: 1.2 ^ level.
double zoomFactorForLevel(double level);

// Zoom factor to set on a browser whose page Qt already scales by the
// screen's device-pixel ratio. The table's level for a move from `startDpi`
// to `newDpi`, counted from the level it gives when the scale stays the same,
// is what the page should grow by; Qt already grew it by newDpi / startDpi,
// so only the rest is applied (about 1 at every scale, exactly 1 while the
// scale has not changed since start). A start with no row gives 1.
double browserZoomFactor(int startDpi, int newDpi);

} // namespace glx::ui
