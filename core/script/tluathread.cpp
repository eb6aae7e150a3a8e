// TLuaThread: the coroutine of a script, anchored in the registry while the thread lives.
#include "core/script/tluathread.h"

#include "core/script/luacoroutine.h"

namespace LF50 {

TLuaThread::TLuaThread(lua_State* parent, int stackBytes)
    : TScript(LuaNewCoroutine(parent, stackBytes)),
      mParent(parent),
      mAnchor(luaL_ref(parent, LUA_REGISTRYINDEX))  // takes the coroutine pushed on parent
{
}

TLuaThread::~TLuaThread()
{
    ReleaseOwnedObjects();
    luaL_unref(mParent, LUA_REGISTRYINDEX, mAnchor);
    // The parent's state owns the coroutine; the collector frees it (and unwinds a parked
    // fiber) once nothing else refers to it.
    mState = nullptr;
}

} // namespace LF50
