/*
 * Exact, case-sensitive lookup; the returned pointer refers into the static table.
 */
#include "server/voice_profiles.h"

namespace glx::server {

const VoiceProfile* findVoiceProfile(std::string_view id) {
    for (const VoiceProfile& p : kVoiceProfiles)
        if (p.id == id) return &p;
    return nullptr;
}

} // namespace glx::server
