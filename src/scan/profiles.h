/*
 * Declares one accessor for each game profile; each gives a reference to a constant Profile, so
 * callers share it and own nothing.
 */
#pragma once

#include "scan/profile.h"

namespace glx::scan {

// The game profiles, one file each (profile_<game>.cpp).
const Profile& elderScrollsOnlineProfile();
const Profile& gears5Profile();
// Built on the first call; later calls return the same object.
const Profile& redDeadRedemption2Profile();
const Profile& eldenRingProfile();
const Profile& maxPayne3Profile();
const Profile& grandTheftAuto4Profile();
const Profile& grandTheftAuto5Profile();
const Profile& dyingLightProfile();
const Profile& fallout4Profile();
const Profile& hogwartsLegacyProfile();
// The probe-gated games.
const Profile& elexProfile();
const Profile& divinityOriginalSinProfile();
const Profile& divinityOriginalSin2Profile();
const Profile& pathfinderKingmakerProfile();
const Profile& neverwinterNightsProfile();

} // namespace glx::scan
