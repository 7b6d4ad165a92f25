/*
 * Turns the games file into a table of fixed size, fills the games grid from it and writes changed
 * statuses back. Loading runs from bytes through decoding and parseGamesTable() to
 * fillGamesGrid(), which takes only the listed games. Saving does not rebuild the file from the
 * grid, which lacks the unlisted games; it reads the file again, replaces the status field and
 * joins the rows back into lines.
 */
#include "core/games_table.h"

#include "core/game_files.h"
#include "core/text_file.h"

#include <QFileInfo>

namespace glx::core {

namespace {

const QString kOn = QStringLiteral("On");
// Header names of the fields the loader places by name.
const QStringList kNamedFields = {QStringLiteral("GG_idGame"), QStringLiteral("GG_Game"),
                                  QStringLiteral("GG_Status"), QStringLiteral("GG_Text")};

} // namespace

GamesTable parseGamesTable(const QString& text) {
    GamesTable t;
    t.rows.resize(kGamesTableRows);
    t.extraFields.resize(kGamesTableRows);
    const QStringList lines = splitLines(text);
    for (int n = 0; n < lines.size(); ++n) {
        if (n >= kGamesTableRows) {
            t.extraLines << lines[n];
            continue;
        }
        // An empty line has no fields.
        QStringList fields = lines[n].isEmpty() ? QStringList() : lines[n].split('^');
        // A line "a^b^c^d^e^f^g^h^i" splits into nine fields: the first seven become the row, and
        // "h" and "i" go to extraFields under the same index, from where gamesTableLines() appends
        // them again.
        if (fields.size() > kGamesTableFields) {
            t.extraFields[n] = fields.mid(kGamesTableFields);
            fields = fields.mid(0, kGamesTableFields);
        }
        t.rows[n] = fields;
    }
    // Pads short and absent lines so that saveGamesTable() can index title and status without a
    // size check. A line "a^b" gains five empty fields and is therefore saved as "a^b^^^^^".
    for (QStringList& row : t.rows)
        while (row.size() < kGamesTableFields)
            row << QString();
    return t;
}

bool readGamesTable(const QString& path, GamesTable& table, QString* error) {
    QByteArray bytes;
    if (!readFileBytes(path, bytes, error)) return false;
    table = parseGamesTable(decodeDataFile(bytes));
    return true;
}

QString gameSettingIcon(const QString& status, bool presetExists) {
    if (status == QLatin1String("0")) return presetExists ? QStringLiteral("4") : QStringLiteral("2");
    if (status == QLatin1String("1")) return presetExists ? QStringLiteral("5") : QStringLiteral("3");
    return {};
}

GamesLoadResult fillGamesGrid(GridModel& grid, const GamesTable& table, const QString& langVoice) {
    GamesLoadResult res;
    res.ok = true;
    grid.clear();
    const QStringList& header = table.rows.value(0);
    for (int r = 1; r < table.rows.size() && r < kGamesTableRows; ++r) {
        const QStringList& fields = table.rows[r];
        if (fields.value(kGamesFieldListed) != kOn) continue;
        const int row = grid.addRow();
        // The number counts grid rows, not table rows, so games that are not listed leave no gaps.
        grid.setCell(row, QStringLiteral("GG_Num"), QString::number(row + 1));
        for (int f = 0; f < kGamesTableFields; ++f) {
            const QString name = header.value(f);
            if (kNamedFields.contains(name)) grid.setCell(row, name, fields.value(f));
        }
        // Decided once every named field is placed, so the header's column
        // order does not matter.
        const QString title = grid.cell(row, QStringLiteral("GG_Game"));
        const QString preset = presetFilePath(langVoice, title);
        // A title that cannot form a file name counts as having no preset, and so does a directory
        // that bears the preset's name.
        const bool presetExists = !preset.isEmpty() && QFileInfo(preset).isFile();
        grid.setCell(row, QStringLiteral("GG_Setting"),
                     gameSettingIcon(grid.cell(row, QStringLiteral("GG_Status")), presetExists));
        grid.setCell(row, QStringLiteral("GG_SlovarGame"), QStringLiteral("11"));
    }
    res.listed = grid.rows();
    res.comment = QStringLiteral("Найдено игр: ") + QString::number(res.listed);
    return res;
}

GamesLoadResult loadGamesTable(GridModel& grid, const QString& path, const QString& langVoice) {
    // Cleared before the read, so a failed load leaves an empty grid instead of the games of an
    // earlier one.
    grid.clear();
    GamesTable table;
    GamesLoadResult res;
    if (!readGamesTable(path, table, &res.error)) return res;
    return fillGamesGrid(grid, table, langVoice);
}

QStringList gamesTableLines(const GamesTable& table) {
    QStringList lines;
    for (int r = 0; r < table.rows.size(); ++r) {
        const QStringList& row = table.rows[r];
        const QStringList extra = table.extraFields.value(r);
        // A line that holds anything at all is kept; only an all-empty row
        // becomes an empty line.
        const bool anything = !row.join(QString()).isEmpty() || !extra.isEmpty();
        // Seven empty fields would otherwise join to "^^^^^^", and each padded row that had no
        // line in the file would be saved as separators.
        lines << (anything ? (row + extra).join('^') : QString());
    }
    lines += table.extraLines;
    return lines;
}

bool saveGamesTable(const GridModel& grid, const QString& path, QString* error) {
    GamesTable table;
    if (!readGamesTable(path, table, error)) return false;
    const int titleCol = grid.columnIndex(QStringLiteral("GG_Game"));
    const int statusCol = grid.columnIndex(QStringLiteral("GG_Status"));
    for (QStringList& row : table.rows) {
        // Blank lines and padding rows have no title. A grid row with an empty title would match
        // them all and write its status into them.
        if (row[kGamesFieldTitle].isEmpty()) continue;
        for (int g = 0; g < grid.rows(); ++g)
            if (grid.cell(g, titleCol) == row[kGamesFieldTitle])
                row[kGamesFieldStatus] = grid.cell(g, statusCol);
    }
    return writeLinesAtomically(path, gamesTableLines(table), true, error);
}

} // namespace glx::core
