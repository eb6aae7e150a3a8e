// The services of the hidden-object scenes and items that the game core calls. They are built
// with the scene items; until then each call says so in the log once.
#pragma once

#include <cstdint>

#include "game/scene/tispywindow.h"

namespace LF50 {
class TWindow;
}

// Forgets the name of the items' shared image slot, so no item reuses an image loaded before.
void ClearSharedItemImageName();
// Lets go of the slot's texture and name: the game window that used them is going.
void ReleaseSharedItemImage();

// The state word and angle (radians) of a scene item, for the developer dump; false for a
// window that is no item.
bool GetItemDebugState(const LF50::TWindow* item, uint32_t& state, float& angle);
