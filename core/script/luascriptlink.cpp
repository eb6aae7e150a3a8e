// Finding the script host behind a Lua state through its `_SCRIPT` global.
#include "core/script/luascriptlink.h"

namespace LF50 {

TScript* LuaFindScript(lua_State* L)
{
    lua_checkstack(L, 1);
    lua_pushliteral(L, "_SCRIPT");
    lua_rawget(L, LUA_GLOBALSINDEX);
    TScript* script = lua_type(L, -1) == LUA_TLIGHTUSERDATA ? static_cast<TScript*>(lua_touserdata(L, -1)) : nullptr;
    lua_pop(L, 1);
    return script;
}

lua_State* LuaAnchorState(lua_State* L)
{
    return L;
}

bool ScheduleScriptOwnedDelete(TLuaObjectWrapper*)
{
    return false;
}

} // namespace LF50
