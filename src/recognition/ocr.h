#pragma once

#include "recognition/ocr_engine.h"

#include <QString>
#include <QStringList>

#include <opencv2/core.hpp>

#include <memory>

namespace glx::recognition {

// What the OCR call needs from the window it runs in (the scan loop's host):
// all three are called on the thread that called recognise().
class OcrHost {
public:
    virtual ~OcrHost();
    // Lets pending window events run while the engine works.
    virtual void processEvents() = 0;
    // A modal error box with an OK button.
    virtual void showMessage(const QString& text) = 0;
    // Clicks the main window's Start/Stop button (stops a running scan).
    virtual void clickStartStop() = 0;
};

// Shown when the language data of GameLangText cannot be loaded.
inline const QString kOcrInitFailedMessage =
    QStringLiteral("Ошибка при использовании выбранного голоса! Попробуйте выбрать другой голос и повторить. "
                   "Если ошибка не пропадёт - сообщите пожалуйста о ней разработчику Glossivox в группе ВК.");

// GameLangText ("RUS", "RUS+ENG") as the engine's data-file code ("rus",
// "rus+eng"): every "+"-joined part lower-cased. Empty when a part is empty or
// holds anything but letters, digits and "_", so a setting can never name a
// file outside the data folder.
QString tesseractLanguage(const QString& gameLangText);

// The data folder for a data-file code: the program folder's "tessdata" when
// it holds "<part>.traineddata" for every part, else empty, which lets the
// engine use the system's data folder.
QString tessdataFolderFor(const QString& language);

// The OCR call. One worker thread owns the engines, one initialised engine per
// language and data folder, kept for the next calls; the calling thread waits
// for each recognition and keeps pumping the host's events. Calls may nest
// (a pumped event can start another scan): they are served in order.
class OcrRecogniser {
public:
    OcrRecogniser();
    // Cancels a recognition in progress, stops the worker and joins it. No
    // recognise() may be waiting when the recogniser is destroyed.
    ~OcrRecogniser();
    OcrRecogniser(const OcrRecogniser&) = delete;
    OcrRecogniser& operator=(const OcrRecogniser&) = delete;

    // Recognises a prepared image (black text on white; BGR, BGRA or grey).
    // When the language cannot be initialised the host shows
    // kOcrInitFailedMessage once and Start/Stop is clicked; the result is then
    // empty with status InitFailed. An image without pixels or an engine error
    // gives status RecognitionFailed, no lines and confidence 0.
    OcrResult recognise(const cv::Mat& image, const QString& gameLangText, OcrHost& host,
                        TextLayout text = TextLayout::Block);

    // Engines currently kept initialised (one per language and data folder).
    int keptEngineCount() const;

private:
    struct Worker;
    std::unique_ptr<Worker> m_worker;
};

} // namespace glx::recognition
