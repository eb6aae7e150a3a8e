// The chunk loaders that scripts see. Text chunks load from anywhere; precompiled chunks only
// from the game's own script files, since a crafted precompiled chunk can break the Lua VM.
#pragma once

#include <cstddef>

#include <lua.hpp>

namespace LF50 {

// Replaces the base library's loadstring and load with versions that refuse precompiled
// chunks. Opening the base library brings the originals back: call this after each opening.
void LuaOpenChunkLoaders(lua_State* L);

// True when the bytes start like a precompiled Lua chunk (the escape byte of its signature).
bool IsPrecompiledChunk(const char* bytes, size_t size);

// The message a refused precompiled chunk fails with.
constexpr const char* kPrecompiledRefused = "precompiled chunks are not accepted here";

} // namespace LF50
