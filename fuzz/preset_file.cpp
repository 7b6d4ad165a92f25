// The voice preset reader: any bytes fill the grid; the lines written from
// it fill the same grid again.
#include "core/preset_file.h"
#include "core/text_file.h"

#include <cstdint>
#include <cstdlib>

using namespace glx::core;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    GridModel grid(gridSetVoiceColumns(false));
    fillPresetGrid(grid, decodeDataFile(bytes));
    const QStringList lines = presetLines(grid);
    if (lines.size() != grid.rows()) std::abort();

    GridModel again(gridSetVoiceColumns(false));
    fillPresetGrid(again, lines.join(QStringLiteral("\r\n")));
    // Row numbers restart from the written lines; the other cells survive.
    if (again.rows() != grid.rows()) std::abort();
    for (int r = 0; r < grid.rows(); ++r)
        if (again.rowCells(r).mid(1, kPresetFileColumns - 1) !=
            grid.rowCells(r).mid(1, kPresetFileColumns - 1))
            std::abort();
    return 0;
}
