// Lua closures bound to developer-tool windows through their liveness handles.
#include "game/tools/toolbinding.h"

#include <exception>
#include <memory>
#include <new>

#include "core/foundation/tlog.h"
#include "core/gui/twindow.h"
#include "core/gui/twindowscript.h"
#include "game/base/loglineonce.h"
#include "game/base/windowlookup.h"

using namespace LF50;

namespace {

// Key of the one metatable that the records share: the first AssignToolCall creates it and later
// calls find it again.
constexpr const char* kToolCallMeta = "WispTools:WindowCall";

// What one closure needs, kept inside a Lua userdata. mName is kept as a bare pointer, so the text
// passed at registration must outlive the closure.
struct TToolCallRecord {
    TWindow* mWindow;
    std::weak_ptr<const bool> mAlive;
    TToolWindowCall mCall;
    const char* mName;
    bool mLogWhenGone;
};

// Lua frees the userdata's memory but knows no C++ destructors; without this call the weak count
// held by mAlive would never be given back.
int ToolCallCollect(lua_State* L)
{
    static_cast<TToolCallRecord*>(lua_touserdata(L, 1))->~TToolCallRecord();
    return 0;
}

// Owns nothing across a Lua error: the record lives in the userdata.
int ToolCallTrampoline(lua_State* L)
{
    auto* record = static_cast<TToolCallRecord*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (record->mAlive.expired()) {
        if (record->mLogWhenGone)
            LogLineOnce(TString::Format("[%s] Its window is gone: the call does nothing.", record->mName));
        return 0;
    }
    // A C++ exception must not unwind through the interpreter's frames, so it ends here as a log
    // line and the script gets no results.
    try {
        return record->mCall(record->mWindow, L);
    } catch (const std::exception& error) {
        LogLine(TString::Format("[%s] %s", record->mName, error.what()));
    } catch (...) {
        LogLine(TString::Format("[%s] Unknown exception.", record->mName));
    }
    return 0;
}

// (name, record): pushes the closure and assigns the global; protected, since a metamethod of
// the globals table may raise.
int AssignToolCall(lua_State* L)
{
    // The metatable is pushed in both cases; a non-zero answer means it is new and still needs its
    // __gc.
    if (luaL_newmetatable(L, kToolCallMeta) != 0) {
        lua_pushcfunction(L, &ToolCallCollect);
        lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, 2);
    // The closure takes the record off the stack as its upvalue, which leaves name and closure for
    // lua_settable.
    lua_pushcclosure(L, &ToolCallTrampoline, 1);
    lua_settable(L, LUA_GLOBALSINDEX);
    return 0;
}

} // namespace

bool RegisterToolWindowFunction(TWindow* window, const char* name, TToolWindowCall call, bool logWhenGone)
{
    TWindowScript* script = WindowScript();
    if (window == nullptr || script == nullptr) {
        LogLine(TString::Format("[RegisterToolWindowFunction] No window script: \"%s\" is not registered.", name));
        return false;
    }
    lua_State* L = script->GetOwnLuaState();
    lua_checkstack(L, 4);
    lua_pushcfunction(L, &AssignToolCall);
    lua_pushstring(L, name);
    new (lua_newuserdata(L, sizeof(TToolCallRecord)))
        TToolCallRecord{window, window->GetAliveHandle(), call, name, logWhenGone};
    // On failure one error message is left on the stack, which is popped after it has been logged.
    if (lua_pcall(L, 2, 0, 0) != 0) {
        LogLine(
            TString::Format("[RegisterToolWindowFunction] \"%s\" was not registered: %s", name, lua_tostring(L, -1)));
        lua_pop(L, 1);
        return false;
    }
    return true;
}
