#pragma once

#include "capture/still/still_backend.h"
#include "core/grid_model.h"
#include "core/sys_record.h"
#include "scan/scan_host.h"
#include "scan/scan_state.h"
#include "scan/start_stop.h"

#include <QStringList>

#include <functional>
#include <vector>

namespace glx::scan::test {

// A host whose clock, OCR results and user actions are scripted: sleeps
// advance a virtual clock, the OCR call returns what `ocr` says for its n-th
// call (1-based), and `duringOcr` runs while the "engine" works, as pumped
// events do in the window (a click on Start/Stop, for instance).
class ScriptedHost : public ScanHost {
public:
    capture::StillScreen screenSource;
    capture::StillWindowLister windowList;

    // What the loop did.
    QStringList logLines;
    QStringList cues;
    QStringList warnings;
    QStringList fileErrors;
    QStringList messages;
    std::vector<std::pair<QString, QString>> queued; // (speaker, line) of every voice assignment
    std::vector<int> sleeps;
    QString caption;
    QString statusLabel; // the last status the window would show
    bool gridEnabled = true;
    int stopAndClearCount = 0;
    int ocrCalls = 0;
    int previews = 0;
    bool debugImages = false;

    // The script.
    std::function<recognition::OcrResult(int call)> ocr;
    std::function<void(int call)> duringOcr;
    std::function<void(const cv::Mat&)> onPreview;
    // Milliseconds the OCR call takes on the virtual clock.
    int ocrDurationMs = 20;
    qint64 clockMs = 1000;
    ScanContext* ctx = nullptr; // for clicks on Start/Stop
    // A run whose script never stops it is stopped after this many cycles.
    int maxCycles = 100;
    int cyclesEnded = 0;

    // OcrHost
    void processEvents() override {}
    void showMessage(const QString& text) override { messages << text; }
    void clickStartStop() override { TsBtn_StartClick(*ctx); }
    // WindowSearchHost
    void log(const QString& line) override { logLines << line; }
    void sleepMs(int ms) override {
        sleeps.push_back(ms);
        clockMs += ms;
    }
    void setStatusLabel(const capture::StatusLabel& label) override { statusLabel = label.caption; }
    // ScanHost
    qint64 nowMs() override { return clockMs; }
    capture::ScreenSource& screen() override { return screenSource; }
    capture::WindowLister& windows() override { return windowList; }
    recognition::OcrResult recognise(const cv::Mat&, const QString&,
                                     recognition::TextLayout = recognition::TextLayout::Block) override {
        ++ocrCalls;
        clockMs += ocrDurationMs;
        if (duringOcr) duringOcr(ocrCalls);
        return ocr ? ocr(ocrCalls) : recognition::OcrResult{};
    }
    void setStartButton(const QString& text, StartPicture) override { caption = text; }
    void setGamesGridEnabled(bool enabled) override { gridEnabled = enabled; }
    void showPreview(const cv::Mat& image) override {
        ++previews;
        if (onPreview) onPreview(image);
    }
    bool saveDebugImages() override { return debugImages; }
    void showWarning(const QString& c, const QString& text) override { warnings << c + "|" + text; }
    void showFileError(const QString& text) override { fileErrors << text; }
    void stopAndClear() override { ++stopAndClearCount; }
    void playCue(const QString& path) override { cues << path.section('/', -1); }
    VoiceOutcome assignVoice(const QString& speaker, QString& lineText, const QStringList&,
                             const QStringList&) override {
        queued.emplace_back(speaker, lineText);
        return {0, QStringLiteral("-")};
    }

    // The answers are scripted per call, not per image.
    bool recognitionIsRepeatable() const override { return false; }

    void cycleEnded(int cycle) override {
        ++cyclesEnded;
        if (cycle >= maxCycles && ctx && ctx->state.scanState == kScanOn) clickStartStop();
    }

    // Log lines that are new-line blocks, repeat blocks.
    int blocksContaining(const QString& marker) const {
        int n = 0;
        for (const QString& l : logLines)
            if (l.contains(marker)) ++n;
        return n;
    }
};

// An OCR answer with the given lines and confidence.
inline recognition::OcrResult ocrAnswer(const QStringList& lines, int confidence) {
    recognition::OcrResult r;
    r.status = recognition::OcrStatus::Recognised;
    r.lines = lines;
    r.confidence = confidence;
    r.confidenceText = QString::number(confidence);
    return r;
}

} // namespace glx::scan::test
