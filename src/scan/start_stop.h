#pragma once

#include "scan/scan_state.h"

namespace glx::scan {

inline const QString kStartCaption = QStringLiteral("СТАРТ     ");
inline const QString kStopCaption = QStringLiteral("СТОП      ");

// The log line of a Start on a game that has no scan profile yet; Start then
// leaves the program idle ("СТАРТ", games list enabled).
QString noProfileLogLine(const QString& game);

// The Start/Stop toggle of `TsBtn_Start`: a click, the hotkey, a profile loop
// that found several game windows and the OCR call's failure path all come
// here. Runs on the UI thread; on the Start path the selected game's profile
// loop runs inside this call, and pumped events may re-enter it.
void TsBtn_StartClick(ScanContext& ctx);

} // namespace glx::scan
