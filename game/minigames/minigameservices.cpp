// The mini-games' services: the mini-game check of dragged items (installed for the scene items),
// and the 3D item scale the scene editor shows and changes.
#include "game/minigames/minigameservices.h"

#include "core/gui/windowas.h"
#include "game/minigames/tgamejoinpieces.h"
#include "game/minigames/tgamewheels.h"
#include "game/scene/minigamehooks.h"
#include "game/ui/tgameitem3d.h"

namespace {

TGameItem3D* AsItem3D(LF50::TWindow* item)
{
    return LF50::WindowAs<TGameItem3D>(item);
}

bool IsJoinPiecesOrWheels(const LF50::TWindow* window)
{
    return window != nullptr &&
        (window->IsKindOf(TGameWheels::GetClassId()) || window->IsKindOf(TGameJoinPieces::GetClassId()));
}

} // namespace

float GetItem3DScale(const LF50::TWindow* item)
{
    TGameItem3D* item3d = AsItem3D(const_cast<LF50::TWindow*>(item));
    return item3d != nullptr ? item3d->ModelScale().x : 1.0f;
}

void SetItem3DScale(LF50::TWindow* item, float scale)
{
    // The editor scales the model evenly.
    if (TGameItem3D* item3d = AsItem3D(item))
        item3d->ModelScale() = LF50::TVec3(scale, scale, scale);
}

void InstallDragMiniGameQuery()
{
    SetDragMiniGameQuery(&IsJoinPiecesOrWheels);
}
