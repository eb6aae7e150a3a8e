// The actions-map rows.
#include "game/rows/userows.h"

#include <lua.hpp>
#include <string>
#include <vector>
#include "core/script/tscript.h"
#include "game/core/gamescenes.h"
#include "game/core/tgame.h"

using namespace LF50;

// Builds the key from the scene that owns the item now: item "key" in scene "hall" closes
// "hall:key". Without a script, a name in the global, a window of that name or an owning scene, no
// flag changes.
void RowSetActionApplied(TGame& game)
{
    if (game.GetScript() == nullptr)
        return;
    const TString name = game.GetScript()->GetGlobalString("Item");
    if (name.IsEmpty())
        return;
    TWindow* item = game.FindByName(name);
    TWindow* scene = item != nullptr ? FindOwningScene(item) : nullptr;
    if (scene != nullptr)
        game.SetActionFlag(scene->GetName() + ":" + name, false);
}

void RowAddActionAvailable(TGame& game, TString key, bool flag)
{
    game.AddActionAvailable(key, flag);
}

void RowLoadTables(TGame& game)
{
    game.LoadTables();
}

bool RowGetActionAvailable(TGame& game, TString key)
{
    // Looked up with find, as indexing the map would add the key. A missing key and a closed use
    // give the same answer.
    const auto found = game.GetActions().find(key);
    return found != game.GetActions().end() && found->second;
}

void RowSetActionAvailable(TGame& game, TString key)
{
    game.SetActionFlag(key, true);
}

void RowSetActionUnavailable(TGame& game, TString key)
{
    game.SetActionFlag(key, false);
}
