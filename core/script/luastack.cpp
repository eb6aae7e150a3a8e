// Protected calls of engine helpers with logged errors.
#include "core/script/luastack.h"

#include "core/foundation/tstring.h"
#include "core/foundation/tlog.h"

namespace LF50 {

void LuaLogError(lua_State* L)
{
    const int type = lua_type(L, -1);
    const char* text = (type == LUA_TSTRING || type == LUA_TNUMBER) ? lua_tostring(L, -1) : "";
    LogLine(TString::Printf("Lua error: %s", text));
    lua_pop(L, 1);
}

bool LuaCallProtected(lua_State* L, lua_CFunction function, int nargs, int nresults)
{
    lua_checkstack(L, 1);
    lua_pushcfunction(L, function);
    lua_insert(L, -(nargs + 1));
    if (lua_pcall(L, nargs, nresults, 0) == 0)
        return true;
    LuaLogError(L);
    return false;
}

} // namespace LF50
