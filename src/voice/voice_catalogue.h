#pragma once

#include "voice/play_slots.h"

#include <QString>
#include <QVector>

namespace glx::core {
class GridModel;
}

namespace glx::voice {

// One voice of the voice catalogue.
struct TArrVoices {
    qint32 Id = 0;  // 0-based position in the catalogue
    QString Name;   // caption in GridVoice and in preset rows
    QString Lang;   // "RUS"
    QString Voice;  // vendor voice identifier sent to the speech server
    QString Vendor; // only "Yandex" voices are fetched and played
    bool Visible = true;
    QString sVolum;
    QString sTemp;
    QString sPitch;
    QString sFX125Hz;
    QString sFX1kHz;
    QString sFX8kHz;

    SoundSettings soundSettings() const { return {sVolum, sTemp, sPitch, sFX125Hz, sFX1kHz, sFX8kHz}; }
};

// The six built-in voices, in catalogue order, with neutral sound settings.
QVector<TArrVoices> buildVoiceCatalogue();

// Clears GridVoice (a model with gridVoiceColumns()) and adds one row per
// voice in catalogue order. UI thread.
void fillVoiceGrid(core::GridModel& gridVoice, const QVector<TArrVoices>& voices);

} // namespace glx::voice
