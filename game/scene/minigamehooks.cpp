// The hooks through which scene items and dialogs reach the mini-games.
#include "game/scene/minigamehooks.h"

namespace {

TDialogContentHook gDialogContentHook = nullptr;
TDragMiniGameQuery gDragMiniGameQuery = nullptr;

} // namespace

void SetDialogContentHook(TDialogContentHook hook)
{
    gDialogContentHook = hook;
}

void RunDialogContentHook(LF50::TWindow* dialog)
{
    if (gDialogContentHook != nullptr)
        gDialogContentHook(dialog);
}

void SetDragMiniGameQuery(TDragMiniGameQuery query)
{
    gDragMiniGameQuery = query;
}

bool IsDragMiniGameWindow(const LF50::TWindow* window)
{
    return gDragMiniGameQuery != nullptr && gDragMiniGameQuery(window);
}
