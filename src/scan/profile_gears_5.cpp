// "Gears 5": white subtitles at a place that scales with the screen width;
// a luminance threshold, then the band crop trims the rows around the text.
#include "capture/scale.h"
#include "recognition/band_crop.h"
#include "recognition/colour_filters.h"
#include "scan/profiles.h"

namespace glx::scan {
namespace {

std::optional<LayoutValues> screenWidthLayout(const LayoutInput& in) {
    const auto s = [&](int v) { return capture::screenWidthScale(v, in.screenWidth); };
    return LayoutValues{{s(380), s(855), s(1160), s(185)}, 0};
}

void prepare(std::span<const cv::Mat>, cv::Mat& image, const PrepareInput& input) {
    recognition::luminanceThreshold(image, 2, 200);
    recognition::bandCrop(image, capture::screenWidthScale(12, input.screenWidth),
                          capture::screenWidthScale(30, input.screenWidth), 3);
}

Profile makeProfile() {
    Profile p;
    p.computedLayout = &screenWidthLayout;
    p.label = LabelKind::GameScreenSize;
    p.prepare = &prepare;
    p.gate = 75;
    p.parseMode = ParseMode::ColonBlank;
    p.speaker = SpeakerRule::NameCleanup;
    p.removeAngleBrackets = true;
    p.debugFiles = {{"\\log\\Gears-5_%1.bmp", DebugWhen::VoicedLine, DebugImage::Prepared}};
    return p;
}

} // namespace

const Profile& gears5Profile() {
    static const Profile profile = makeProfile();
    return profile;
}

} // namespace glx::scan
