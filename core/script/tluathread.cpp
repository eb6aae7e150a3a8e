// TLuaThread: the coroutine of a script, anchored in the registry while the thread lives.
#include "core/script/tluathread.h"

#include "core/script/luaclosewatch.h"
#include "core/script/luacoroutine.h"
#include "core/script/luastack.h"

namespace LF50 {
namespace {

// (stack size) -> the new coroutine and its registry reference.
int NewAnchoredCoroutine(lua_State* L)
{
    LuaNewCoroutine(L, static_cast<int>(lua_tointeger(L, 1)));
    lua_pushvalue(L, -1);
    lua_pushinteger(L, luaL_ref(L, LUA_REGISTRYINDEX));
    return 2;
}

int ReleaseAnchor(lua_State* L)
{
    luaL_unref(L, LUA_REGISTRYINDEX, static_cast<int>(lua_tointeger(L, 1)));
    return 0;
}

} // namespace

std::unique_ptr<TLuaThread> TLuaThread::Create(lua_State* parent, int stackBytes)
{
    // Protected: a state out of memory fails here rather than ending the process.
    if (!LuaPushCFunction(parent, NewAnchoredCoroutine))
        return nullptr;
    lua_pushinteger(parent, stackBytes);
    if (lua_pcall(parent, 1, 2, 0) != 0) {
        LuaLogError(parent);
        return nullptr;
    }
    lua_State* thread = lua_tothread(parent, -2);
    const int anchor = static_cast<int>(lua_tointeger(parent, -1));
    lua_pop(parent, 2);
    return std::make_unique<TLuaThread>(parent, thread, anchor);
}

TLuaThread::TLuaThread(lua_State* parent, lua_State* thread, int anchor)
    : TScript(thread), mParent(parent), mAnchor(anchor)
{
}

TLuaThread::~TLuaThread()
{
    // Before the anchor goes: the collector may free the coroutine from then on.
    LuaUnwatchState(mState);
    ReleaseOwnedObjects();
    lua_pushinteger(mParent, mAnchor);
    if (LuaPushCFunction(mParent, ReleaseAnchor)) {
        lua_insert(mParent, -2);
        if (lua_pcall(mParent, 1, 0, 0) != 0)
            LuaLogError(mParent);
    } else {
        lua_pop(mParent, 1);
    }
    // The parent's state owns the coroutine; the collector frees it (and unwinds a parked
    // fiber) once nothing else refers to it.
    mState = nullptr;
}

} // namespace LF50
