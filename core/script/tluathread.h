// TLuaThread: a script host running one coroutine of its parent's Lua state.
#pragma once

#include <memory>

#include "core/script/tscript.h"

namespace LF50 {

class TLuaThread : public TScript {
public:
    // Makes a new coroutine of parent (plain when stackBytes is negative, else with its own
    // machine stack), anchored in the registry, and sets up the host on it. The body function
    // is moved onto GetLuaState() by the caller. Null, with a log line, when memory has run out.
    static std::unique_ptr<TLuaThread> Create(lua_State* parent, int stackBytes);
    // Releases the anchor: the coroutine goes to Lua's collector, also while it is parked.
    ~TLuaThread() override;

    bool IsThread() const override { return true; }

    // Use Create; public for std::make_unique. thread is anchored under the registry reference.
    TLuaThread(lua_State* parent, lua_State* thread, int anchor);

private:
    lua_State* mParent;
    int mAnchor;  // registry reference of the coroutine value
};

} // namespace LF50
