// The services of the hidden-object scenes and items that the game core calls. They are built
// with the scene items; until then each call says so in the log once.
#pragma once

#include "game/scene/tispywindow.h"

// Forgets the name of the items' shared image slot, so no item reuses an image loaded before.
void ClearSharedItemImageName();
