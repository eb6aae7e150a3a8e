// The controller's work that later parts of the game build (captured items and their throw,
// cursors and tips), called from its final place in the frame and the input handling. Until then
// each says so in the log once and does nothing.
#include "game/core/notbuilt.h"
#include "game/core/tgame.h"

using namespace LF50;

void TGame::StartThrow()
{
    if (mThrownItem)
        LogNotBuiltOnce("TGame", "thrown items do not fly");
}

bool TGame::PutCapturedItemIntoWindow(TWindow* item, TWindow* window)
{
    if (item == nullptr || item->GetParent() == window)
        return false;
    LogNotBuiltOnce("TGame::PutCapturedItemIntoWindow", "a captured item is not put into windows");
    return false;
}

void TGame::UpdateCursor(bool /*drawing*/)
{
    LogNotBuiltOnce("TGame", "no game cursors");
}

void TGame::DrawTip()
{
    LogNotBuiltOnce("TGame", "no tips");
}

void TGame::ClearTip()
{
    mTipText = LF50::TString();
    mTipPos = {0, 0};
}
