// The hidden-object windows' Lua functions: each names its window, sought at each call, so a
// script never holds a window that may be gone.
#include <lua.hpp>

#include "core/gui/twindowscript.h"
#include "core/script/tscript.h"
#include "game/base/gamecontext.h"
#include "game/base/windowlookup.h"
#include "game/scene/tgameitem.h"
#include "game/scene/tispywindow.h"

using namespace LF50;

namespace {

// Exposes the hidden-object windows to Lua as global functions. Each function takes the window's
// name as its first argument, finds the window and passes the call on to one of its methods; when
// no window is found, setters do nothing and getters answer an empty string or 0. Arguments go
// through one helper that turns a value Lua cannot read as text into an empty string.
// TISpyWindow::RegisterLua installs the functions and does nothing while there is no window
// script.
TString ISpyArgString(lua_State* L, int index)
{
    const char* text = lua_tostring(L, index);
    return TString(text != nullptr ? text : "");
}

void ISpyPushString(lua_State* L, const TString& text)
{
    // The length goes along, so the text needs no terminating zero.
    lua_pushlstring(L, text.View().data(), text.View().size());
}

// The hidden-object window of that name below the screen, or null.
TISpyWindow* ISpyByName(lua_State* L, int index)
{
    return AsISpyWindow(FindOnScreen(ISpyArgString(L, index)));
}

int LuaSetISpyTrigger(lua_State* L)
{
    if (TISpyWindow* window = ISpyByName(L, 1))
        window->SetTrigger(ISpyArgString(L, 2));
    return 0;
}

int LuaSetISpyWorldItem(lua_State* L)
{
    if (TISpyWindow* window = ISpyByName(L, 1))
        window->SetWorldItem(ISpyArgString(L, 2), ISpyArgString(L, 3));
    return 0;
}

int LuaSetISpyIcon(lua_State* L)
{
    if (TISpyWindow* window = ISpyByName(L, 1))
        window->SetIcon(ISpyArgString(L, 2));
    return 0;
}

int LuaSetISpyList(lua_State* L)
{
    // No list is passed: the call redraws the HUD from the window's own state. ProcessFoundItem
    // sends it delayed, after handing a freed slot to a queued entry. The window is sought below
    // the game's window, not through FindOnScreen.
    TGameContext* game = GetGameContext();
    TISpyWindow* window = game != nullptr ? AsISpyWindow(game->GetWindow()->FindByName(ISpyArgString(L, 1))) : nullptr;
    if (window != nullptr)
        window->RefreshHud();
    return 0;
}

int LuaGetISpyTrigger(lua_State* L)
{
    const TISpyWindow* window = ISpyByName(L, 1);
    ISpyPushString(L, window != nullptr ? window->GetTrigger() : TString());
    return 1;
}

int LuaGetISpyWorldItem(lua_State* L)
{
    const TISpyWindow* window = ISpyByName(L, 1);
    ISpyPushString(L, window != nullptr ? window->GetWorldItemName() : TString());
    return 1;
}

int LuaGetISpyLocalItem(lua_State* L)
{
    const TISpyWindow* window = ISpyByName(L, 1);
    ISpyPushString(L, window != nullptr ? window->GetLocalItemName() : TString());
    return 1;
}

int LuaGetISpyItemText(lua_State* L)
{
    const TISpyWindow* window = ISpyByName(L, 1);
    ISpyPushString(L, window != nullptr ? window->GetItemText() : TString());
    return 1;
}

// The item's HUD picture: its "hudimage", else its image path; empty for no item.
TString ISpyHudImagePath(const TString& path)
{
    TGameContext* game = GetGameContext();
    TGameItem* item = game != nullptr ? game->FindItemAs<TGameItem>(path) : nullptr;
    if (item == nullptr)
        return TString();
    return item->GetHudImagePath().IsEmpty() ? item->GetImagePath() : item->GetHudImagePath();
}

int LuaGetISpyIcon(lua_State* L)
{
    const TISpyWindow* window = ISpyByName(L, 1);
    TString icon;
    if (window != nullptr) {
        // The window's own icon comes first, then the local item's picture, then the plain word
        // image for a window with neither.
        if (!window->GetIcon().IsEmpty())
            icon = window->GetIcon();
        else if (!window->GetLocalItemName().IsEmpty())
            icon = ISpyHudImagePath(window->GetLocalItemName());
        else
            icon = "image";
    }
    ISpyPushString(L, icon);
    return 1;
}

int LuaGetFoundISpyItemsCount(lua_State* L)
{
    const TISpyWindow* window = ISpyByName(L, 1);
    // After the end of the search this is kFinishedCount, not the number of items found.
    lua_pushinteger(L, window != nullptr ? window->GetFoundCount() : 0);
    return 1;
}

int LuaSkipISpy(lua_State* L)
{
    // Ends the search as a whole; no item is processed as found on the way.
    if (TISpyWindow* window = ISpyByName(L, 1))
        window->Finish();
    return 0;
}

} // namespace

void TISpyWindow::RegisterLua()
{
    TScript* script = WindowScript();
    if (script == nullptr)
        return;
    lua_State* L = script->GetOwnLuaState();
    const struct {
        const char* name;
        lua_CFunction function;
    } functions[] = {
        {"SetISpyTrigger", &LuaSetISpyTrigger},
        {"SetISpyWorldItem", &LuaSetISpyWorldItem},
        {"SetISpyIcon", &LuaSetISpyIcon},
        {"SetISpyList", &LuaSetISpyList},
        {"GetISpyTrigger", &LuaGetISpyTrigger},
        {"GetISpyWorldItem", &LuaGetISpyWorldItem},
        {"GetISpyLocalItem", &LuaGetISpyLocalItem},
        {"GetISpyItemText", &LuaGetISpyItemText},
        {"GetISpyIcon", &LuaGetISpyIcon},
        {"GetFoundISpyItemsCount", &LuaGetFoundISpyItemsCount},
        {"SkipISpy", &LuaSkipISpy},
    };
    for (const auto& entry : functions) {
        // Each push is popped again by the assignment to the global, so the stack keeps its
        // height; an existing global of that name is replaced.
        lua_pushcfunction(L, entry.function);
        lua_setglobal(L, entry.name);
    }
    // Scripts can read the list's capacity from this global instead of repeating the number.
    script->DoLuaString(TString::Format("MaxISpyItemsCount = %d;", kMaxListed));
}
