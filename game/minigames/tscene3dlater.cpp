// The 3D scene window's work that later parts of the game build, called from its final place.
#include "game/core/notbuilt.h"
#include "game/minigames/tscene3d.h"

void TScene3D::RefreshObjects()
{
    LogNotBuiltOnce("TScene3D::RefreshObjects", "3D scene objects are not refreshed");
}
