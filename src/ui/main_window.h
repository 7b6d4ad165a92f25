#pragma once

#include "core/grid_model.h"
#include "core/log_sink.h"
#include "core/sys_record.h"
#include "scan/scan_state.h"
#include "ui/hotkey_watch.h"
#include "ui/main_window_ui.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QStringList>

#include <functional>
#include <memory>

class QTimer;

namespace glx::core {
class UiDispatcher;
}
namespace glx::voice {
class BundledSpeechServer;
class DownLoadVoice;
class PlaySlots;
class SayVipVoice;
class VoicePipeline;
namespace audio {
class AudioEngine;
}
} // namespace glx::voice

namespace glx::ui {

class GridView;
class WindowScanHost;
class KeyStateSource;
class TForm3;
class TfFX;
class TFSettingProgramm;
class TFormFAQ;

enum class MessageKind {
    Plain,   // a plain message box (ShowMessage)
    Error,   // the standard error box of a failed file operation
    Warning, // a warning box with its own caption
};

struct MainWindowOptions {
    // Shows a modal message. Defaults to a QMessageBox; tests record the
    // texts instead.
    std::function<void(MessageKind, const QString&)> showMessage;
    // Asks a question and returns the button chosen. Defaults to a
    // QMessageBox over the asking window; tests answer it themselves.
    std::function<QMessageBox::StandardButton(const QString& text, QMessageBox::StandardButtons buttons)> ask;
    // Asks for one of `items`; the index, or -1 when the person cancels.
    std::function<int(const QString& text, const QStringList& items)> choose;
    // Installs the scan loop as the Start/Stop handler once start-up has
    // run. Tests that drive the button themselves turn it off.
    bool installScanLoop = true;
};

inline const QString kScanOff = QStringLiteral("off");
inline const QString kScanOn = QStringLiteral("on");
inline const QString kStartupWarning =
    QStringLiteral("Запустите программу с файла glossivox а не с murmurix");
inline const QString kChooseAudioDevice = QStringLiteral("В настройках выберете аудиоустройство!");
inline const QString kSoundThrough = QStringLiteral("Звук будет через: ");

// The Murmurix main window. Constructing it runs the start-up order once;
// closing it runs the shut-down order once. Everything here runs on the UI
// thread; workers reach the log through logFromAnyThread().
class TForm2 : public QMainWindow, public core::LogSink {
    Q_OBJECT
public:
    explicit TForm2(MainWindowOptions options = {}, QWidget* parent = nullptr);
    ~TForm2() override;

    const MainWindowUi& ui() const { return m_ui; }

    // Program-wide settings and state (read and written on the UI thread).
    core::TSysRecord& sys() { return m_sys; }
    const core::TSysRecord& sys() const { return m_sys; }
    QString programFolder() const { return m_programFolder; }
    QString settingsPath() const { return m_settingsPath; }
    QString selectedGame() const { return m_selectedGame; }

    // The scan loop's program-wide state; its scan state text is "on" while
    // the scan loop runs, "off" otherwise.
    scan::ScanState& scan() { return m_scan; }
    QString scanState() const { return m_scan.scanState; }
    void setScanState(const QString& state) { m_scan.scanState = state; }
    bool hotkeyEnabled() const { return m_hotkeyEnabled; }
    void setHotkeyEnabled(bool on) { m_hotkeyEnabled = on; }
    int hotkeyLatch() const { return m_scan.hotkeyLatch; }
    void setHotkeyLatch(int latch) { m_scan.hotkeyLatch = latch; }

    core::GridModel& gamesModel() { return m_gamesModel; }
    core::GridModel& voiceModel() { return m_voiceModel; }
    core::GridModel& presetModel() { return m_presetModel; }
    core::UiDispatcher& dispatcher() { return *m_dispatcher; }
    // The voice pipeline (catalogue, play slots and their lists, request
    // values): null before step 4 of the start-up and after the shut-down.
    voice::VoicePipeline* voicePipeline() { return m_voice.get(); }
    // The audio engine: null until step 15 of the start-up.
    voice::audio::AudioEngine* audioEngine() { return m_audio.get(); }
    // True while both workers run (from step 17 to the shut-down).
    bool workersRunning() const { return m_download && m_playback; }
    QStringList& recognisedLines() { return m_recognisedLines; }
    QStringList& parsedLines() { return m_parsedLines; }
    QStringList& commonDictionary() { return m_scan.commonDictionary; }
    QStringList& gameDictionary() { return m_scan.gameDictionary; }
    QString speechServerUrl() const { return m_speechServerUrl; }

    // True once the start-up order ran to its last step.
    bool startupCompleted() const { return m_startupCompleted; }

    // The Start/Stop button. The scan module installs its handler here; the
    // button (and the hotkey, through clickStartStop()) call it on the UI
    // thread. Without a handler a click does nothing.
    void setStartStopHandler(std::function<void()> handler);
    void clickStartStop();

    // Routines other parts of the program call (UI thread).
    void gameViewRefresh(GridView& target);
    void themeApplication(const QString& name);
    QTimer* timer(const char* objectName) const;
    int currentDpi() const;

    // Secondary windows (secondary_windows.cpp): top-level windows owned by
    // the main window, created on first use.
    TForm3* presetEditor();
    TfFX* fxEditor();
    TFSettingProgramm* settingsWindow();
    TFormFAQ* faqWindow();
    // The preset editor for the selected game, centred on the main window;
    // the dim overlay and disabling the main window are the caller's.
    void openPresetEditor();
    // The settings window. From the settings button: centred, refilled from
    // the settings and the hotkey disabled until it closes; from the
    // output-device label: only shown.
    void openSettingsWindow(bool fromSettingsButton);
    void openFaqWindow();
    // The sound effect editor for voice catalogue row `row` (source "GV").
    void openFxEditorForVoice(int row);
    // The settings window's Ctrl / Alt / key indicators (no-op before the
    // window exists).
    void paintHotkeyIndicators(bool ctrl, bool alt, bool key);
    // Called when the preset editor closes: removes the dim overlay and
    // enables the main window again.
    void presetEditorClosed();

    // What the person does on the window (main_window_actions.cpp).
    // A click on cell (`column`, `row`) of the games grid: selects the game,
    // reloads its page and preset; "Настройки" opens the preset editor over
    // the dim overlay, "Словарь" opens the game's dictionary.
    void GridGamesSelect(int column, int row);
    // A click on cell (`column`, `row`) of the (hidden) voice grid.
    void GridVoiceSelect(int column, int row);
    // A change of the screen scale: `dpi` is the new pixels per inch.
    void dpiChanged(int dpi);
    // The scale timer's work: when the DPI changed since the last tick, the
    // rescale pass and the placing of the game panels.
    void scaleTick();
    // The settings window's key indicators (tmr_knopki): the keys seen down
    // since the previous tick.
    void hotkeyTick();
    // One reading of the keyboard (every 25 ms): a press of Ctrl+Alt+key
    // toggles Start/Stop once, whatever window is open or has the focus.
    void hotkeySample();
    // Replaces where the keyboard is read (the X server of $DISPLAY by
    // default; tests script the keys).
    void setKeyStateSource(std::unique_ptr<KeyStateSource> keys);
    // The Neverwinter window-mode toggle (btn_Neverwinter_v_okne2).
    void toggleNeverwinterWindowMode();
    // Opens a file, folder or address with the desktop's handler. Tests
    // replace the opener to record what would be opened.
    void openExternally(const QString& pathOrUrl);
    void setExternalOpener(std::function<void(const QString&)> opener) {
        m_externalOpener = std::move(opener);
    }
    // The dim overlay shown under the preset editor (null when none).
    QWidget* dimOverlay() const { return m_dimOverlay; }
    // True while a scan loop is on the stack of the UI thread.
    bool scanLoopRunning() const { return m_scanDepth > 0; }

    // A modal message box (through MainWindowOptions::showMessage when set).
    // `caption` replaces the window title as the box's caption.
    void showMessageBox(MessageKind kind, const QString& text, const QString& caption = {});
    // A question over `parent` (through MainWindowOptions::ask when set).
    int choose(const QString& text, const QStringList& items);
    QMessageBox::StandardButton ask(QWidget* parent, const QString& text,
                                    QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton);

    // The log: whole lines appended at the end, in order.
    void append(const QString& line) override;
    // From any thread: handed to the UI thread through the dispatcher and
    // appended there; returns once appended (false after shut-down began).
    bool logFromAnyThread(const QString& line);

    // The shut-down order; runs once (closing the window calls it).
    void formClose();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Start-up order (startup.cpp).
    void formCreate();
    bool loadStartupData(); // steps 7..14; false when a file could not be loaded
    void rescaleStartup();
    void centreOnFirstMonitor();
    void initialiseAudio(); // steps 15 and 16
    void startWorkers();    // step 17
    void stopWorkers();
    void ensureSpeechServer();

    // Behaviour (main_window.cpp).
    void connectHandlers();
    void setSearchMode(int mode);
    void checkSearchModeButton();
    void showStartupWarning();
    // The warning goes once the program has proved to work: the speech
    // server accepted a request.
    void clearStartupWarning();
    void onChangeThemeTimer();
    void onLoadPresetTimer();
    void message(MessageKind kind, const QString& text);
    void connectActions();
    void rescaleGamesHalf(bool highDpi, bool scanOff);
    void showDimOverlay();
    // Runs the Start/Stop handler; loops never nest and the window's
    // resources outlive every loop on the stack.
    void runStartStop();

    MainWindowOptions m_options;
    MainWindowUi m_ui;
    core::TSysRecord m_sys;
    core::GridModel m_gamesModel;
    core::GridModel m_voiceModel;
    core::GridModel m_presetModel;
    core::UiDispatcher* m_dispatcher; // child QObject

    QTimer* m_tmrChangeTheme;
    QTimer* m_tmrLoadPresetToGrid;

    QString m_programFolder;
    QString m_settingsPath;
    QString m_scratchImagePath;
    QString m_scratchOutPath;
    QString m_scratchTsvPath;
    QString m_externalOcrProgram;
    QString m_mediaToolFolder;
    QString m_speechServerUrl;
    QString m_selectedGame;
    scan::ScanState m_scan;
    bool m_hotkeyEnabled = true;

    // Destroyed in the reverse order: workers before the engine and the
    // pipeline they use.
    std::unique_ptr<voice::VoicePipeline> m_voice;
    std::unique_ptr<voice::audio::AudioEngine> m_audio;
    std::unique_ptr<voice::BundledSpeechServer> m_server;
    QList<qint64> m_serverRestarts; // when the bundled server was restarted (ms since epoch)
    std::unique_ptr<voice::DownLoadVoice> m_download;
    std::unique_ptr<voice::SayVipVoice> m_playback;
    QStringList m_recognisedLines;
    QStringList m_parsedLines;

    TForm3* m_presetEditor = nullptr;              // owned by Qt (child of this)
    TfFX* m_fxEditor = nullptr;                    // owned by Qt
    TFSettingProgramm* m_settingsWindow = nullptr; // owned by Qt
    TFormFAQ* m_faqWindow = nullptr;               // owned by Qt

    QWidget* m_dimOverlay = nullptr;
    QTimer* m_tmrKnopki = nullptr;
    QTimer* m_tmrMashtab = nullptr;
    QTimer* m_tmrKeySample = nullptr;
    std::unique_ptr<KeyStateSource> m_keys;
    HotkeyWatch m_hotkeyWatch;
    std::function<void(const QString&)> m_externalOpener;

    // Depth of Start/Stop handlers on the stack: the loop runs inside the
    // first one and pumped events may enter it again (Stop).
    int m_scanDepth = 0;
    bool m_closeRequested = false; // closing waits until the loop returns
    bool m_startPending = false;   // a Start that came while a loop was ending

    std::function<void()> m_startStopHandler;
    // Runs the scan loop for the Start/Stop button; lives as long as the
    // window, since a running loop holds it on the stack.
    std::unique_ptr<WindowScanHost> m_scanHost;
    bool m_startupCompleted = false;
    bool m_closed = false;
};

} // namespace glx::ui
