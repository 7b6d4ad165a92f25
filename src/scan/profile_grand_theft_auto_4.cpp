// "Grand Theft Auto IV": subtitles in a few exact colours, read from three
// frames 50 ms apart; every line is spoken by "Нет".
#include "recognition/multi_frame_filters.h"
#include "scan/profile_layout_rows.h"
#include "scan/profiles.h"

namespace glx::scan {
namespace {

void prepare(std::span<const cv::Mat> frames, cv::Mat& result, const PrepareInput& input) {
    recognition::gta4Filter(frames, result, input.windowSizeText);
}

Profile makeProfile() {
    Profile p;
    p.layout = {
        exactRow("1280x720", 118, 604, 1044, 82),
        exactRow("1600x900", 148, 753, 1304, 104),
        exactRow("1920x1080", 180, 905, 1560, 124),
        exactRow("2560x1080", 500, 905, 1560, 124),
        exactRow("2560x1440", 238, 1206, 2084, 164),
        exactRow("3440x1440", 380, 1206, 2680, 164),
        range4K(358, 1810, 244),
    };
    p.frames = 3;
    p.prepare = &prepare;
    p.gate = 75;
    p.parseMode = ParseMode::ColonBlank;
    p.speaker = SpeakerRule::Nobody;
    p.debugFiles = {{"\\log\\GTA4_%1.bmp", DebugWhen::VoicedLine, DebugImage::Prepared}};
    return p;
}

} // namespace

const Profile& grandTheftAuto4Profile() {
    static const Profile profile = makeProfile();
    return profile;
}

} // namespace glx::scan
