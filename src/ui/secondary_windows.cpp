// The main window's secondary windows: the preset editor, the sound effect
// editor, the settings window and the FAQ window.
#include "ui/main_window.h"

namespace glx::ui {

TForm3* TForm2::presetEditor() { return m_presetEditor; }
TfFX* TForm2::fxEditor() { return m_fxEditor; }
TFSettingProgramm* TForm2::settingsWindow() { return m_settingsWindow; }
TFormFAQ* TForm2::faqWindow() { return m_faqWindow; }

void TForm2::openPresetEditor() {
    append(QStringLiteral("Редактор пресета пока недоступен"));
}
void TForm2::openSettingsWindow(bool) {}
void TForm2::openFaqWindow() {}
void TForm2::openFxEditorForVoice(int) {}
void TForm2::paintHotkeyIndicators(bool, bool, bool) {}

} // namespace glx::ui
