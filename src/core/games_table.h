#pragma once

#include "core/grid_model.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace glx::core {

// The games table "\presets\Games.csv": "^"-separated lines, line 1 the
// header, lines 2..1001 the games. In memory it is always 1001 rows of at
// least 7 fields; a line's fields beyond the seventh and lines beyond the
// 1001st are not interpreted but are kept (`extraFields`, `extraLines`) so
// that saving never drops what the user wrote.
inline constexpr int kGamesTableRows = 1001;
inline constexpr int kGamesTableFields = 7;
inline constexpr int kGamesFieldTitle = 0;
inline constexpr int kGamesFieldStatus = 3;
inline constexpr int kGamesFieldListed = 5;

struct GamesTable {
    QVector<QStringList> rows;        // kGamesTableRows × kGamesTableFields
    QVector<QStringList> extraFields; // per row: fields after the seventh
    QStringList extraLines;           // file lines after the 1001st
};

// Parses decoded text into the table.
GamesTable parseGamesTable(const QString& text);
// Reads and decodes the file (see decodeDataFile()). False with `error` when
// it cannot be opened.
bool readGamesTable(const QString& path, GamesTable& table, QString* error = nullptr);

struct GamesLoadResult {
    bool ok = false;
    QString error;   // the file-open error when !ok
    int listed = 0;  // rows put into the grid
    QString comment; // text for lbl_comment: "Найдено игр: " + listed
};

// `GG_Setting` icon index for a status and whether the preset file exists;
// empty for a status other than "0"/"1".
QString gameSettingIcon(const QString& status, bool presetExists);

// Fills `grid` (columns gridGamesColumns()) with the listed games of the
// table at `path`: rows whose field 5 is exactly "On", named fields placed by
// their header names, `GG_Setting` from the status and the preset file of
// `langVoice`, `GG_SlovarGame` "11". The grid is cleared first.
GamesLoadResult loadGamesTable(GridModel& grid, const QString& path, const QString& langVoice);
// The same over an already read table (no file access except the preset
// existence test).
GamesLoadResult fillGamesGrid(GridModel& grid, const GamesTable& table, const QString& langVoice);

// Re-reads the table at `path`, copies each grid row's `GG_Status` into
// field 3 of the table rows with the same title (the last matching grid row
// wins) and writes 1001 lines as UTF-8 with a byte-order mark and CR LF,
// atomically. A table that cannot be read is not rewritten (false, `error`).
bool saveGamesTable(const GridModel& grid, const QString& path, QString* error = nullptr);
// The lines saveGamesTable() writes for `table` after the statuses are copied.
QStringList gamesTableLines(const GamesTable& table);

} // namespace glx::core
