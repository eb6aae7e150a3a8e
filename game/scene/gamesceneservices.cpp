// Services of the scene items that other parts of the game call without knowing the item class.
#include "game/scene/gamesceneservices.h"

#include "game/scene/tgameitem.h"

bool GetItemDebugState(const LF50::TWindow* item, uint32_t& state, float& angle)
{
    const TGameItem* gameItem = AsGameItem(const_cast<LF50::TWindow*>(item));
    state = gameItem != nullptr ? gameItem->GetState() : 0;
    angle = gameItem != nullptr ? gameItem->GetAngle() : 0.0f;
    return gameItem != nullptr;
}
