// The controller's work that later parts of the game build (captured items and their throw,
// effects, hints, sparkles, cursors and tips), called from its final place in the frame and the
// input handling. Until then each says so in the log once and does nothing.
#include "game/core/notbuilt.h"
#include "game/core/tgame.h"

using namespace LF50;

void TGame::HintSetFxCount(unsigned int /*count*/)
{
    LogNotBuiltOnce("TGame", "no hint effects");
}

void TGame::CreateInventoryFx()
{
    LogNotBuiltOnce("TGame", "no inventory effect");
}

void TGame::UpdateSparkles()
{
    LogNotBuiltOnce("TGame", "no sparkles");
}

void TGame::PlaceThrowTrail(bool /*active*/, float /*x*/, float /*y*/)
{
    LogNotBuiltOnce("TGame", "no inventory effect to trail the flying items");
}

void TGame::UpdateHintEffects(float /*dt*/)
{
}

void TGame::UpdateAbilityFxMove(float /*dt*/)
{
    if (!mAbilityFxName.IsEmpty())
        LogNotBuiltOnce("TGame", "the ability effect does not move");
}

void TGame::UpdateSparkleFx()
{
    if (mOpaqueFxItem)
        LogNotBuiltOnce("TGame", "no opaque sparkle");
}

void TGame::SetAnimationSuspended(bool /*suspended*/)
{
    LogNotBuiltOnce("TGame", "no hint or inventory effects to suspend");
}

std::vector<TSprite*> TGame::GetEffectSprites() const
{
    LogNotBuiltOnce("TGame", "no effect sprites");
    return {};
}

void TGame::ClearTip()
{
    mTipText = LF50::TString();
    mTipPos = {0, 0};
}
