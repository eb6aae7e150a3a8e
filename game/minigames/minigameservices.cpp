// The mini-games' services until the mini-games are built.
#include "game/minigames/minigameservices.h"

#include "game/core/notbuilt.h"

float GetItem3DScale(const LF50::TWindow* /*item*/)
{
    LogNotBuiltOnce("GetItem3DScale", "no 3D item windows");
    return 1.0f;
}

void SetItem3DScale(LF50::TWindow* /*item*/, float /*scale*/)
{
    LogNotBuiltOnce("SetItem3DScale", "no 3D item windows");
}

bool IsDragMiniGameWindow(const LF50::TWindow* window)
{
    // Neither mini-game window exists yet, so no window is one of them.
    if (window != nullptr)
        LogNotBuiltOnce("IsDragMiniGameWindow", "no join-the-pieces or wheels windows");
    return false;
}
