#pragma once

#include "ui/settings_window_ui.h"

#include <QWidget>

namespace glx::ui {

class SpeechBackendPage;
class TForm2;

inline const QString kAudioCheckSound = QStringLiteral("\\sys\\sounds\\RUS_AudioOut.mp3");

// Pacing of the scan loop: a track bar position snapped to a multiple of 50.
int snapScanPacing(int position);

// The program settings window: theme, output device with its check sound,
// process priority, the hotkey's key, scan pacing and the timing log. Edits
// the main window's settings record at once; writes no file itself.
//
// A top-level window owned by the main window; UI thread only.
class TFSettingProgramm : public QWidget {
    Q_OBJECT
public:
    explicit TFSettingProgramm(TForm2& mainWindow);

    const SettingsWindowUi& ui() const { return m_ui; }

    // Fills the device box, the key box, the pacing and the timing check box
    // from the settings (the theme buttons and the priority box are not
    // refreshed).
    void fillFromSettings();
    // Checks the theme button whose caption is `name`, which applies that
    // theme; none of the eight leaves every button as it is.
    void checkTheme(const QString& name);
    // The Ctrl / Alt / key indicators: lime while held, else the button face.
    void paintIndicators(bool ctrl, bool alt, bool key);

    // Handlers (also reached through the controls).
    void audioOutChange(int index);
    void checkChannel();
    void applyPriority();
    void keyChange(const QString& text);
    void pacingChange(int position);
    void timingLogClick(bool checked);
    // "Сервер озвучки…": the speech backend window, made on first use.
    void openSpeechBackendPage();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void paintIndicator(QFrame* panel, bool lit);
    void showKeyInUse();

    TForm2& m_main;
    SettingsWindowUi m_ui;
    SpeechBackendPage* m_speechPage = nullptr;
};

} // namespace glx::ui
