// The built-in globals of every script state.
#include "core/script/tscriptbuiltins.h"

#include <climits>
#include <cstring>

#include "core/foundation/tstring.h"
#include "core/script/luabinding.h"
#include "core/script/luachunkloaders.h"
#include "core/script/luacoroutine.h"
#include "core/foundation/tlog.h"
#include "core/script/luastack.h"

namespace LF50 {
namespace {

// Debug output is switched off: the text is accepted and dropped.
void DebugOut(TString /*text*/)
{
}

// toparams(t): t[1] .. t[#t], holes as nil, so exactly #t values come back.
int LuaToParams(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TTABLE)
        return 0;
    const size_t length = lua_objlen(L, 1);
    if (length > INT_MAX || !lua_checkstack(L, static_cast<int>(length)))
        return luaL_error(L, "too many results to unpack");
    const int count = static_cast<int>(length);
    for (int i = 1; i <= count; ++i)
        lua_rawgeti(L, 1, i);
    return count;
}

const char kDumpTableChunk[] = R"lua(
function _Internal_DumpEntry(key, value, indent)
    local text = string.rep(" ", indent) .. tostring(key) .. " -> "
    if type(value) == "table" then
        return text .. "{\n" .. _Internal_DumpTable(value, indent + 2) .. string.rep(" ", indent) .. "}\n"
    end
    return text .. tostring(value) .. "\n"
end

function _Internal_DumpTable(t, indent)
    if indent > 10 then
        return string.rep(" ", indent) .. "...\n"
    end
    local text = ""
    table.foreach(t, function(key, value)
        text = text .. _Internal_DumpEntry(key, value, indent)
    end)
    return text
end

function Dumptable(t)
    DebugOut("Dump Table: \n" .. _Internal_DumpTable(t, 2))
    _accumulated_table_data = ""
end

DumpTable = Dumptable
)lua";

// Each closure keeps its own copy of the arguments.
const char kGetClosureChunk[] = R"lua(
function GetClosure(f, ...)
    local args = {...}
    return function()
        return f(toparams(args))
    end
end
)lua";

void OpenLibrary(lua_State* L, lua_CFunction opener, const char* name)
{
    lua_pushcfunction(L, opener);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

void SetBuiltin(lua_State* L, const char* name, lua_CFunction function)
{
    lua_pushstring(L, name);
    lua_pushcfunction(L, function);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

// The same for an engine function bound through the binding layer.
template <class F>
void SetBoundBuiltin(lua_State* L, const char* name, F function)
{
    lua_pushstring(L, name);
    PushLuaClosure(L, function);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

// Loads and runs a built-in chunk; a failure is dropped.
void RunBuiltinChunk(lua_State* L, const char* text, size_t size, const char* name)
{
    const int top = lua_gettop(L);
    if (luaL_loadbuffer(L, text, size, name) == 0)
        lua_pcall(L, 0, LUA_MULTRET, 0);
    lua_settop(L, top);
}

int InstallAll(lua_State* L)
{
    OpenLibrary(L, luaopen_base, "");
    OpenLibrary(L, luaopen_package, LUA_LOADLIBNAME);
    OpenLibrary(L, luaopen_table, LUA_TABLIBNAME);
    OpenLibrary(L, luaopen_string, LUA_STRLIBNAME);
    // The base library brings Lua's own coroutine functions and loaders back each time.
    LuaOpenCoroutines(L);
    LuaOpenChunkLoaders(L);

    SetBuiltin(L, "_ALERT", LuaAlert);
    SetBoundBuiltin(L, "DebugOut", &DebugOut);
    SetBoundBuiltin(L, "toparams", &LuaToParams);
    RunBuiltinChunk(L, kDumpTableChunk, sizeof kDumpTableChunk - 1, "DumpTable");
    RunBuiltinChunk(L, kGetClosureChunk, sizeof kGetClosureChunk - 1, "GetClosure");
    return 0;
}

} // namespace

int LuaAlert(lua_State* L)
{
    const char* text = "";
    size_t size = 0;
    const int type = lua_type(L, 1);
    if (type == LUA_TSTRING || type == LUA_TNUMBER)
        text = lua_tolstring(L, 1, &size);
    LogLine(TString::Format("Lua error: %s", TString(text, size)));
    return 0;
}

bool InstallScriptBuiltins(lua_State* L)
{
    // Protected: a state out of memory fails here rather than ending the process.
    return LuaRunProtected(L, InstallAll, nullptr, "TScript::InstallBuiltins");
}

} // namespace LF50
