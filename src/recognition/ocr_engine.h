#pragma once

#include <QString>
#include <QStringList>

#include <opencv2/core.hpp>

#include <atomic>

namespace tesseract {
class TessBaseAPI;
}

namespace glx::recognition {

// What one recognition leaves for the scan loop and the three hidden labels.
enum class OcrStatus {
    Recognised,       // the engine ran; the lines may still be empty (a blank page)
    InitFailed,       // the language data could not be loaded
    RecognitionFailed // no image could be set or the engine reported an error
};

// A word read with this confidence or more is taken as read, whether the
// dictionary knows it or not: a game's own word read right ("берсерки")
// comes at 92 to 93, most misread words lower (38 to 91).
inline constexpr float kSureWordConfidence = 90.0F;

// How the engine takes an image's text: a block of lines (the subtitle
// areas), or one line alone (a strip holding a name), which the engine reads
// surer than a block of one short line.
enum class TextLayout { Block, Line };

struct OcrResult {
    OcrStatus status = OcrStatus::RecognitionFailed;
    // One entry per line of the engine's text, lower-cased; empty entries are
    // the blank lines between paragraphs.
    QStringList lines;
    // Mean word confidence 0..100; 0 whenever nothing was recognised.
    int confidence = 0;
    // The words the engine was unsure of (confidence below
    // kSureWordConfidence), lower-cased, as runs of letters: "кто-то" is
    // "кто" and "то".
    QStringList unsureWords;
    QString confidenceText = QStringLiteral("0");
    // Texts of labOrientation, labWritingDirect and labMeanWordConf. Empty when
    // the status is InitFailed: the labels then keep what they showed.
    QString orientationText;
    QString writingDirectionText;
    QString meanWordConfText;
};

// The prepared image as the engine takes it: one byte per pixel, continuous,
// in a buffer of its own.
// Accepts BGR (CV_8UC3), BGRA (CV_8UC4) or grey (CV_8UC1) images; anything
// else, and an image without pixels, gives an empty Mat.
cv::Mat toGreyMask(const cv::Mat& image);

// The engine's UTF-8 text as list lines: "\n" separates lines, the final line
// break ends the last line (it does not add an empty one), blank lines between
// paragraphs stay as empty entries, and everything is lower-cased. A full
// stop inside a sentence (after a word of four or more small letters with a
// vowel, before a blank and a small letter) is the engine's misread comma
// and becomes one.
QStringList splitRecognisedText(const QString& text);

// One Tesseract engine over the C API. Not thread-safe: one thread uses an
// instance at a time (the OCR worker owns its engines). Language data are
// loaded once by init(); recognise() clears the engine's per-image state
// afterwards, so a kept engine answers exactly as a freshly initialised one.
class TessEngine {
public:
    TessEngine();
    ~TessEngine();
    TessEngine(const TessEngine&) = delete;
    TessEngine& operator=(const TessEngine&) = delete;

    // dataFolder empty: the engine's own default data location. language is
    // the data files' code ("rus", "rus+eng"); it fails unless every language
    // of a combination loads. Engine mode: the default one. Call once.
    bool init(const QString& dataFolder, const QString& language);
    bool isInitialised() const { return m_initialised; }

    // greyMask as made by toGreyMask(). cancel, when given, is polled by the
    // engine's progress monitor; raising it ends the recognition as failed.
    // The engine runs single-threaded: this limits the calling thread's OpenMP
    // threads to one.
    OcrResult recognise(const cv::Mat& greyMask, const std::atomic_bool* cancel = nullptr,
                        TextLayout text = TextLayout::Block);

private:
    tesseract::TessBaseAPI* m_api = nullptr;
    bool m_initialised = false;
};

} // namespace glx::recognition
