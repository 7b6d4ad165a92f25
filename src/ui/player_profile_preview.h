#pragma once

#include "recognition/ocr.h"
#include "scan/player_profile.h"

#include <opencv2/core.hpp>

#include <span>

namespace glx::ui {

// The live preview of the profile-maker window: the subtitle area cut from
// the screenshot(s), prepared exactly as the cycle runner prepares it, read by
// Tesseract and interpreted with the profile's parse. The OCR runs on the
// recogniser's worker thread while the calling (UI) thread keeps pumping its
// events, so the window never stalls; run() may therefore be re-entered from
// a pumped event, and callers guard against that.
class PlayerProfilePreview {
public:
    struct Result {
        cv::Mat prepared; // black text on white, the size of the area
        scan::PlayerPreviewText text;
        bool recognised = false; // false: no image, or the language data are missing
    };

    PlayerProfilePreview();
    ~PlayerProfilePreview();

    // `clientFrames`: the game window's client area, one capture or three
    // taken 50 ms apart; the profile uses as many as it reads.
    Result run(std::span<const cv::Mat> clientFrames, const scan::PlayerProfileData& data);

private:
    class Host;
    std::unique_ptr<Host> m_host;
    recognition::OcrRecogniser m_ocr;
};

} // namespace glx::ui
