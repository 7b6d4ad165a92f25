#pragma once

#include "capture/screen_source.h"
#include "capture/window_lister.h"
#include "capture/window_search.h"
#include "recognition/ocr.h"

#include <QString>
#include <QStringList>

#include <opencv2/core.hpp>

namespace glx::scan {

// What the voice assignment tells the loop about the line it queued.
struct VoiceOutcome {
    int voiceIndex = 0; // 0-based catalogue index (the row of GridVoice)
    QString npcType;    // matched NPC type; empty when no preset row matched
};

// Pictures of the Start/Stop button.
enum class StartPicture { Start, Stop };

// Everything the scan loop needs from the program it runs in. The main window,
// the command-line front end and the scripted test host implement it. All
// calls happen on the thread that runs the loop (the UI thread in the window).
//
// Pumping events (processEvents) lets any handler of the window run, among
// them a second click on Start/Stop, which re-enters the Start/Stop handler.
class ScanHost : public recognition::OcrHost, public capture::WindowSearchHost {
public:
    // --- time
    // Milliseconds of a monotonic clock.
    virtual qint64 nowMs() = 0;
    // sleepMs (from WindowSearchHost) blocks without pumping events.

    // --- the desktop
    virtual capture::ScreenSource& screen() = 0;
    virtual capture::WindowLister& windows() = 0;
    // The OCR call on a prepared image: returns when recognition has ended,
    // pumping events meanwhile (real hosts hand it to an OcrRecogniser with
    // themselves as its OcrHost).
    virtual recognition::OcrResult
    recognise(const cv::Mat& image, const QString& gameLangText,
              recognition::TextLayout text = recognition::TextLayout::Block) = 0;

    // --- the main window's controls
    virtual void setStartButton(const QString& caption, StartPicture picture) = 0;
    virtual void setGamesGridEnabled(bool enabled) = 0;
    // `img2`: cleared, resized to the image and showing it.
    virtual void showPreview(const cv::Mat& image) = 0;
    // The hidden developer check box "Сохранять лог bmp".
    virtual bool saveDebugImages() = 0;
    // A modal warning box with the given caption.
    virtual void showWarning(const QString& caption, const QString& text) = 0;
    // The standard error box for a file that cannot be opened.
    virtual void showFileError(const QString& text) = 0;

    // The Divinity check boxes: "Вкл. режим игры с геймпада" (`cb_gamepad`)
    // and "2 игрока в DOS1" (`cb_DOS1_2players`), read in every cycle.
    virtual bool gamepadMode() { return false; }
    virtual bool twoPlayersMode() { return false; }
    // `lbl_gp`: the game's interface state as the Elex profile sees it
    // ("Геймплей: audio").
    virtual void setInterfaceLabel(const QString& caption) { (void)caption; }

    // --- the voice pipeline
    // Stops the sound that plays and empties the download and play queues.
    virtual void stopAndClear() = 0;
    // Plays a sound cue file (program folder + "\sys\sounds\...").
    virtual void playCue(const QString& path) = 0;
    // The voice assignment for an accepted line: picks the voice, rewrites
    // `lineText` with the punctuation rules and both dictionaries and queues
    // its sentences.
    virtual VoiceOutcome assignVoice(const QString& speaker, QString& lineText,
                                     const QStringList& gameDictionary,
                                     const QStringList& commonDictionary) = 0;

    // --- the loop's progress
    // A scan cycle has ended (after its final pump and 10 ms sleep); `cycle`
    // is the run's cycle counter. Hosts that drive a recording or count
    // cycles use it; the window has nothing to do here.
    virtual void cycleEnded(int cycle) { (void)cycle; }

    // --- the OCR call
    // Whether recognise() gives the same answer for the same image, so the
    // loop may reuse an answer instead of asking again (true for Tesseract;
    // false for a host whose answers are scripted per call).
    virtual bool recognitionIsRepeatable() const { return true; }
    // The loop reused `result` for an image identical to an earlier one,
    // in place of a recognise() call.
    virtual void recognitionReused(const recognition::OcrResult& result) { (void)result; }
};

} // namespace glx::scan
