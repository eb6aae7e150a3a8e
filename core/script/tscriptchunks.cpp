// The script host's chunk runners: DoLuaString and RunScriptFile.
#include "core/script/tscript.h"

#include <memory>
#include <string>

#include "core/foundation/tpath.h"
#include "core/script/luachunkloaders.h"
#include "core/script/luacompiledahead.h"
#include "core/foundation/tlog.h"
#include "core/script/luastack.h"
#include "core/script/tkeptchunk.h"
#include "core/script/tscriptbuiltins.h"
#include "core/script/tscriptcode.h"

namespace LF50 {
namespace {

struct TChunkText {
    const char* mText;
    size_t mSize;
};

// (chunk text) -> the loaded chunk; raises the load error (precompiled chunks refused), so
// that even the message is made under protection.
int LoadChunk(lua_State* L)
{
    const auto* chunk = static_cast<const TChunkText*>(lua_touserdata(L, 1));
    if (IsPrecompiledChunk(chunk->mText, chunk->mSize))
        return luaL_error(L, "%s", kPrecompiledRefused);
    if (luaL_loadbuffer(L, chunk->mText, chunk->mSize, chunk->mText) != 0)
        return lua_error(L);
    return 1;
}

struct TKeptLoad {
    TChunkText mChunk;
    int mRef;
};

// (kept load) -> the loaded chunk, also referenced from the registry (mRef); raises as LoadChunk.
int LoadAndKeepChunk(lua_State* L)
{
    auto* load = static_cast<TKeptLoad*>(lua_touserdata(L, 1));
    lua_pushlightuserdata(L, &load->mChunk);
    lua_replace(L, 1);
    LoadChunk(L);
    lua_pushvalue(L, -1);
    load->mRef = luaL_ref(L, LUA_REGISTRYINDEX);
    return 1;
}

// (message) -> calls LuaErrorMessage(message) when the global is set, with _ALERT as handler.
int CallErrorMessage(lua_State* L)
{
    const auto* message = static_cast<const TString*>(lua_touserdata(L, 1));
    lua_getfield(L, LUA_GLOBALSINDEX, "LuaErrorMessage");
    if (lua_isnil(L, -1))
        return 0;
    lua_pushcfunction(L, LuaAlert);
    lua_insert(L, -2);
    lua_pushlstring(L, message->CStr(), static_cast<size_t>(message->ByteLength()));
    lua_pcall(L, 1, 0, -3);
    return 0;
}

// (message, or a light userdata naming a TString) -> reports the message through _ALERT, which
// a script may have replaced.
int AlertMessage(lua_State* L)
{
    if (lua_islightuserdata(L, 1)) {
        const auto* text = static_cast<const TString*>(lua_touserdata(L, 1));
        lua_pushlstring(L, text->CStr(), static_cast<size_t>(text->ByteLength()));
        lua_replace(L, 1);
    }
    lua_pushliteral(L, "_ALERT");
    lua_rawget(L, LUA_GLOBALSINDEX);
    lua_insert(L, 1);
    lua_call(L, 1, 0);
    return 0;
}

// Calls LuaErrorMessage(message); the lookup may meet a raising metamethod on the globals, and
// memory may have run out, so all of it runs protected.
void ReportToScript(lua_State* L, const TString& message)
{
    const int top = lua_gettop(L);
    if (LuaPushCFunction(L, CallErrorMessage)) {
        lua_pushlightuserdata(L, const_cast<TString*>(&message));
        if (lua_pcall(L, 1, 0, 0) != 0)
            LuaLogError(L);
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

    int status = LUA_ERRMEM;
    TChunkText chunk{text.CStr(), size};
    if (LuaPushCFunction(L, LoadChunk)) {
        lua_pushlightuserdata(L, &chunk);
        status = lua_pcall(L, 1, 1, 0);
    } else {
        lua_pushnil(L);  // logged already
    }
    FinishChunk(L, base, status, "parsing", text, nresults);
}

void TScript::DoLuaString(const TString& text, TKeptChunk& kept)
{
    lua_State* L = GetLuaState();
    const int base = lua_gettop(L);
    int status = 0;
    if (kept.mRef != LUA_NOREF && kept.mAlive.lock() == mAlive && kept.mText == text) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, kept.mRef);
    } else {
        kept.Release();
        TKeptLoad load{{text.CStr(), static_cast<size_t>(text.ByteLength())}, LUA_NOREF};
        status = LUA_ERRMEM;
        if (LuaPushCFunction(L, LoadAndKeepChunk)) {
            lua_pushlightuserdata(L, &load);
            status = lua_pcall(L, 1, 1, 0);
        } else {
            lua_pushnil(L);  // logged already
        }
        if (status == 0) {
            kept.mText = text;
            kept.mRef = load.mRef;
            kept.mState = mState;
            kept.mAlive = mAlive;
        }
    }
    FinishChunk(L, base, status, "parsing", text, 0);
}

void TScript::FinishChunk(lua_State* L, int base, int status, const char* phase, const TString& text, int nresults)
{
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

    // A function compiled ahead for the file is taken while the file still holds its text, as
    // every other load takes it; else the file's code from the cache, compiled when not there.
    TString error;
    std::shared_ptr<TScriptCode> code;
    std::string bytes;
    int loaded = 0;
    if (!LuaIsCompiledAhead(L, name.CStr()) || !LuaReadScriptFile(name.CStr(), bytes) ||
        !LuaTakeCompiledAhead(L, name.CStr(), bytes)) {
        code = CompileScriptCode(name, mPackagePath, &error);
        loaded = code ? luaL_loadbuffer(L, code->GetCode()->data(), code->GetCode()->size(), name.CStr()) : LUA_ERRFILE;
    }
    if (loaded != 0) {
        // The compiler's message, else the loader's, which is on top.
        if (!code)
            lua_pushlightuserdata(L, &error);
        if (LuaPushCFunction(L, AlertMessage)) {
            lua_insert(L, -2);
            lua_pcall(L, 1, 0, 0);
        }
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
