#pragma once

#include "voice/play_slots.h"
#include "voice/voice_catalogue.h"

#include <QString>
#include <QVector>

namespace glx::core {
class GridModel;
class LogSink;
} // namespace glx::core

namespace glx::voice {

// What the assignment reads from the main window's grids and settings.
// All references are UI-thread objects; the struct is built per call.
struct AssignmentGrids {
    const core::GridModel& gridGames;    // GG_Status of row selectGames says whether the preset is in use
    const core::GridModel& gridSetVoice; // the selected game's preset rows (columns 0..13[,14])
    const core::GridModel& gridVoice;    // the voice catalogue as filled by fillVoiceGrid()
    const QVector<TArrVoices>& catalogue;
    int selectGames = 0;
    int selectVoice = 0; // row of the default voice
};

// The voice chosen for one speaker.
struct VoiceChoice {
    QString npcType;    // "Тип NPC" of the preset row used; empty when none
    int voiceIndex = 0; // 0-based catalogue index
    QString vendor;
    QString voice; // vendor voice identifier
    SoundSettings settings;
};

// Steps 1 and 2 of the voice assignment: starts from the default voice with
// neutral settings, then (when the game's preset is in use) searches the
// preset rows by their lower-cased NPC lists with exact comparison, and
// falls back to the rows whose NPC list is "-". Last match wins. Every named
// match writes an empty line, "----- Vol=" and "----- Temp=" to `log`.
VoiceChoice chooseVoice(const QString& speaker, const AssignmentGrids& grids, core::LogSink* log);

} // namespace glx::voice
