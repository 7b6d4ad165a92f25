#pragma once

#include "capture/still/still_backend.h"
#include "core/grid_model.h"
#include "core/log_sink.h"
#include "core/sys_record.h"
#include "core/ui_dispatcher.h"
#include "recognition/ocr.h"
#include "scan/scan_host.h"
#include "scan/scan_state.h"
#include "voice/voice_pipeline.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace glx::voice {
class BundledSpeechServer;
class DownLoadVoice;
class SayVipVoice;
namespace audio {
class AudioEngine;
}
} // namespace glx::voice

namespace glx::cli {

struct HostOptions {
    // GG_Game of the games-table row to select.
    QString game;
    // Start the speech path: the bundled speech server when nothing answers,
    // the audio engine on a WAV sink and both workers. Without it the voice
    // assignment still runs (the line is rewritten and the log is the one a
    // live scan writes) but its sentences are dropped at once.
    bool speech = false;
    // With `speech`: a folder (one numbered WAV file per sound) or a file.
    QString wavPath;
    // 1 renders in real time, 0 as fast as the chain renders.
    double wavPaceRatio = 0.0;
    // The hidden check box "Сохранять лог bmp": profiles write their debug
    // images below the program folder's log folder.
    bool saveDebugImages = false;
    // Log entries (the main window's memo); "\r\n" breaks are kept.
    std::function<void(const QString&)> logLine;
    // Message boxes and warnings (standard error in the CLI).
    std::function<void(const QString&)> errorLine;
    // The main window's Divinity check boxes: the game is played with a
    // gamepad ("Вкл. режим игры с геймпада"), by two players ("2 игрока в DOS1").
    bool gamepad = false;
    bool twoPlayers = false;
    // Images that are the successive captures of every cycle: each wait of
    // kFrameIntervalMs between a profile's captures shows the next one, and
    // a cycle starts again from the first. Owned by the caller.
    capture::StillScreen* cycleImages = nullptr;
    // Overrides the SpeechServer setting when not empty.
    QString speechServer;
};

// One line the scan loop handed to the voice assignment.
struct VoicedLine {
    QString speaker;
    QString text;       // the line text as the loop accepted it
    QString spokenText; // after the punctuation rules and both dictionaries
    QStringList sentences;
    int confidence = 0; // of the recognition that produced it
    QString confidenceText;
};

// The scan host of the headless front end: a still (or any) screen and
// window list, the real OCR call, the voice pipeline and, when asked, the
// speech path into WAV files. Controls of the main window are kept as plain
// state; message boxes go to `errorLine`.
//
// Threads: everything runs on the thread that created the host, which must
// be the thread of the QCoreApplication: the workers hand their work over
// through the UiDispatcher, which runs it when this thread pumps events
// (processEvents(), waitUntilDrained()).
//
// Ownership: the host owns, in this order, the settings record, the three
// grids, the dispatcher, the voice pipeline, then the speech server, audio
// engine and workers; the destructor shuts the dispatcher down, stops and
// joins the workers and releases the engine before the pipeline goes. The
// screen and window lister belong to the caller and must outlive the host.
class HeadlessHost : public scan::ScanHost, public core::LogSink {
public:
    HeadlessHost(capture::ScreenSource& screen, capture::WindowLister& windows, HostOptions options);
    ~HeadlessHost() override;
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    // Loads settings (a missing settings file gives the defaults), the games
    // table, the selected game's preset and the voice catalogue, and with
    // `speech` starts the speech path. False with `error` when the games
    // table cannot be read, the game is not listed, or speech cannot start.
    bool open(QString* error);

    // Called at the end of every scan cycle (ScanHost::cycleEnded), with the
    // number of cycles this host has run; the hook may call endRun() or
    // change what the screen shows.
    void setCycleEndHook(std::function<void(int cycle)> hook) { m_cycleEndHook = std::move(hook); }
    // Ends the run as closing the window does: the scan state becomes "off",
    // the cycle in progress finishes, nothing is stopped or cleared, and the
    // remaining sleeps of the Start/Stop handler are skipped.
    void endRun();
    int cyclesRun() const { return m_cycles; }

    // Waits, pumping events, until both lists are empty, every slot is free
    // and the last sound has been played out. False on time-out.
    bool waitUntilDrained(std::chrono::milliseconds timeout);

    // Whether the game has a scan profile.
    static bool hasProfile(const QString& game);

    core::TSysRecord& settings() { return m_sys; }
    const core::GridModel& gridGames() const { return m_gridGames; }
    const core::GridModel& gridSetVoice() const { return m_gridSetVoice; }
    const core::GridModel& gridVoice() const { return m_gridVoice; }
    voice::VoicePipeline& pipeline() { return m_pipeline; }
    voice::AssignmentGrids assignmentGrids() const;
    scan::ScanContext& context() { return m_ctx; }
    scan::ScanState& state() { return m_state; }
    int selectedRow() const { return m_sys.Select_Games; }

    // What the run left behind.
    const std::vector<VoicedLine>& voicedLines() const { return m_voiced; }
    const QStringList& logEntries() const { return m_logEntries; }
    const QStringList& errors() const { return m_errors; }
    QString startCaption() const { return m_caption; }
    bool gamesGridEnabled() const { return m_gridEnabled; }
    int previewCount() const { return m_previews; }

    // core::LogSink (workers reach it through the dispatcher)
    void append(const QString& line) override { log(line); }

    // recognition::OcrHost
    void processEvents() override;
    void showMessage(const QString& text) override;
    void clickStartStop() override;
    // capture::WindowSearchHost
    void log(const QString& line) override;
    void sleepMs(int ms) override;
    void setStatusLabel(const capture::StatusLabel& label) override { m_statusLabel = label.caption; }
    // scan::ScanHost
    qint64 nowMs() override;
    capture::ScreenSource& screen() override { return m_screen; }
    capture::WindowLister& windows() override { return m_windows; }
    recognition::OcrResult recognise(const cv::Mat& image, const QString& gameLangText,
                                     recognition::TextLayout text = recognition::TextLayout::Block) override;
    void setStartButton(const QString& caption, scan::StartPicture) override { m_caption = caption; }
    void setGamesGridEnabled(bool enabled) override { m_gridEnabled = enabled; }
    void showPreview(const cv::Mat&) override { ++m_previews; }
    bool saveDebugImages() override { return m_options.saveDebugImages; }
    bool gamepadMode() override { return m_options.gamepad; }
    bool twoPlayersMode() override { return m_options.gamepad && m_options.twoPlayers; }
    void showWarning(const QString& caption, const QString& text) override;
    void showFileError(const QString& text) override;
    void stopAndClear() override { m_pipeline.stopAndClear(); }
    // No listener in a headless run: cues are not played.
    void playCue(const QString&) override {}
    scan::VoiceOutcome assignVoice(const QString& speaker, QString& lineText,
                                   const QStringList& gameDictionary,
                                   const QStringList& commonDictionary) override;
    void cycleEnded(int cycle) override;
    void recognitionReused(const recognition::OcrResult& result) override { m_lastOcr = result; }

private:
    bool startSpeech(QString* error);
    void reportError(const QString& text);

    capture::ScreenSource& m_screen;
    capture::WindowLister& m_windows;
    HostOptions m_options;

    // Owned, in order of creation; see the class comment for the order of release.
    core::TSysRecord m_sys;
    core::GridModel m_gridGames;
    core::GridModel m_gridSetVoice;
    core::GridModel m_gridVoice;
    core::UiDispatcher m_dispatcher;
    voice::VoicePipeline m_pipeline;
    std::unique_ptr<voice::BundledSpeechServer> m_server;
    std::unique_ptr<voice::audio::AudioEngine> m_engine;
    std::unique_ptr<voice::DownLoadVoice> m_download;
    std::unique_ptr<voice::SayVipVoice> m_playback;

    // The OCR worker; no recognise() is waiting when the host goes.
    recognition::OcrRecogniser m_ocr;
    scan::ScanState m_state;
    scan::ScanContext m_ctx;

    std::function<void(int)> m_cycleEndHook;
    bool m_runEnded = false;
    int m_cycles = 0;
    recognition::OcrResult m_lastOcr;

    std::vector<VoicedLine> m_voiced;
    QStringList m_logEntries;
    QStringList m_errors;
    QString m_caption;
    QString m_statusLabel;
    bool m_gridEnabled = true;
    int m_previews = 0;
};

} // namespace glx::cli
