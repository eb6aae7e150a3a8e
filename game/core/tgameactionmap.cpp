// The game controller's actions map: the scripts' UseTable read into one flag per use key, true
// while that use is still open, and the flag a finished use closes.
#include <lua.hpp>

#include <string>
#include <vector>

#include "core/script/tscript.h"
#include "game/core/gamescenes.h"
#include "game/core/tgame.h"

using namespace LF50;

namespace {

// The string at index i of the table on top of the stack; empty for anything else.
TString TableStringAt(lua_State* L, int i)
{
    lua_rawgeti(L, -1, i);
    TString text;
    if (lua_type(L, -1) == LUA_TSTRING) {
        size_t length = 0;
        const char* bytes = lua_tolstring(L, -1, &length);
        text = TString::FromView(std::string_view(bytes, length));
    }
    lua_pop(L, 1);
    return text;
}

// Pushes the global table name, or nothing and 0: a missing table reads as empty.
int PushGlobalTable(lua_State* L, const char* name)
{
    lua_getglobal(L, name);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return 0;
    }
    return static_cast<int>(lua_objlen(L, -1));
}

} // namespace

void TGame::SetActionFlag(const TString& key, bool flag)
{
    const auto found = mActions.find(key);
    if (found != mActions.end())
        found->second = flag;
}

bool TGame::IsActionAvailable(std::string_view key) const
{
    const auto found = mActions.find(key);
    return found != mActions.end() && found->second;
}

void TGame::LoadTables()
{
    if (mScript == nullptr)
        return;
    lua_State* L = mScript->GetLuaState();
    const int top = lua_gettop(L);
    lua_checkstack(L, 4);
    std::vector<TString> disabled;
    const int disabledCount = PushGlobalTable(L, "DisabledUsesTable");
    for (int i = 1; i <= disabledCount; ++i)
        disabled.push_back(TableStringAt(L, i));
    lua_settop(L, top);
    mActions.clear();
    const int count = PushGlobalTable(L, "UseTable");
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, -1, i);
        TString key;
        if (lua_istable(L, -1))
            key = TableStringAt(L, 1);
        lua_pop(L, 1);
        bool open = true;
        for (const TString& off : disabled) {
            if (off == key) {
                open = false;
                break;
            }
        }
        mActions[key] = open;
    }
    lua_settop(L, top);
}

