// The game's identity settings, written into the engine's settings store before the engine
// exists: its folder name, display flags, the key of the engine's value cipher and the handles
// under which the play services know the game, its modes and its medals.
#pragma once

#include <span>

#include "core/foundation/tstring.h"

// Writes "gamename" (from "gamenamece"), "vsync", "softwaretextureculling", "encryptionkey",
// "cvgamehandle" and the two numbered mode and medal names, in this order.
void SetGameIdentitySettings();

// One setting a program writes ahead of those every program shares.
struct TIdentityValue {
    const char* mKey;
    LF50::TString mValue;
};
// Writes the program's own values in order, then "softwaretextureculling", "encryptionkey",
// "cvgamehandle" and the two numbered mode and medal names.
void WriteIdentitySettings(std::span<const TIdentityValue> programValues);
