// The flavour a record fuzz target runs under, installed from its initialiser: the screen
// saver's when WISP_FUZZ_FLAVOUR is "saver", else the game's. The two read different records
// through different window bases, so each run takes one.
#pragma once

#include <cstdlib>
#include <cstring>

#include "core/foundation/tflavour.h"

inline bool FuzzRunsSaver()
{
    const char* flavour = std::getenv("WISP_FUZZ_FLAVOUR");
    return flavour != nullptr && std::strcmp(flavour, "saver") == 0;
}

inline void InstallFuzzFlavour()
{
    LF50::TFlavour::Install(FuzzRunsSaver() ? LF50::TFlavour::ScreenSaver() : LF50::TFlavour::Game());
}
