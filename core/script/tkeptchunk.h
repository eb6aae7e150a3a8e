// TKeptChunk: a Lua text compiled once and kept as a function in the registry of the script that
// compiled it, for a text run again and again (a window's step script). TScript::DoLuaString
// with a kept chunk compiles only when the text or the script has changed.
//
// Depends on: the script host (TScript). Main thread only.
#pragma once

#include <memory>

#include <lua.hpp>

#include "core/foundation/tstring.h"

namespace LF50 {

class TKeptChunk {
public:
    TKeptChunk() = default;
    ~TKeptChunk() { Release(); }
    TKeptChunk(const TKeptChunk&) = delete;
    TKeptChunk& operator=(const TKeptChunk&) = delete;

    // Lets the kept function go; after its script has gone there is nothing to free.
    void Release();
    // True while a compiled function is kept (for its script, if that still lives).
    bool IsKept() const { return mRef != LUA_NOREF && !mAlive.expired(); }
    // True while kept for exactly this text.
    bool IsKeptFor(const TString& text) const { return IsKept() && mText == text; }

private:
    friend class TScript;

    TString mText;
    int mRef = LUA_NOREF;
    // The state whose registry holds the function, valid while mAlive says its script lives.
    lua_State* mState = nullptr;
    std::weak_ptr<const bool> mAlive;
};

} // namespace LF50
