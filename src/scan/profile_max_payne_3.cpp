// "Max Payne 3": white and grey subtitles read from three frames 50 ms apart;
// the game shows no speaker names, every line is spoken by "Нет".
#include "recognition/multi_frame_filters.h"
#include "scan/profile_layout_rows.h"
#include "scan/profiles.h"

namespace glx::scan {
namespace {

void prepare(std::span<const cv::Mat> frames, cv::Mat& result, const PrepareInput& input) {
    recognition::maxPayne3Filter(frames, result, input.windowSizeText);
}

Profile makeProfile() {
    Profile p;
    p.layout = {
        exactRow("1280x720", 110, 552, 1060, 89),
        exactRow("1600x900", 140, 682, 1320, 120),
        exactRow("1920x1080", 153, 819, 1614, 144),
        exactRow("2560x1440", 180, 1094, 2200, 190),
        range4K(270, 1638, 260),
        exactRow("3840x1600", 1270, 1237, 1300, 188),
        rangeRow(3390, 3490, 1390, 1490, 970, 1095, 172),
    };
    p.frames = 3;
    // 28 of 32 subtitles at 1920x1200 and 2560x1600 read right shrunk by
    // whole pixels, 31 averaged.
    p.shrink = Shrink::Averaged;
    p.prepare = &prepare;
    p.gate = 75;
    p.parseMode = ParseMode::ColonBlank;
    p.speaker = SpeakerRule::Nobody;
    p.debugFiles = {{"\\log\\MaxPayne3_%1.bmp", DebugWhen::VoicedLine, DebugImage::Prepared}};
    return p;
}

} // namespace

const Profile& maxPayne3Profile() {
    static const Profile profile = makeProfile();
    return profile;
}

} // namespace glx::scan
