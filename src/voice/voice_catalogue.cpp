/*
 * Turns the built-in voice table into catalogue entries and writes a catalogue into the voice
 * grid. Table order becomes both the ids and the grid's row order. chooseVoice later finds a grid
 * row by its caption and reads the vendor, voice identifier and catalogue index back from it, so
 * the cells written here are its lookup data.
 */
#include "voice/voice_catalogue.h"

#include "core/grid_model.h"

namespace glx::voice {

namespace {

// The caption holds Cyrillic and is decoded as UTF-8; the voice identifier is plain ASCII, for
// which Latin-1 decoding is enough.
struct BuiltInVoice {
    const char* voice;
    const char* name;
};

// Catalogue order is the order of GridVoice rows and of preset choices.
constexpr BuiltInVoice kBuiltInVoices[] = {
    {"zahar", "Муж. 35лет - Zahar"}, {"ermil", "Муж. 50лет - Ermil"}, {"filipp", "Муж. 50лет - Filipp"},
    {"jane", "Жен. 15лет - Jane"},   {"omazh", "Жен. 50лет - Omazh"}, {"alena", "Жен. 35лет - Alena"},
};

} // namespace

QVector<TArrVoices> buildVoiceCatalogue() {
    QVector<TArrVoices> out;
    qint32 id = 0;
    for (const BuiltInVoice& b : kBuiltInVoices) {
        TArrVoices v;
        v.Id = id++;
        v.Name = QString::fromUtf8(b.name);
        v.Lang = QStringLiteral("RUS");
        v.Voice = QString::fromLatin1(b.voice);
        // assignVoice compares the vendor with this same constant and queues nothing for a voice
        // that has another one.
        v.Vendor = kVendorYandex;
        v.Visible = true;
        const SoundSettings n = SoundSettings::neutral();
        v.sVolum = n.volume;
        v.sTemp = n.tempo;
        v.sPitch = n.pitch;
        v.sFX125Hz = n.fx125Hz;
        v.sFX1kHz = n.fx1kHz;
        v.sFX8kHz = n.fx8kHz;
        out.push_back(v);
    }
    return out;
}

void fillVoiceGrid(core::GridModel& gridVoice, const QVector<TArrVoices>& voices) {
    // Old rows go first, so a second call rebuilds the grid instead of adding every voice again.
    gridVoice.clear();
    for (int i = 0; i < voices.size(); ++i) {
        const TArrVoices& v = voices[i];
        const int row = gridVoice.addRow();
        // Numbered from 1, while the catalogue counts from 0: the first voice is written as "1",
        // and chooseVoice subtracts 1 to get index 0.
        gridVoice.setCell(row, QStringLiteral("GV_Num"), QString::number(i + 1));
        gridVoice.setCell(row, QStringLiteral("GV_Lang"), QString::number(v.Id));
        // Preset rows refer to a voice by this exact caption; after a change to it, presets
        // holding the old text no longer match.
        gridVoice.setCell(row, QStringLiteral("GV_Golos"), v.Name);
        gridVoice.setCell(row, QStringLiteral("GV_Pro"), v.Vendor);
        gridVoice.setCell(row, QStringLiteral("GV_Volume"), QStringLiteral("100"));
        gridVoice.setCell(row, QStringLiteral("GV_Speed"), QStringLiteral("0"));
        gridVoice.setCell(row, QStringLiteral("GV_Slovari"), QStringLiteral("11"));
        gridVoice.setCell(row, QStringLiteral("GV_Test"), QStringLiteral("10"));
        gridVoice.setCell(row, QStringLiteral("GV_APIGolos"), v.Voice);
        gridVoice.setCell(row, QStringLiteral("GV_Vol"), v.sVolum);
        gridVoice.setCell(row, QStringLiteral("GV_Temp"), v.sTemp);
        gridVoice.setCell(row, QStringLiteral("GV_Pitch"), v.sPitch);
        gridVoice.setCell(row, QStringLiteral("GV_FX125hz"), v.sFX125Hz);
        gridVoice.setCell(row, QStringLiteral("GV_FX1khz"), v.sFX1kHz);
        gridVoice.setCell(row, QStringLiteral("GV_FX8khz"), v.sFX8kHz);
    }
}

} // namespace glx::voice
