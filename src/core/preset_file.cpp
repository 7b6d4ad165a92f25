/*
 * Turns "^"-separated preset text into grid rows and grid rows back into such text. Loading reads
 * the bytes, decodes them and hands the text to the grid filler; saving builds the lines first and
 * passes them to the atomic writer. Column 0 is recomputed from the line's position on load, so
 * the number stored in the file is not used.
 */
#include "core/preset_file.h"

#include "core/text_file.h"

#include <QFileInfo>

namespace glx::core {

void fillPresetGrid(GridModel& grid, const QString& text) {
    grid.clear();
    const QStringList lines = splitLines(text);
    const int columns = grid.columnCount();
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty()) continue;
        const int row = grid.addRow();
        grid.setCell(row, 0, QString::number(i + 1));
        const QStringList fields = lines[i].split('^');
        // Field 0 is skipped because column 0 already holds the line number: on the first line,
        // "7^a^^b" gives "1", "a", an unset cell and "b".
        for (int j = 1; j < fields.size() && j < columns; ++j)
            if (!fields[j].isEmpty()) grid.setCell(row, j, fields[j]);
    }
}

PresetLoadResult loadPreset(GridModel& grid, const QString& path) {
    PresetLoadResult res;
    grid.clear();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        res.missing = true;
        return res;
    }
    QByteArray bytes;
    if (!readFileBytes(path, bytes, &res.error)) return res;
    fillPresetGrid(grid, decodeDataFile(bytes));
    res.ok = true;
    res.rows = grid.rows();
    return res;
}

QStringList presetLines(const GridModel& grid) {
    QStringList lines;
    for (int r = 0; r < grid.rows(); ++r) {
        QStringList cells = grid.rowCells(r).mid(0, kPresetFileColumns);
        // Only the copied cells change, one character for one, so the grid keeps its own text:
        // "a^b" is written as "a b".
        for (QString& c : cells)
            for (QChar& ch : c)
                if (ch == '^' || ch == '\r' || ch == '\n') ch = ' ';
        lines << cells.join('^');
    }
    return lines;
}

bool savePreset(const GridModel& grid, const QString& path, QString* error, QString* message) {
    if (path.isEmpty()) {
        if (error) *error = QStringLiteral("Недопустимое имя файла пресета");
        return false;
    }
    if (!writeLinesAtomically(path, presetLines(grid), true, error)) return false;
    if (message) *message = kPresetSavedMessage;
    return true;
}

} // namespace glx::core
