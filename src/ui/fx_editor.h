#pragma once

#include "ui/fx_editor_ui.h"
#include "voice/audio/fx_editor_view.h"

#include <QWidget>

namespace glx::voice {
struct SoundSettings;
}

namespace glx::ui {

class TForm2;

// The sound effect editor: six sliders over the audio engine's sound
// settings, a test play and saving into a voice of the voice catalogue
// ("GV") or a row of the preset editor ("GSV"). Not modal; keeps its values
// between uses, and every sound that starts playing moves its sliders.
//
// A top-level window owned by the main window; UI thread only. It is the
// audio engine's editor view from its creation on.
class TfFX : public QWidget, public voice::audio::FxEditorView {
    Q_OBJECT
public:
    enum class Source { None, GV, GSV };

    explicit TfFX(TForm2& mainWindow);

    const FxEditorUi& ui() const { return m_ui; }

    // The FX editor source and row: a voice catalogue row with its vendor,
    // or the editor row of the preset editor.
    void setSourceVoice(int row, const QString& vendor);
    void setSourcePresetRow(int row);
    Source source() const { return m_source; }
    int sourceRow() const { return m_row; }

    // Caption "Настройка: №" + number + " " + voice, centred on the main
    // window, shown (and raised when already visible).
    void showWithCaption(const QString& number, const QString& voiceName);
    // The pitch and equaliser sliders with their labels and captions (the
    // volume and tempo ones are always enabled).
    void setVoiceEffectsEnabled(bool enabled);

    // The six working texts (volume, tempo, pitch, 125 Hz, 1 kHz, 8 kHz).
    voice::SoundSettings workingSettings() const;

    // Handlers of btn_PlayTest and Button2.
    void playTest();
    void save();

    // voice::audio::FxEditorView
    void showSliderPosition(voice::audio::FxSlider slider, int position) override;
    void showCaption(voice::audio::FxSlider slider, const QString& text) override;

private:
    void sliderMoved(voice::audio::FxSlider slider, int position);
    void queueTestFor(const QString& voiceName);

    TForm2& m_main;
    FxEditorUi m_ui;
    Source m_source = Source::None;
    int m_row = -1;
    QString m_vendor;
    // The working values while there is no audio engine (no settings file).
    voice::audio::TBassRecord m_ownRecord;
};

} // namespace glx::ui
