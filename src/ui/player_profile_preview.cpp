#include "ui/player_profile_preview.h"

#include "recognition/small_text.h"

#include <QCoreApplication>

#include <algorithm>
#include <vector>

namespace glx::ui {

// Errors of the engine (missing language data) show in the preview's labels
// instead of a message box; there is no scan to stop.
class PlayerProfilePreview::Host : public recognition::OcrHost {
public:
    void processEvents() override { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); }
    void showMessage(const QString&) override {}
    void clickStartStop() override {}
};

PlayerProfilePreview::PlayerProfilePreview() : m_host(std::make_unique<Host>()) {}

PlayerProfilePreview::~PlayerProfilePreview() = default;

PlayerProfilePreview::Result PlayerProfilePreview::run(std::span<const cv::Mat> clientFrames,
                                                       const scan::PlayerProfileData& data) {
    Result result;
    if (clientFrames.empty() || clientFrames[0].empty()) return result;
    const cv::Size client = clientFrames[0].size();
    const scan::SubtitleRect r = scan::areaInClient(data.area, client.width, client.height);
    const cv::Rect roi(r.x, r.y, r.w, r.h);
    std::vector<cv::Mat> crops;
    const size_t wanted =
        std::min<size_t>(clientFrames.size(), static_cast<size_t>(std::max(1, data.frames)));
    for (size_t i = 0; i < wanted; ++i) {
        if (clientFrames[i].size() != client) break;
        crops.push_back(clientFrames[i](roi).clone());
    }
    scan::preparePlayerImage(data, crops, result.prepared);
    if (result.prepared.empty()) return result;
    // The engine gets what the cycle gives it: small text enlarged; the
    // window shows the strip as prepared.
    cv::Mat forEngine = result.prepared.clone();
    recognition::enlargeSmallText(forEngine);
    recognition::OcrResult ocr = m_ocr.recognise(forEngine, scan::languageCode(data.language), *m_host);
    recognition::closeMissedFullStop(ocr.lines, forEngine);
    result.recognised = ocr.status == recognition::OcrStatus::Recognised;
    result.text = scan::interpretPlayerRecognition(data, ocr);
    return result;
}

} // namespace glx::ui
