#pragma once

#include "capture/geometry.h"
#include "core/grid_model.h"
#include "core/sys_record.h"

#include <QString>
#include <QStringList>

namespace glx::scan {

class ScanHost;

inline const QString kScanOn = QStringLiteral("on");
inline const QString kScanOff = QStringLiteral("off");

// Offset from the game window's client origin and size of the captured area.
struct SubtitleRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    friend bool operator==(const SubtitleRect&, const SubtitleRect&) = default;
};

// Program-wide state of the scan loop, owned by the main window and living as
// long as it. UI thread only; the scan state text is the only stop signal.
struct ScanState {
    QString scanState = kScanOff;
    capture::GameWindowGeometry geometry;
    // Keeps its value when no layout row applies; 0,0,0,0 until one has.
    SubtitleRect rect;
    // Cycle start to the acceptance of the last voiced line, in seconds;
    // survives cycles and runs.
    double recognitionTimeSec = 0.0;
    QString speakerName;
    // Last computed aspect class; empty until a profile computes one.
    QString aspectClass;
    int hotkeyLatch = 0;
    // Game title sent with every speech request; refreshed every cycle.
    QString gameTitle;
    QStringList commonDictionary;
    QStringList gameDictionary;
    // Matching-window count of the last title search.
    int matchingWindows = 0;
    // OCR answers the running profile took from an identical earlier image
    // instead of the engine; 0 at the start of every run.
    int recognitionsReused = 0;
    // Whether the last window search of the running profile found the game's
    // window: -1 before the first search of a run, else 0 or 1. The log
    // reports a change of it once.
    int gameWindowFound = -1;
    // Monotonic time (ms) until which the current cycle is paced, or -1. The
    // pacing wait is taken at the end of the cycle, after the line has been
    // voiced, so it caps the cycle rate without holding back the speech.
    qint64 pacedUntilMs = -1;
};

// What a profile loop works with: the host, the settings record, the games
// and voice grids and the program-wide scan state. All references outlive
// the loop.
struct ScanContext {
    ScanHost& host;
    core::TSysRecord& sys;
    const core::GridModel& gridGames;
    const core::GridModel& gridVoice;
    ScanState& state;
    // The title of the selected game (the dispatch key of Start).
    QString selectedGame;
};

} // namespace glx::scan
