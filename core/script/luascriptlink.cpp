// The script host behind a Lua state, found through its `_SCRIPT` global.
#include "core/script/luascriptlink.h"

#include "core/script/tluaobjectwrapper.h"
#include "core/script/tscript.h"

namespace LF50 {

lua_State* LuaAnchorState(lua_State* L)
{
    lua_checkstack(L, 1);
    const bool mainThread = lua_pushthread(L) != 0;
    lua_pop(L, 1);
    if (mainThread)
        return L;
    const TScript* script = TScript::FromState(L);
    return script != nullptr ? script->GetOwnLuaState() : L;
}

bool ScheduleScriptOwnedDelete(TLuaObjectWrapper* handle)
{
    TScript* script = TScript::FromState(handle->GetState());
    if (script == nullptr)
        return false;
    script->AddOwnedObject(handle);
    return true;
}

} // namespace LF50
