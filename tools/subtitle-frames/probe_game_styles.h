#pragma once

#include "frame_generator.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace glx::framegen {

// The five games whose profiles test the screen before they capture draw
// their own dialogue boxes, panels and frames where the probes look: Elex,
// the two Divinity games, Pathfinder - Kingmaker and Neverwinter Nights EE.
// `mode` chooses the Divinity input layout ("keyboard", the
// default, or "gamepad"; "gamepad-right" puts the "Divinity - Original Sin"
// box of two players on the right half) and the Neverwinter interface scale
// ("x1" .. "x4", default "x2").
bool isProbeGame(const QString& game);
QStringList probeGames();
// The modes worth drawing for a game: both Divinity input layouts, the four
// Neverwinter scales; one empty mode for the others.
QStringList probeGameModes(const QString& game);
std::vector<QSize> probeGameSizes(const QString& game);
// The area the profile captures for the line, in client coordinates.
std::optional<QRect> probeGameRect(const QString& game, QSize windowSize, const QString& mode = QString());
// A full client-area frame, or a null image with `error`.
QImage renderProbeGameFrame(const FrameRequest& request, const QString& mode, QString* error = nullptr);

} // namespace glx::framegen
