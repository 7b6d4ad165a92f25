#pragma once

#include <string_view>

namespace glx::server {

// How the bundled server speaks one catalogue voice with espeak-ng: a
// Russian voice with a male or female variant, the age of the caption
// carried by base pitch, pitch range and speaking rate.
struct VoiceProfile {
    std::string_view id;     // the "voice=" value of the speech request
    std::string_view espeak; // espeak-ng voice name with variant
    int pitch;               // espeak base pitch, 0..100
    int range;               // espeak pitch range, 0..100
    int rateWpm;             // words per minute
};

inline constexpr VoiceProfile kVoiceProfiles[] = {
    {"zahar", "ru+m1", 62, 50, 170},  // male, 35
    {"ermil", "ru+m3", 34, 40, 150},  // male, 50
    {"filipp", "ru+m2", 22, 35, 160}, // male, 50, lower and steadier
    {"jane", "ru+f4", 88, 70, 190},   // female, 15
    {"omazh", "ru+f2", 40, 40, 150},  // female, 50
    {"alena", "ru+f3", 62, 55, 170},  // female, 35
};

// nullptr when `id` names no catalogue voice.
const VoiceProfile* findVoiceProfile(std::string_view id);

} // namespace glx::server
