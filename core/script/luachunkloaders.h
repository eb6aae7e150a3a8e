// The chunk loaders that scripts see: dofile, loadfile and require read script files through
// the engine's file layer by logical name (so scripts may lie in pack files). Text chunks load
// from anywhere; precompiled chunks only from the game's own asset files, since a crafted
// precompiled chunk can break the Lua VM.
#pragma once

#include <cstddef>
#include <string>

#include <lua.hpp>

namespace LF50 {

// Replaces dofile, loadfile and the Lua-file searcher of require with loaders that read
// through the file layer, and loadstring and load with versions that refuse precompiled
// chunks. Opening the base or package library brings the originals back: call this after
// each opening.
void LuaOpenChunkLoaders(lua_State* L);

// luaL_loadfile over the file layer: pushes the chunk of the logical file name (chunk name "@"
// + name) and answers 0, or pushes the message and answers the error status (LUA_ERRFILE:
// "cannot open <name>"). A first line starting with "#" is skipped (line numbers kept). A
// precompiled chunk loads only from a plain asset name, one without a ":" prefix such as
// "user:" or "::". A null name reads standard input, as Lua's own loader does.
// A function compiled ahead from the file's present text (luacompiledahead.h) is taken instead.
int LuaLoadFile(lua_State* L, const char* name);

// The whole file of a logical name (the bytes the loader read ahead while the file is unchanged,
// tfilebytes.h); false when it does not open.
bool LuaReadScriptFile(const char* name, std::string& bytes);

// LuaLoadFile's compile of the bytes read from the named file.
int LuaLoadScriptBytes(lua_State* L, const char* name, const std::string& bytes);

// The file half of LuaOpenChunkLoaders: dofile, loadfile, the require searcher and the
// compiling ahead (LuaOpenCompileAhead); it also closes the native loaders
// (LuaCloseNativeLoaders).
void LuaOpenFileLoaders(lua_State* L);

// Removes package.loadlib, package.cpath and the C searchers of require from the state's
// package table: no script loads native code. Opening the package library brings them back:
// call this after each opening.
void LuaCloseNativeLoaders(lua_State* L);

// True when the bytes start like a precompiled Lua chunk (the escape byte of its signature).
bool IsPrecompiledChunk(const char* bytes, size_t size);

// The answer of a loader function to Lua after a load with the given status: the chunk (one
// result), or nil and the message in place of a function, as Lua's loaders answer a failure.
int LuaLoadResult(lua_State* L, int status);

// The message a refused precompiled chunk fails with.
constexpr const char* kPrecompiledRefused = "precompiled chunks are not accepted here";

} // namespace LF50
