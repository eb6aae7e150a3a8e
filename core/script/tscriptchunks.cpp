// The script host's chunk runners: DoLuaString and RunScriptFile.
#include "core/script/tscript.h"

#include <memory>

#include "core/foundation/tpath.h"
#include "core/script/luachunkloaders.h"
#include "core/foundation/tlog.h"
#include "core/script/tscriptbuiltins.h"
#include "core/script/tscriptcode.h"

namespace LF50 {
namespace {

// Calls LuaErrorMessage(message) when the global is set, protected by _ALERT.
void ReportToScript(lua_State* L, const TString& message)
{
    const int top = lua_gettop(L);
    lua_getfield(L, LUA_GLOBALSINDEX, "LuaErrorMessage");
    if (!lua_isnil(L, -1)) {
        lua_pushcfunction(L, LuaAlert);
        lua_insert(L, top + 1);
        lua_pushlstring(L, message.CStr(), static_cast<size_t>(message.ByteLength()));
        lua_pcall(L, 1, 0, top + 1);
    }
    lua_settop(L, top);
}

} // namespace

void TScript::DoLuaString(const TString& text, int length, int nresults)
{
    lua_State* L = GetLuaState();
    const int whole = text.ByteLength();
    const size_t size = static_cast<size_t>(length < 0 || length > whole ? whole : length);
    const int base = lua_gettop(L);

    const char* phase = "parsing";
    int status = 0;
    if (IsPrecompiledChunk(text.CStr(), size)) {
        lua_pushstring(L, kPrecompiledRefused);
        status = LUA_ERRSYNTAX;
    } else {
        status = luaL_loadbuffer(L, text.CStr(), size, text.CStr());
    }
    if (status == 0) {
        phase = "running";
        status = RunFunction(0, nresults == 0 ? 1 : nresults);
        // A deferred call may have ended the coroutine whose stack L was: only the root
        // state and the innermost one are sure to be alive now.
        lua_State* now = GetLuaState();
        if (status == 0) {
            // A function result has gone to a new coroutine; anything else is dropped.
            if (nresults == 0 && (L == now || L == mState) && lua_gettop(L) > base)
                lua_pop(L, 1);
            return;
        }
        L = now;
    }

    // After a run-time error _ALERT has logged it and left nil: nothing more to say.
    const int top = lua_gettop(L);
    const int type = top > 0 ? lua_type(L, -1) : LUA_TNONE;
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        size_t errorSize = 0;
        const char* error = lua_tolstring(L, -1, &errorSize);
        const TString message = TString::Format("Lua Error: %s\n\twhen %s", TString(error, errorSize), phase);
        LogLine(TString::Format("DoLuaString %s %s", message, text));
        ReportToScript(L, message);
    }
    lua_settop(L, top);
}

bool TScript::RunScriptFile(TString name)
{
    lua_State* L = GetLuaState();
    const int top = lua_gettop(L);
    name.ToLower();
    if (name.IsEmpty() || !FileExists(name))
        return false;

    TString error;
    const std::shared_ptr<TScriptCode> code = CompileScriptCode(name, mPackagePath, &error);
    const int loaded =
        code ? luaL_loadbuffer(L, code->GetCode()->data(), code->GetCode()->size(), name.CStr()) : LUA_ERRFILE;
    if (loaded != 0) {
        // The compiler's message, else the loader's, which is on top. A script may have
        // replaced _ALERT, so the report is protected too.
        if (!code)
            lua_pushlstring(L, error.CStr(), static_cast<size_t>(error.ByteLength()));
        lua_pushliteral(L, "_ALERT");
        lua_rawget(L, LUA_GLOBALSINDEX);
        lua_insert(L, -2);
        lua_pcall(L, 1, 0, 0);
        lua_settop(L, top);
        return false;
    }

    const int status = RunFunction(0, 1);
    if (status == 0) {
        // When a coroutine was started, the innermost state has changed and holds its own.
        if (GetLuaState() == L)
            lua_settop(L, top);
        return true;
    }
    LogLine(TString::Format("Failed to run script %s: %d", name, status));
    return false;
}

} // namespace LF50
