// The saver's two sound operations under its Lua sound functions: a play whose group gain a
// script may lower for that one sound, and a stop of every playing instance of a sound. The
// sound controller keeps no named list of these sounds; the caller holds them (the game window's
// asset map).
#pragma once

#include <memory>

namespace LF50 {
class TScript;
class TSound;
class TSoundInstance;
} // namespace LF50

namespace Saver {

// The Lua global a script sets just before a play to play that one sound quieter.
inline constexpr const char* kPlaySoundVolumeGlobal = "PlaySoundVolume";

// Plays the sound with the caller's arguments; nothing for a null sound. When the script's
// "PlaySoundVolume" is a number below 1, the new voice's group gain becomes that value (clamped
// to 0..1) and the global goes back to 1. An absent or non-number global counts as 1, so a
// script that never sets it plays every sound at full gain. Null script: no override.
std::shared_ptr<LF50::TSoundInstance> PlaySoundWithOverride(LF50::TScript* script,
                                                            const std::shared_ptr<LF50::TSound>& sound, bool loop,
                                                            float fadeIn);
// Stops every playing instance of the sound with the fade, then lets go of the caller's
// reference.
void StopSoundAsset(std::shared_ptr<LF50::TSound>& sound, float fade);

} // namespace Saver
