#include "voice/voice_assignment.h"

#include "core/grid_model.h"
#include "core/log_sink.h"

#include <QLocale>

namespace glx::voice {

namespace {

// Preset grid columns used here (positions fixed by the preset file format).
constexpr int kColType = 1;
constexpr int kColVoice = 3;
constexpr int kColNpcList = 7;
constexpr int kColVol = 8;

// NPC list entries: ",list," lower-cased with the locale's rules, split at
// commas, empty entries skipped.
QStringList npcEntries(const QString& list) {
    const QString lowered = QLocale::system().toLower(QStringLiteral(",") + list + QStringLiteral(","));
    return lowered.split(u',', Qt::SkipEmptyParts);
}

// Applies preset row `row` through every GridVoice row carrying its voice
// caption. Returns true when at least one GridVoice row matched.
bool applyRow(const AssignmentGrids& g, int row, VoiceChoice& choice, core::LogSink* log) {
    const QString caption = g.gridSetVoice.cell(row, kColVoice);
    bool any = false;
    for (int v = 0; v < g.gridVoice.rows(); ++v) {
        if (g.gridVoice.cell(v, QStringLiteral("GV_Golos")) != caption) continue;
        any = true;
        choice.voiceIndex = g.gridVoice.cell(v, QStringLiteral("GV_Num")).toInt() - 1;
        choice.vendor = g.gridVoice.cell(v, QStringLiteral("GV_Pro"));
        choice.voice = g.gridVoice.cell(v, QStringLiteral("GV_APIGolos"));
        choice.settings = {g.gridSetVoice.cell(row, kColVol),     g.gridSetVoice.cell(row, kColVol + 1),
                           g.gridSetVoice.cell(row, kColVol + 2), g.gridSetVoice.cell(row, kColVol + 3),
                           g.gridSetVoice.cell(row, kColVol + 4), g.gridSetVoice.cell(row, kColVol + 5)};
        choice.npcType = g.gridSetVoice.cell(row, kColType);
        if (log) {
            log->append(QString());
            log->append(QStringLiteral("----- Vol=") + choice.settings.volume);
            log->append(QStringLiteral("----- Temp=") + choice.settings.tempo);
        }
    }
    return any;
}

} // namespace

VoiceChoice chooseVoice(const QString& speaker, const AssignmentGrids& g, core::LogSink* log) {
    VoiceChoice choice;
    choice.settings = SoundSettings::neutral();
    // A saved default row beyond the catalogue falls back to the first voice
    // (start-up does the same), so a bad setting never indexes past the end.
    const int def = (g.selectVoice >= 0 && g.selectVoice < g.catalogue.size()) ? g.selectVoice : 0;
    choice.voiceIndex = def;
    if (!g.catalogue.isEmpty()) {
        choice.vendor = g.catalogue[def].Vendor;
        choice.voice = g.catalogue[def].Voice;
    }

    if (g.gridGames.cell(g.selectGames, QStringLiteral("GG_Status")) != QStringLiteral("1")) return choice;

    bool matched = false;
    for (int row = 0; row < g.gridSetVoice.rows(); ++row) {
        const QStringList entries = npcEntries(g.gridSetVoice.cell(row, kColNpcList));
        for (const QString& entry : entries) {
            if (entry != speaker) continue;
            matched = applyRow(g, row, choice, log) || matched;
        }
    }
    if (matched) return choice;

    for (int row = 0; row < g.gridSetVoice.rows(); ++row) {
        if (g.gridSetVoice.cell(row, kColNpcList) != QStringLiteral("-")) continue;
        applyRow(g, row, choice, nullptr);
    }
    return choice;
}

} // namespace glx::voice
