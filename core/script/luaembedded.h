// The Lua texts built into the program: every core/lua/*.lua file becomes a C++ byte array at
// build time (cmake/EmbedLua.cmake), found here by its file name.
#pragma once

#include <cstddef>
#include <string_view>

#include <lua.hpp>

#include "core/foundation/tstring.h"

namespace LF50 {

// One built-in text; the generated table ends with a record whose name is null.
struct TEmbeddedLua {
    const char* mName;
    const char* mText;
    size_t mSize;
};

extern const TEmbeddedLua kEmbeddedLuaTexts[];

// The text built in under the file name ("assetloadersupport.lua"); empty when none is.
std::string_view GetEmbeddedLua(const TString& fileName);

// Compiles the built-in text onto L's stack with the file name as chunk name. A Lua status:
// 0 with the function on top; otherwise the message on top (LUA_ERRFILE: no such text).
int LoadEmbeddedLua(lua_State* L, const TString& fileName);

} // namespace LF50
