// Script files compiled before they run: a screen that knows which files come next compiles
// them while it idles, and the next load of such a file (dofile, loadfile, require, a script
// host's RunScriptFile) takes the compiled function instead of compiling the text again. A
// function is taken once, and only while the file still holds exactly the text it was compiled
// from; a file that does not compile is not kept, so its load reports the error as it always
// does. Both read the file through ReadWholeFile (tfilebytes.h): a file the loader has read
// ahead is compiled and compared from those bytes, and the main thread reads nothing. Functions are kept in the registry of the state that compiled them; nothing precompiled
// is ever read from disk.
//
// Depends on: the chunk loaders (luachunkloaders.h). Main thread only, like the state.
#pragma once

#include <string>

#include <lua.hpp>

namespace LF50 {

// Compiles the script file of the logical name into the state's keep, replacing what was kept
// for that name. False, keeping nothing and leaving the stack as it was, when the file does not
// open or compile.
bool LuaCompileAhead(lua_State* L, const char* name);

// When a function was compiled ahead for the name from exactly these bytes: pushes it, with the
// running thread's globals as its environment (as a fresh load has), lets the keep go and
// answers true. Otherwise drops any stale entry for the name and answers false, pushing nothing.
bool LuaTakeCompiledAhead(lua_State* L, const char* name, const std::string& bytes);

// Whether a function compiled ahead waits for the name.
bool LuaIsCompiledAhead(lua_State* L, const char* name);

// Lets every function compiled ahead go.
void LuaDropCompiledAhead(lua_State* L);

// The Lua globals CompileAhead(name) (true when it compiled) and DropCompiledAhead().
void LuaOpenCompileAhead(lua_State* L);

} // namespace LF50
