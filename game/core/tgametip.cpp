// The game controller's tooltip state: its text, placement and anchor, which the game's buttons
// and the inventory set; DrawTip shows it.
#include "game/core/tgame.h"

using namespace LF50;

void TGame::SetTip(const TString& text, int32_t placeX, int32_t placeY, int32_t placeW, int32_t placeH)
{
    mTipText = text;
    mTipPlacement = {placeX, placeY, placeW, placeH};
}

void TGame::SetTipPos(const TPoint& point)
{
    mTipPos = {point.x, point.y};
}
