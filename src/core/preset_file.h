#pragma once

#include "core/grid_model.h"

#include <QString>

namespace glx::core {

// A voice preset file: one "^"-separated line per preset row, cells from
// column 0 on (columns of gridSetVoiceColumns()), no header; read like the
// games table, written as UTF-8 with a byte-order mark and CR LF.

inline const QString kPresetSavedMessage = QStringLiteral("Файл сохранён!");

struct PresetLoadResult {
    bool ok = false;      // false: the file is absent or cannot be read (the grid stays empty)
    bool missing = false; // the file does not exist (normal for a game without a preset)
    QString error;
    int rows = 0;
};

// Clears `grid`, then adds one row per non-empty line: column 0 = the line's
// index (empty lines counted) + 1, columns 1.. from the fields; empty fields
// and fields beyond the grid's last column leave nothing. An empty `path`
// (no safe file name for the game) counts as a missing file.
PresetLoadResult loadPreset(GridModel& grid, const QString& path);
void fillPresetGrid(GridModel& grid, const QString& text);

// Columns 0..13 of a preset grid are the file's fields; the main window's
// copy has a further column that no file holds.
inline constexpr int kPresetFileColumns = 14;

// Writes every row of `grid`, its cells of columns 0..13 joined by "^". A cell's own "^"
// or line breaks would split it into other cells on the next load; they are
// written as blanks. Replaces the file atomically; on success `message` (if
// given) receives kPresetSavedMessage for the UI to show.
bool savePreset(const GridModel& grid, const QString& path, QString* error = nullptr,
                QString* message = nullptr);
// The lines savePreset() writes.
QStringList presetLines(const GridModel& grid);

} // namespace glx::core
