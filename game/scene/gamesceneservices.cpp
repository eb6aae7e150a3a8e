// The scene items' services until the items are built.
#include "game/scene/gamesceneservices.h"

#include "game/core/notbuilt.h"

void ClearSharedItemImageName()
{
    LogNotBuiltOnce("ClearSharedItemImageName", "no scene items");
}
