// "Hogwarts Legacy": light text in dark boxes, one box per line, stacked from
// the bottom of the strip; several speakers per frame, and the lines keep
// their letter case.
#include "recognition/hogwarts_preparer.h"
#include "scan/profile_layout_rows.h"
#include "scan/profiles.h"

namespace glx::scan {
namespace {

void prepare(std::span<const cv::Mat>, cv::Mat& image, const PrepareInput& input) {
    recognition::prepareHogwarts(image, input.windowSizeText, input.rescaled);
}

Profile makeProfile() {
    Profile p;
    // The area of width w is centred: x = Round((W - w) / 2).
    p.layout = {
        centredRow("1920x1080", 830, 1000, 150),  centredRow("2560x1080", 830, 1000, 150),
        centredRow("3840x1080", 830, 1040, 150),  centredRow("1440x900", 681, 980, 136),
        centredRow("1600x900", 615, 1052, 202),   centredRow("2560x1440", 1040, 1360, 267),
        centredRow("3440x1440", 1040, 1360, 267), centredRow("5120x1440", 1040, 1360, 267),
        centredRow("3840x1600", 1164, 1470, 288), centredRow("3840x2160", 1542, 2000, 418),
    };
    p.prepare = &prepare;
    p.gate = 70;
    p.parseMode = ParseMode::HogwartsPairs;
    p.ringSize = 20;
    p.logVariant = LogVariant::WindowAndScreen;
    p.debugFiles = {{"\\log\\HogwartsLegacy_%1_a.bmp", DebugWhen::EveryCycle, DebugImage::Capture},
                    {"\\log\\HogwartsLegacy_%1_b.bmp", DebugWhen::VoicedLine, DebugImage::Prepared}};
    return p;
}

} // namespace

const Profile& hogwartsLegacyProfile() {
    static const Profile profile = makeProfile();
    return profile;
}

} // namespace glx::scan
