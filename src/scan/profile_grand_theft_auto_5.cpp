// "Grand Theft Auto V": light subtitles and coloured names read from three
// frames 50 ms apart; every line is spoken by "Нет".
#include "recognition/multi_frame_filters.h"
#include "scan/profile_layout_rows.h"
#include "scan/profiles.h"

namespace glx::scan {
namespace {

// The input is the span of captured frames and the output goes to result, whereas single-frame
// profiles ignore the span and edit their image in place.
void prepare(std::span<const cv::Mat> frames, cv::Mat& result, const PrepareInput& input) {
    recognition::gta5Filter(frames, result, input.windowSizeText);
}

Profile makeProfile() {
    Profile p;
    // Exact rows match one window size; the 4K row takes a range and derives its width as W - 2x,
    // so a 3840 wide client gets 3840 - 2 * 730 = 2380.
    p.layout = {
        exactRow("1280x720", 225, 637, 830, 76),
        exactRow("1600x900", 300, 792, 1000, 97),
        exactRow("1920x1080", 350, 952, 1220, 114),
        exactRow("2560x1440", 287, 1268, 1986, 153),
        exactRow("3440x1440", 727, 1268, 1986, 153),
        exactRow("3840x1600", 1020, 1410, 1800, 170),
        range4K(730, 1905, 226),
        exactRow("5120x1440", 1567, 1268, 1986, 153),
        exactRow("2560x1080", 670, 952, 1220, 114),
        exactRow("1440x900", 300, 792, 840, 97),
        exactRow("2560x1600", 380, 1410, 1800, 170),
        exactRow("1920x1200", 360, 1063, 1200, 123),
    };
    p.frames = 3;
    p.prepare = &prepare;
    p.gate = 75;
    p.parseMode = ParseMode::ColonBlank;
    p.speaker = SpeakerRule::Nobody;
    p.debugFiles = {{"\\log\\GTA5_%1.bmp", DebugWhen::VoicedLine, DebugImage::Prepared}};
    return p;
}

} // namespace

// Built on the first call and shared by reference afterwards, so the reference stays valid until
// program exit.
const Profile& grandTheftAuto5Profile() {
    static const Profile profile = makeProfile();
    return profile;
}

} // namespace glx::scan
