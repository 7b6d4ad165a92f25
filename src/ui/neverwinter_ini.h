#pragma once

#include <QString>
#include <QStringList>

namespace glx::ui {

// Where the game keeps "Neverwinter Nights/nwn.ini", in this order: the
// native Linux game under the user's data folder (~/.local/share), the
// Windows game run through Wine or Proton under a Documents folder (the
// user's own, the Wine prefix's, Steam's Proton prefix of the game).
QStringList neverwinterIniCandidates();
// The candidates that exist, in the same order.
QStringList neverwinterIniFiles();
// The first existing candidate, else the native game's place.
QString neverwinterIniPath();

// 2 when the file is missing (or cannot be read), 1 when it contains
// "FullScreen=1", otherwise 0.
int neverwinterState(const QString& iniPath = neverwinterIniPath());

inline const QString kNeverwinterOfferWindowed = QStringLiteral("Запускать Nevervinter в оконном режиме");
inline const QString kNeverwinterOfferFullScreen =
    QStringLiteral("Запускать Nevervinter в полноэкранном режиме");

} // namespace glx::ui
