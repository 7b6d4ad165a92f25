#pragma once

// The two versions of each file that glx-save-loop saves in turn, and the
// check that a file on disk is exactly one of them, whole.

#include "core/games_table.h"
#include "core/grid_model.h"
#include "core/ini_file.h"
#include "core/preset_file.h"
#include "core/text_file.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace glx::test::save_loop {

enum class Kind { Settings, Preset, Games };

inline bool kindFromName(const QString& name, Kind* kind) {
    if (name == QLatin1String("settings"))
        *kind = Kind::Settings;
    else if (name == QLatin1String("preset"))
        *kind = Kind::Preset;
    else if (name == QLatin1String("games"))
        *kind = Kind::Games;
    else
        return false;
    return true;
}

// Sizes make a save take long enough (tens of kilobytes) for kills to land
// inside it.
inline core::IniFile settings(int version) {
    core::IniFile ini;
    for (int s = 0; s < 8; ++s)
        for (int k = 0; k < 150; ++k)
            ini.writeString(QStringLiteral("Section%1").arg(s), QStringLiteral("Key%1").arg(k),
                            QStringLiteral("версия %1, значение %2 — ").arg(version).arg(k).repeated(2));
    return ini;
}

inline std::unique_ptr<core::GridModel> preset(int version) {
    auto grid = std::make_unique<core::GridModel>(core::gridSetVoiceColumns(false));
    for (int r = 0; r < 400; ++r) {
        const int row = grid->addRow();
        for (int c = 0; c < core::kPresetFileColumns && c < grid->columnCount(); ++c)
            grid->setCell(row, c, QStringLiteral("в%1 ячейка %2/%3").arg(version).arg(r).arg(c));
    }
    return grid;
}

// The games table's lines before any status is written.
inline QStringList gamesBase() {
    QStringList lines{QStringLiteral("GG_Game^GG_idGame^GG_Text^GG_Status^x^On^y")};
    for (int r = 1; r < core::kGamesTableRows; ++r)
        lines << QStringLiteral("Игра %1^%1^Описание игры номер %1^0^^On^").arg(r);
    return lines;
}

// The grid whose statuses a save copies into the table: all `version`.
inline std::unique_ptr<core::GridModel> gamesGrid(int version) {
    auto grid = std::make_unique<core::GridModel>(core::gridGamesColumns());
    for (int r = 1; r < core::kGamesTableRows; ++r) {
        const int row = grid->addRow();
        grid->setCell(row, QStringLiteral("GG_Game"), QStringLiteral("Игра %1").arg(r));
        grid->setCell(row, QStringLiteral("GG_Status"), QString::number(version));
    }
    return grid;
}

// One save of `version` with the program's own save function.
inline bool save(Kind kind, const QString& path, int version, QString* error) {
    switch (kind) {
    case Kind::Settings: {
        core::IniFile ini = settings(version);
        ini.setPath(path);
        return ini.save(error);
    }
    case Kind::Preset:
        return core::savePreset(*preset(version), path, error);
    case Kind::Games:
        return core::saveGamesTable(*gamesGrid(version), path, error);
    }
    return false;
}

// The version (0 or 1) the file at `path` holds, read back with the
// program's readers; -1 when it is missing, cut or mixed.
inline int versionOnDisk(Kind kind, const QString& path) {
    QByteArray bytes;
    if (!core::readFileBytes(path, bytes)) return -1;
    for (int v : {0, 1}) {
        switch (kind) {
        case Kind::Settings: {
            core::IniFile ini;
            ini.setBytes(bytes);
            if (ini.toBytes() == settings(v).toBytes()) return v;
            break;
        }
        case Kind::Preset: {
            core::GridModel grid(core::gridSetVoiceColumns(false));
            core::fillPresetGrid(grid, core::decodeDataFile(bytes));
            auto expected = preset(v);
            if (grid.rows() != expected->rows()) break;
            bool same = true;
            for (int r = 0; r < grid.rows() && same; ++r)
                same = grid.rowCells(r).mid(1, core::kPresetFileColumns - 1) ==
                       expected->rowCells(r).mid(1, core::kPresetFileColumns - 1);
            if (same) return v;
            break;
        }
        case Kind::Games: {
            QStringList lines = gamesBase();
            for (int r = 1; r < lines.size(); ++r)
                lines[r].replace(QStringLiteral("^0^^On^"), QStringLiteral("^%1^^On^").arg(v));
            if (core::gamesTableLines(core::parseGamesTable(core::decodeDataFile(bytes))) ==
                core::gamesTableLines(core::parseGamesTable(lines.join(QStringLiteral("\r\n")))))
                return v;
            break;
        }
        }
    }
    return -1;
}

} // namespace glx::test::save_loop
