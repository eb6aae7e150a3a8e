// The service of the scene items that the developer tools call without knowing the item class.
#pragma once

#include <cstdint>

namespace LF50 {
class TWindow;
}

// The state word and angle (radians) of a scene item, for the developer dump; false for a
// window that is no item.
bool GetItemDebugState(const LF50::TWindow* item, uint32_t& state, float& angle);
