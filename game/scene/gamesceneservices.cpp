// The scene items' services until the items are built.
#include "game/scene/gamesceneservices.h"

#include "game/core/notbuilt.h"

void ClearSharedItemImageName()
{
    LogNotBuiltOnce("ClearSharedItemImageName", "no scene items");
}

void TISpyWindow::RegisterLua()
{
    LogNotBuiltOnce("TISpyWindow::RegisterLua", "no hidden-object functions");
}

bool GetItemDebugState(const LF50::TWindow* /*item*/, uint32_t& state, float& angle)
{
    LogNotBuiltOnce("GetItemDebugState", "no scene items");
    state = 0;
    angle = 0.0f;
    return false;
}

void SetItemCenterPoint(LF50::TWindow* /*item*/, float /*x*/, float /*y*/)
{
    LogNotBuiltOnce("SetItemCenterPoint", "no scene items");
}
