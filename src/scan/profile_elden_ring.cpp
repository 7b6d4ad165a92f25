// "Elden Ring": light text that stays still over a moving scene, read from three
// frames 50 ms apart; names are cleaned, "<…>" marks go.
#include "recognition/multi_frame_filters.h"
#include "scan/profile_layout_rows.h"
#include "scan/profiles.h"

namespace glx::scan {
namespace {

void prepare(std::span<const cv::Mat> frames, cv::Mat& result, const PrepareInput& input) {
    recognition::eldenRingFilter(frames, result, input.windowSizeText);
}

Profile makeProfile() {
    Profile p;
    p.layout = {
        exactRow("1920x1080", 150, 947, 1620, 74),  exactRow("1280x720", 90, 630, 1100, 50),
        exactRow("1600x900", 115, 788, 1370, 60),   exactRow("2560x1440", 210, 1263, 2140, 90),
        exactRow("2560x1600", 200, 1341, 2160, 95), range4K(350, 1868, 144),
        exactRow("3440x1440", 650, 1263, 2140, 90),
    };
    p.frames = 3;
    p.prepare = &prepare;
    // Light-grey classes with one threshold per row.
    p.scaleFreePreparer = true;
    p.gate = 75;
    p.parseMode = ParseMode::ColonBlank;
    p.speaker = SpeakerRule::NameCleanup;
    p.removeAngleBrackets = true;
    p.debugFiles = {{"\\log\\EldenRing_%1.bmp", DebugWhen::VoicedLine, DebugImage::Prepared}};
    return p;
}

} // namespace

const Profile& eldenRingProfile() {
    static const Profile profile = makeProfile();
    return profile;
}

} // namespace glx::scan
