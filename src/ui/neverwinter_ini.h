#pragma once

#include <QString>

namespace glx::ui {

// The game's settings file: the user's Documents folder +
// "/Neverwinter Nights/nwn.ini" (relative when no Documents folder is known).
QString neverwinterIniPath();

// 2 when the file is missing (or cannot be read), 1 when it contains
// "FullScreen=1", otherwise 0.
int neverwinterState(const QString& iniPath = neverwinterIniPath());

inline const QString kNeverwinterOfferWindowed = QStringLiteral("Запускать Nevervinter в оконном режиме");
inline const QString kNeverwinterOfferFullScreen =
    QStringLiteral("Запускать Nevervinter в полноэкранном режиме");

} // namespace glx::ui
