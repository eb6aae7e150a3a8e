// Protected calls of engine helpers with logged errors.
#include "core/script/luastack.h"

#include <cstdio>

#include "core/foundation/tstring.h"
#include "core/foundation/tlog.h"
#include "core/script/luacoroutine.h"

namespace LF50 {

// Runs engine C functions on a Lua state so that an error ends as a log line and a false answer. A
// function gets either a data pointer through lua_cpcall or arguments from the stack through
// lua_pcall; the second way fetches it from the registry, where its first use stored it. The
// traceback builder walks the active calls separately and formats one line per level.
void LuaLogError(lua_State* L)
{
    const int type = lua_type(L, -1);
    const char* text = (type == LUA_TSTRING || type == LUA_TNUMBER) ? lua_tostring(L, -1) : "";
    // The text belongs to the Lua value, so it is logged before the pop lets the value go.
    LogLine(TString::Printf("Lua error: %s", text));
    lua_pop(L, 1);
}

bool LuaRunProtected(lua_State* L, lua_CFunction function, void* data, const char* where)
{
    const int status = lua_cpcall(L, function, data);
    if (status == 0)
        return true;
    const int type = lua_type(L, -1);
    const char* text = (type == LUA_TSTRING || type == LUA_TNUMBER) ? lua_tostring(L, -1) : "";
    LogLine(TString::Printf("[%s] %s", where, text));
    lua_pop(L, 1);
    return false;
}

namespace {

// The registry key of a kept function: the function's own address.
void* KeyOf(lua_CFunction function)
{
    return reinterpret_cast<void*>(function);
}

int KeepFunction(lua_State* L)
{
    // The address at index 1 is the key and the new function above it the value, so the raw set
    // consumes both.
    void* key = lua_touserdata(L, 1);
    lua_pushcfunction(L, reinterpret_cast<lua_CFunction>(key));
    lua_rawset(L, LUA_REGISTRYINDEX);
    return 0;
}

} // namespace

bool LuaPushCFunction(lua_State* L, lua_CFunction function)
{
    lua_pushlightuserdata(L, KeyOf(function));
    lua_rawget(L, LUA_REGISTRYINDEX);
    // The first use finds nil here. Storing the function allocates, which can raise, so that step
    // runs protected and the lookup is then repeated.
    if (lua_iscfunction(L, -1))
        return true;
    lua_pop(L, 1);
    if (lua_cpcall(L, KeepFunction, KeyOf(function)) != 0) {
        LuaLogError(L);
        return false;
    }
    lua_pushlightuserdata(L, KeyOf(function));
    lua_rawget(L, LUA_REGISTRYINDEX);
    return true;
}

bool LuaCallProtected(lua_State* L, lua_CFunction function, int nargs, int nresults)
{
    lua_checkstack(L, 1);
    if (!LuaPushCFunction(L, function)) {
        lua_pop(L, nargs);
        return false;
    }
    // Lua wants the function below its arguments: with nargs 2, "a, b, f" becomes "f, a, b".
    lua_insert(L, -(nargs + 1));
    if (lua_pcall(L, nargs, nresults, 0) == 0)
        return true;
    LuaLogError(L);
    return false;
}

namespace {

// Levels shown at the top and at the bottom of a deep stack.
constexpr int kTracebackTop = 12;
constexpr int kTracebackBottom = 10;

void AppendLevel(std::string& text, lua_Debug& ar)
{
    char line[256];
    const char* what = ar.what != nullptr ? ar.what : "";
    // C functions have no current line (-1), so they show their source name alone.
    const std::string where = ar.currentline > 0 ? std::string(ar.short_src) + ":" + std::to_string(ar.currentline)
                                                 : std::string(ar.short_src);
    if (ar.namewhat != nullptr && *ar.namewhat != '\0')
        std::snprintf(line, sizeof line, "\n\t%s: in function '%s'", where.c_str(), ar.name);
    else if (*what == 'm')
        std::snprintf(line, sizeof line, "\n\t%s: in main chunk", where.c_str());
    else if (*what == 'C' || *what == 't')
        std::snprintf(line, sizeof line, "\n\t%s: ?", where.c_str());
    else
        std::snprintf(line, sizeof line, "\n\t%s: in function <%s:%d>", where.c_str(), ar.short_src,
                      ar.linedefined);
    text += line;
}

} // namespace

std::string LuaTraceback(lua_State* L, int first)
{
    const int depth = LuaCallDepth(L);
    if (first >= depth)
        return {};
    std::string text = "stack traceback:";
    for (int level = first; level < depth; ++level) {
        // With first 0 and depth 40, levels 0 to 11 are shown, then "...", then 30 to 39. At depth
        // 23 the test is 11 > 11, so nothing is elided: the dots would replace a single level.
        if (level == first + kTracebackTop && depth - level > kTracebackBottom + 1) {
            text += "\n\t...";
            level = depth - kTracebackBottom;
        }
        lua_Debug ar;
        if (lua_getstack(L, level, &ar) == 0 || lua_getinfo(L, "Sln", &ar) == 0)
            break;
        AppendLevel(text, ar);
    }
    return text;
}

} // namespace LF50
