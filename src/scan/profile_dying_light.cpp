// "Dying Light": orange names and lines in one strip; the speaker is cleared
// before every parse, so a line without a name has no speaker.
#include "recognition/box_filters.h"
#include "scan/profile_layout_rows.h"
#include "scan/profiles.h"

namespace glx::scan {
namespace {

void prepare(std::span<const cv::Mat>, cv::Mat& image, const PrepareInput& input) {
    recognition::dyingLightFilter(image, input.windowSizeText);
}

Profile makeProfile() {
    Profile p;
    p.layout = {
        exactRow("1280x720", 127, 550, 1026, 160),
        exactRow("1600x900", 130, 686, 1340, 195),
        exactRow("1920x1080", 220, 825, 1480, 228),
        exactRow("2560x1440", 240, 1087, 2080, 310),
        range4K(400, 1635, 462),
    };
    p.prepare = &prepare;
    p.gate = 75;
    p.semicolonToColon = true;
    p.parseMode = ParseMode::ColonBlankNoCarry;
    p.speaker = SpeakerRule::NameCleanup;
    p.debugFiles = {{"\\log\\DyingLight_%1.bmp", DebugWhen::VoicedLine, DebugImage::Prepared}};
    return p;
}

} // namespace

const Profile& dyingLightProfile() {
    static const Profile profile = makeProfile();
    return profile;
}

} // namespace glx::scan
