// TLuaObjectWrapper: a handle that keeps one Lua value alive for engine code.
#pragma once

#include <cstddef>

#include <lua.hpp>

#include "core/foundation/tstring.h"

namespace LF50 {

// The value lives in the Lua registry under a light userdata key equal to the handle's own
// address, so it stays reachable while the handle exists and is released by its destructor.
// A handle made on a coroutine of a script's state records the script's root state instead
// (found through `_SCRIPT`), so it stays usable after that coroutine has ended; all states of
// one Lua universe share the registry, so the value is the same. Handles never move: copy
// construction makes an independent handle with its own registry entry.
//
// Every operation leaves the stack of the recorded state as it found it unless it says
// otherwise, and none raises a Lua error. Main thread only, like the Lua states.
class TLuaObjectWrapper {
public:
    // Takes the value on top of L's stack into the handle (the value is popped).
    explicit TLuaObjectWrapper(lua_State* L);
    // A new handle on the same state holding the same value.
    TLuaObjectWrapper(const TLuaObjectWrapper& other);
    TLuaObjectWrapper& operator=(const TLuaObjectWrapper&) = delete;
    // Releases the value to Lua's collector. The state must still be open.
    virtual ~TLuaObjectWrapper();

    // The state the handle works on (the root state for values taken from a script's coroutine).
    lua_State* GetState() const { return mState; }

    // Pushes the value on the handle's state (left there).
    void Push() const;
    // Pushes the value on another state of the same Lua universe (a coroutine of the handle's
    // state, or its root), for engine code that works on a script's innermost state.
    void Push(lua_State* L) const;

    // The value as text: a string as it is, a number as its text, anything else empty.
    TString ToString() const;
    // The value as a number: a number or a string Lua converts to one; anything else 0.
    double ToNumber() const;
    // True for a number or a string Lua converts to a number.
    bool IsNumber() const;
    // Lua truth: false only for nil and false.
    bool ToBoolean() const;
    // The Lua type tag (LUA_TNIL 0 ... LUA_TTHREAD 8).
    int GetType() const;
    // A string's byte length, a table's border (no metamethods), a userdata's size, the length
    // of a number's text; 0 for anything else.
    size_t GetLength() const;
    // The record a userdata holds: the first pointer-sized word of a full userdata's block (null
    // when the block is smaller), or the first word at the address a light userdata carries
    // (null for a null address); null for every other type.
    void* GetUserData() const;

protected:
    lua_State* mState;
};

} // namespace LF50
