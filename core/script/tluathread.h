// TLuaThread: a script host running one coroutine of its parent's Lua state.
#pragma once

#include "core/script/tscript.h"

namespace LF50 {

class TLuaThread : public TScript {
public:
    // Pushes a new coroutine on parent (plain when stackBytes is negative, else with its own
    // machine stack), sets up the host on it and anchors it in the registry. The body function
    // is moved onto GetLuaState() by the caller.
    TLuaThread(lua_State* parent, int stackBytes);
    // Releases the anchor: the coroutine goes to Lua's collector, also while it is parked.
    ~TLuaThread() override;

    bool IsThread() const override { return true; }

private:
    lua_State* mParent;
    int mAnchor;  // registry reference of the coroutine value
};

} // namespace LF50
