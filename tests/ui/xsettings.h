#pragma once
// The screen scale a desktop publishes through its settings daemon (the
// XSETTINGS "Xft/DPI" value), for tests that change it while the program runs.
#include <QByteArray>

namespace glx::ui::test {

// Writes the daemon's configuration: `dpi` dots per inch.
bool writeXSettingsDpi(const QByteArray& confPath, int dpi);
// True once a settings daemon owns the selection of screen 0.
bool waitForXSettings();
// Publishes a new scale through the daemon started by the tests' main().
bool changeXSettingsDpi(int dpi);

} // namespace glx::ui::test
