// The game's animation functions: delayed Lua commands on the scenes' lists.
#include <memory>

#include "game/anim/anifactory.h"
#include "game/core/gamescenes.h"
#include "game/anim/tanilua.h"
#include "game/core/tgame.h"

using namespace LF50;

namespace {

// A started command ani at the end of the list; nothing without a list.
void QueueDelayedCommand(TAniList* list, float delay, const TString& command)
{
    if (list == nullptr)
        return;
    auto ani = std::make_unique<TAniCommand>();
    ani->Setup(delay, command);
    ani->Start();
    list->Add(std::move(ani));
}

bool RemoveDelayedCommands(TAniList* list, const TString& command)
{
    if (list == nullptr)
        return false;
    TNamedAniPredicate<TAniCommand> predicate;
    predicate.SetName(command);
    return list->RemoveMatching(predicate);
}

} // namespace

void TGame::DelayedCommand(float delay, TString command)
{
    QueueDelayedCommand(GetMainSceneAniList(this), delay, command);
}

void TGame::SceneDelayedCommand(float delay, TString command)
{
    QueueDelayedCommand(GetActiveSceneAniList(), delay, command);
}

bool TGame::RemoveDelayedCommand(TString command)
{
    return RemoveDelayedCommands(GetMainSceneAniList(this), command);
}

bool TGame::RemoveSceneDelayedCommand(TString command)
{
    return RemoveDelayedCommands(GetActiveSceneAniList(), command);
}
