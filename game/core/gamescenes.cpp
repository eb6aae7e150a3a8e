// The scene lookups and the animation lists by owner.
#include "game/core/gamescenes.h"

#include <string_view>

#include <lua.hpp>

#include "core/gui/tscreen.h"
#include "core/gui/twindowanim.h"
#include "core/gui/twindowmanager.h"
#include "core/script/tluafunction.h"
#include "core/script/tscript.h"
#include "game/anim/anitypes.h"
#include "game/anim/tanilua.h"
#include "game/base/loglineonce.h"
#include "game/core/tgame.h"
#include "game/scene/timagewindow.h"

using namespace LF50;

namespace {

// Finds the game's scenes by window name and picks animation lists by owner code. Each lookup
// starts from the window manager's current screen or a root the caller gives, so no window pointer
// is kept between calls. The main scene has a fixed name, while the active scene and close-up take
// theirs from a script global through FindNamedByGlobal.
TWindow* ScreenWindow()
{
    TWindowManager* manager = TWindowManager::Instance();
    return manager != nullptr ? manager->GetScreen() : nullptr;
}

// The window a global of the game's script names, under the screen.
TWindow* FindNamedByGlobal(const char* global)
{
    TGame* game = GetGame();
    TScript* script = game != nullptr ? game->GetScript() : nullptr;
    TWindow* screen = ScreenWindow();
    if (script == nullptr || screen == nullptr)
        return nullptr;
    // Asked at every frame: a string read raw names its window without a copy. Without a
    // metatable on the globals the raw answer is the answer; otherwise the ordinary read decides.
    lua_State* L = script->GetLuaState();
    // Both ways out restore this height. The raw read puts the global at top + 1, and a metatable,
    // if there is one, lands above it.
    const int top = lua_gettop(L);
    lua_pushstring(L, global);
    lua_rawget(L, LUA_GLOBALSINDEX);
    const int type = lua_type(L, -1);
    const bool plain = lua_getmetatable(L, LUA_GLOBALSINDEX) == 0;
    // A nil without a metatable is final and gives null through size 0. A nil with a metatable may
    // still be answered by it, so that case leaves for GetGlobalString below, as does a number.
    if (type == LUA_TSTRING || (type == LUA_TNIL && plain)) {
        size_t size = 0;
        const char* text = type == LUA_TSTRING ? lua_tolstring(L, top + 1, &size) : nullptr;
        // The view points into Lua's own string, so the search has to finish before lua_settop
        // takes that string off the stack.
        TWindow* found = size != 0 ? screen->FindByNameView(std::string_view(text, size)) : nullptr;
        lua_settop(L, top);
        return found;
    }
    lua_settop(L, top);
    const TString name = script->GetGlobalString(global);
    return name.IsEmpty() ? nullptr : screen->FindByName(name);
}

} // namespace

TWindow* GetMainGameScene()
{
    TWindow* screen = ScreenWindow();
    return screen != nullptr ? AsImageWindow(screen->FindByNameView("MainGameScene")) : nullptr;
}

TAniList* GetMainSceneAniList(TWindow* root)
{
    if (root == nullptr)
        return nullptr;
    TImageWindow* scene = AsImageWindow(root->FindByNameView("MainGameScene"));
    return scene != nullptr ? &scene->GetSceneAnis() : nullptr;
}

TWindow* GetActiveScene()
{
    return FindNamedByGlobal("ActiveGameScene");
}

TWindow* GetActiveEnlarge()
{
    return FindNamedByGlobal("ActiveGameEnlarge");
}

TAniList* GetActiveSceneAniList()
{
    return GetSceneAniList(GetActiveScene());
}

TAniList* GetAniListByOwner(int owner, TWindow* target, TGame* game)
{
    switch (owner) {
    case TGame::kParentGameScene:
        return GetOwningSceneAniList(target);
    case TGame::kActiveGameScene:
        return GetActiveSceneAniList();
    case TGame::kMainGameScene:
        // Searched below game, whereas GetMainGameScene searches below the screen.
        return GetMainSceneAniList(game);
    case TGame::kGlobal:
        return game != nullptr && game->GetGameThread() != nullptr ? &game->GetGameThread()->GetGlobalAnis() : nullptr;
    default:
        return nullptr;
    }
}

std::shared_ptr<TClock> GetWindowAnimPtr(TWindow* window)
{
    TWindowAnim* animation = window != nullptr ? window->GetAnimation() : nullptr;
    return animation != nullptr ? animation->GetClock() : nullptr;
}
