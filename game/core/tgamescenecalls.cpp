// The game controller's side of the scene windows and dialogs: showing and hiding them with their
// content, the switch between scenes, their content by name, the scene lists' frame pass, the skip
// of a scene's mini-game, the scene-switch trigger map and the scene names.
#include "core/foundation/tlog.h"
#include "core/gui/tmodalwindow.h"
#include "core/script/tscript.h"
#include "core/gui/twindowanim.h"
#include "game/base/windowlookup.h"
#include "game/core/gamescenes.h"
#include "game/core/tgame.h"
#include "game/scene/tbasedialog.h"
#include "game/scene/tgameitem.h"
#include "game/scene/tgameitemex.h"
#include "game/scene/timagewindow.h"
#include "game/scene/tispywindow.h"

using namespace LF50;

void TGame::ProcessSceneAnis(int pauseClass, float dt)
{
    TAniList* active = GetActiveSceneAniList();
    if (active != nullptr)
        active->Process(dt, pauseClass);
    // The main scene may be the active one: its anis step once per pass.
    TAniList* main = GetMainSceneAniList(this);
    if (main != nullptr && main != active)
        main->Process(dt, pauseClass);
}

bool TGame::SetLuaNumber(const TString& name, double value)
{
    if (mScript == nullptr)
        return false;
    mScript->SetGlobalNumber(name, value);
    return true;
}

void TGame::SetImageWindowTrigger(TWindow* window, const TString& trigger, bool available)
{
    if (TImageWindow* scene = AsImageWindow(window))
        scene->SetLayerFlag(trigger, available);
}

