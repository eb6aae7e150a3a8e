// The platform services the window script's Lua functions reach (timer, random numbers,
// locale, clipboard, string tables, device size). The platform object lives above the GUI, so
// it installs them; until it does, each answers a neutral value. Main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "core/foundation/tstring.h"

namespace LF50 {

class TStringTable;

struct TWindowScriptServices {
    std::function<int32_t()> mGetTimer;                     // ms since start; the engine time base when unset
    std::function<float()> mRandFloat;                      // [0, 1); 0 when unset
    std::function<int32_t(int32_t, int32_t)> mRandRange;    // low..high; low when unset
    std::function<TString()> mGetLocale;                    // empty when unset
    std::function<bool(const TString&)> mStringToClipboard; // false when unset
    std::function<TStringTable*()> mStringTable;            // null when unset
    std::function<int32_t()> mScreenWidth;                  // 1024 when unset
    std::function<int32_t()> mScreenHeight;                 // 768 when unset
    std::function<int32_t()> mDeviceType;                   // 0 when unset
};

// Replaces the services (an empty record restores the neutral ones).
void SetWindowScriptServices(TWindowScriptServices services);
const TWindowScriptServices& GetWindowScriptServices();

} // namespace LF50
