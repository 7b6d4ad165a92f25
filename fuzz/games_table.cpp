// The games table: any bytes parse into 1001 rows of at least 7 fields;
// the lines written back parse into the same table, and the grid fills.
#include "core/games_table.h"
#include "core/text_file.h"

#include <cstdint>
#include <cstdlib>

using namespace glx::core;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const GamesTable table = parseGamesTable(decodeDataFile(bytes));
    if (table.rows.size() != kGamesTableRows) std::abort();
    for (const QStringList& row : table.rows)
        if (row.size() < kGamesTableFields) std::abort();

    const QStringList lines = gamesTableLines(table);
    const GamesTable reread = parseGamesTable(lines.join(QStringLiteral("\r\n")));
    if (gamesTableLines(reread) != lines) std::abort();

    GridModel grid(gridGamesColumns());
    const GamesLoadResult res = fillGamesGrid(grid, table, QStringLiteral("ru"));
    if (res.listed != grid.rows() || res.listed >= kGamesTableRows) std::abort();
    return 0;
}
