#pragma once

#include "capture/backend.h"
#include "recognition/ocr.h"
#include "scan/scan_host.h"
#include "scan/scan_state.h"

#include <QElapsedTimer>

#include <memory>

class QCheckBox;
class QLabel;

namespace glx::ui {

class TForm2;

// The scan loop's host inside the main window: the loop runs on the UI
// thread inside the Start/Stop click, and everything it needs from the
// program goes through here — the desktop (the X11 backend), the OCR call,
// the window's controls and the voice pipeline. Owned by the main window
// and created after its start-up order; UI thread only.
class WindowScanHost : public scan::ScanHost {
public:
    // Opens the capture backend (the live X server unless GLOSSIVOX_SCREEN
    // names image files to use as the screen) and installs itself as the
    // window's Start/Stop handler.
    explicit WindowScanHost(TForm2& form);
    ~WindowScanHost() override;

    scan::ScanContext& context() { return m_ctx; }

    // OcrHost
    void processEvents() override;
    void showMessage(const QString& text) override;
    void clickStartStop() override;
    // WindowSearchHost
    void log(const QString& line) override;
    void sleepMs(int ms) override;
    void setStatusLabel(const capture::StatusLabel& label) override;
    // ScanHost
    qint64 nowMs() override;
    capture::ScreenSource& screen() override;
    capture::WindowLister& windows() override;
    recognition::OcrResult recognise(const cv::Mat& image, const QString& gameLangText,
                                     recognition::TextLayout text = recognition::TextLayout::Block) override;
    void recognitionReused(const recognition::OcrResult& result) override;
    void setStartButton(const QString& caption, scan::StartPicture picture) override;
    void setGamesGridEnabled(bool enabled) override;
    void showPreview(const cv::Mat& image) override;
    bool saveDebugImages() override;
    void showWarning(const QString& caption, const QString& text) override;
    void showFileError(const QString& text) override;
    bool gamepadMode() override;
    bool twoPlayersMode() override;
    void setInterfaceLabel(const QString& caption) override;
    void cycleEnded(int cycle) override;
    void stopAndClear() override;
    void playCue(const QString& path) override;
    scan::VoiceOutcome assignVoice(const QString& speaker, QString& lineText,
                                   const QStringList& gameDictionary,
                                   const QStringList& commonDictionary) override;

private:
    void showRecognition(const recognition::OcrResult& r);

    TForm2& m_form;
    capture::CaptureBackend m_backend;
    recognition::OcrRecogniser m_ocr;
    QElapsedTimer m_clock;
    scan::ScanContext m_ctx;
};

} // namespace glx::ui
