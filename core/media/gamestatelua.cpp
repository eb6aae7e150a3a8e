// The game state's Lua functions, bound through the binding layer.
#include "core/media/gamestatelua.h"

#include "core/foundation/tlog.h"
#include "core/media/tgamestate.h"
#include "core/script/luabinding.h"
#include "core/script/luaconvert.h"
#include "core/script/luaenginefunctions.h"

namespace LF50 {

namespace {

// The live game state, or null with a log line naming the Lua function.
TGameState* LiveGameState(const char* function)
{
    // Asked for at each call and not kept, because the Lua functions can outlast the game state.
    TGameState* state = TGameState::Get();
    if (state == nullptr)
        LogLine(TString::Format("[%s] No game state: the call does nothing.", function));
    return state;
}

int LuaGetState(lua_State* L)
{
    const TString key = LuaToString(L, 1);
    // Both branches push exactly one value, matching the returned count of 1.
    if (TGameState* state = LiveGameState("GetState"))
        LuaPushString(L, state->GetState(key));
    else
        lua_pushnil(L);
    return 1;
}

int LuaSetState(lua_State* L)
{
    // Arguments are converted before the state is looked up, so a call without a game state still
    // reads them but stores nothing.
    const TString key = LuaToString(L, 1);
    const TString value = LuaToString(L, 2);
    if (TGameState* state = LiveGameState("_SetState"))
        state->SetState(key, value);
    return 0;
}

int LuaQueryMuteGame(lua_State* L)
{
    TGameState* state = LiveGameState("QueryMuteGame");
    // The pointer is tested first, so a missing state gives false without the query being made.
    lua_pushboolean(L, state != nullptr && state->QueryMuteGame() ? 1 : 0);
    return 1;
}

int LuaQueryRestartMode(lua_State* L)
{
    TGameState* state = LiveGameState("QueryRestartMode");
    lua_pushboolean(L, state != nullptr && state->QueryRestartMode() ? 1 : 0);
    return 1;
}

int LuaQueryJumpToMenu(lua_State* L)
{
    TGameState* state = LiveGameState("QueryJumpToMenu");
    lua_pushboolean(L, state != nullptr && state->QueryJumpToMenu() ? 1 : 0);
    return 1;
}

} // namespace

void RegisterGameStateFunctions(lua_State* L)
{
    // A new function needs a row here. The name its body passes to LiveGameState is separate text
    // and has to be kept equal by hand, or the log names the wrong function.
    const struct {
        const char* mName;
        lua_CFunction mFunction;
    } functions[] = {
        {"GetState", &LuaGetState},
        {"_SetState", &LuaSetState},
        {"QueryMuteGame", &LuaQueryMuteGame},
        {"QueryRestartMode", &LuaQueryRestartMode},
        {"QueryJumpToMenu", &LuaQueryJumpToMenu},
    };
    for (const auto& function : functions) {
        // The closure goes onto the stack first, and the next call files it under its global name.
        PushLuaClosure(L, function.mFunction);
        SetEngineFunction(L, function.mName);
    }
}

} // namespace LF50
