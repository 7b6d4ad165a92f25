#pragma once

#include "core/grid_model.h"
#include "core/log_sink.h"
#include "voice/voice_assignment.h"
#include "voice/voice_catalogue.h"
#include "voice/voice_pipeline.h"

#include <QStringList>

#include <ostream>

// Readable QString values in assertion messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace glx::voice::test {

struct ListLog : core::LogSink {
    void append(const QString& line) override { lines.append(line); }
    QStringList lines;
};

// The main window's grids as the voice assignment sees them: one game in
// GridGames, the catalogue in GridVoice, and an empty preset grid.
struct AssignmentFixture {
    AssignmentFixture()
        : gridGames(core::gridGamesColumns()), gridSetVoice(core::gridSetVoiceColumns(true)),
          gridVoice(core::gridVoiceColumns()), pipeline(&log) {
        const int g = gridGames.addRow();
        gridGames.setCell(g, QStringLiteral("GG_Game"), QStringLiteral("Fallout 4"));
        gridGames.setCell(g, QStringLiteral("GG_idGame"), QStringLiteral("12"));
        setPresetInUse(true);
        fillVoiceGrid(gridVoice, pipeline.catalogue());
    }

    void setPresetInUse(bool on) { gridGames.setCell(0, QStringLiteral("GG_Status"), on ? "1" : "0"); }

    // A preset row as the file holds it: type, voice caption, NPC list, six settings.
    void addPresetRow(const QString& type, const QString& voice, const QString& npcs,
                      const QStringList& settings) {
        const int r = gridSetVoice.addRow();
        const QStringList cells =
            QStringList{QString::number(r + 1), type, "11", voice, "100", "0", "10", npcs} + settings;
        for (int c = 0; c < cells.size(); ++c)
            gridSetVoice.setCell(r, c, cells[c]);
    }

    AssignmentGrids grids(int selectVoice = 0) const {
        return {gridGames, gridSetVoice, gridVoice, pipeline.catalogue(), 0, selectVoice};
    }

    ListLog log;
    core::GridModel gridGames;
    core::GridModel gridSetVoice;
    core::GridModel gridVoice;
    VoicePipeline pipeline;
};

} // namespace glx::voice::test
