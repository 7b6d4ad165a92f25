// "The Elder Scrolls Online": the subtitle area is a fixed proportion of the
// client (the game's chat window, where its subtitle add-on writes
// "<speaker>: line" in cyan); the filter's threshold follows the client size.
#include "capture/scale.h"
#include "recognition/box_filters.h"
#include "scan/profiles.h"

namespace glx::scan {
namespace {

std::optional<LayoutValues> proportions(const LayoutInput& in) {
    using capture::roundHalfEven;
    return LayoutValues{{roundHalfEven(in.W * 0.54), roundHalfEven(in.H * 0.16), roundHalfEven(in.W * 0.41),
                         roundHalfEven(in.H * 0.3)},
                        0};
}

void prepare(std::span<const cv::Mat>, cv::Mat& image, const PrepareInput& input) {
    recognition::elderScrollsFilter(image, input.W, input.H);
}

Profile makeProfile() {
    Profile p;
    p.computedLayout = &proportions;
    p.label = LabelKind::AspectAndWindow;
    p.prepare = &prepare;
    p.gate = 65;
    p.parseMode = ParseMode::ElderScrollsOnline;
    p.ringSize = 10;
    p.logVariant = LogVariant::ScreenLabelOnly;
    p.musicLine = false;
    // The capture, then the filtered image twice, every cycle.
    p.debugFiles = {{"\\log\\TESO-%1-1.bmp", DebugWhen::EveryCycle, DebugImage::Capture},
                    {"\\log\\TESO-%1-2.bmp", DebugWhen::EveryCycle, DebugImage::Prepared},
                    {"\\log\\TESO-%1-3.bmp", DebugWhen::EveryCycle, DebugImage::Prepared}};
    return p;
}

} // namespace

const Profile& elderScrollsOnlineProfile() {
    static const Profile profile = makeProfile();
    return profile;
}

} // namespace glx::scan
