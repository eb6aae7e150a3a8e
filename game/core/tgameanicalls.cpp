// The controller's delayed Lua commands on the main scene's list.
#include <memory>

#include "game/anim/anifactory.h"
#include "game/core/gamescenes.h"
#include "game/anim/tanilua.h"
#include "game/core/tgame.h"

using namespace LF50;

void QueueDelayedCommand(TAniList* list, float delay, const TString& command)
{
    // With no list the command is dropped: it is not kept for later, and the caller gets no sign
    // of it.
    if (list != nullptr)
        AddDelayedCommand(*list, delay, command);
}

TAniList* TGame::GetActiveSceneAnis()
{
    return GetActiveSceneAniList();
}

void TGame::DelayedCommand(float delay, TString command)
{
    // Looks the list up afresh on each call, without going through GetActiveSceneAnis.
    QueueDelayedCommand(GetMainSceneAniList(this), delay, command);
}

