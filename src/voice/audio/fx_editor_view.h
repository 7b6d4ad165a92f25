#pragma once

#include "voice/audio/bass_record.h"

#include <QString>

namespace glx::voice::audio {

// What the audio engine shows in the sound effect editor: its six sliders and
// their value captions. Implemented by the editor window; called on the UI
// thread. showSliderPosition() must not feed the position back into apply
// slider change (block the slider's signals while setting it): the engine
// runs that itself when a set position differs from the shown one.
class FxEditorView {
public:
    virtual ~FxEditorView() = default;
    virtual void showSliderPosition(FxSlider slider, int position) = 0;
    virtual void showCaption(FxSlider slider, const QString& text) = 0;
};

} // namespace glx::voice::audio
