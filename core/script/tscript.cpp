// The script host: states, the coroutine of a script, deferred calls, owned objects and the
// package path.
#include "core/script/tscript.h"

#include <charconv>
#include <string>
#include <utility>

#include "core/foundation/tsettings.h"
#include "core/foundation/tthreadregistry.h"
#include "core/script/luaclosewatch.h"
#include "core/script/luacoroutine.h"
#include "core/script/luamemory.h"
#include "core/script/luapackagepath.h"
#include "core/foundation/tlog.h"
#include "core/script/luastack.h"
#include "core/script/tluathread.h"
#include "core/script/tscriptbuiltins.h"

namespace LF50 {
namespace {

void PushRawGlobal(lua_State* L, const char* name)
{
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
}

// Replaces the function and its nargs arguments on top of L by GetClosure(function, args...),
// called with _ALERT as error handler. Answers the call's status (the closure, or nil after
// an error, on top).
int WrapInClosure(lua_State* L, int nargs)
{
    const int function = lua_gettop(L) - nargs;
    PushRawGlobal(L, "_ALERT");
    lua_insert(L, function);
    PushRawGlobal(L, "GetClosure");
    lua_insert(L, function + 1);
    const int status = lua_pcall(L, nargs + 1, 1, function);
    lua_remove(L, function);
    return status;
}

int SetScriptGlobal(lua_State* L)
{
    lua_pushliteral(L, "_SCRIPT");
    lua_pushvalue(L, 1);
    lua_rawset(L, LUA_GLOBALSINDEX);
    return 0;
}

int CollectGarbage(lua_State* L)
{
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}

// Text of the error value on top of L: a string as is, a number in Lua's format, else its type
// named. Allocates nothing in Lua, so it may run outside a protected call.
std::string ErrorText(lua_State* L)
{
    const int type = lua_type(L, -1);
    if (type == LUA_TSTRING) {
        size_t size = 0;
        const char* text = lua_tolstring(L, -1, &size);
        return std::string(text, size);
    }
    if (type == LUA_TNUMBER) {
        char digits[32];
        const auto end = std::to_chars(digits, digits + sizeof digits, lua_tonumber(L, -1),
                                       std::chars_format::general, 14);
        return std::string(digits, end.ptr);
    }
    return std::string("(error object is a ") + lua_typename(L, type) + " value)";
}

// The message handler of a script coroutine's body: the error text followed by the calls that
// led to it, taken before the error unwinds them.
int AddTraceback(lua_State* L)
{
    std::string text;
    try {
        text = ErrorText(L);
        // Level 0 is this handler; the last level is the body's wrapper.
        const std::string trace = LuaTraceback(L, 1);
        const size_t end = trace.rfind("\n\t");
        if (end != std::string::npos && end > trace.find("\n\t"))
            text += "\n" + trace.substr(0, end);
    } catch (const std::exception&) {
        return 1;  // the error as it was
    }
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

// (body, args...) -> the body's results; runs it under AddTraceback. A script coroutine on its
// own machine stack starts here, so a failure keeps its traceback.
int RunTracedBody(lua_State* L)
{
    lua_pushcfunction(L, AddTraceback);
    lua_insert(L, 1);
    if (lua_pcall(L, lua_gettop(L) - 2, LUA_MULTRET, 1) != 0)
        return lua_error(L);
    return lua_gettop(L) - 1;
}

// (light userdata naming the text) -> hands the text to _ALERT, or logs it when _ALERT is no
// function.
int AlertText(lua_State* L)
{
    const auto* text = static_cast<const std::string*>(lua_touserdata(L, 1));
    PushRawGlobal(L, "_ALERT");
    if (!lua_isfunction(L, -1)) {
        LogLine(TString::Format("Lua error: %s", TString(text->data(), text->size())));
        return 0;
    }
    lua_pushlstring(L, text->data(), text->size());
    lua_call(L, 1, 0);
    return 0;
}

// Calls a function kept by LuaPushCFunction with data, protected; a call that allocates
// nothing before function runs, so it works with the memory used up. False when it failed.
bool CallKept(lua_State* L, lua_CFunction function, void* data)
{
    if (!LuaPushCFunction(L, function))
        return false;
    lua_pushlightuserdata(L, data);
    if (lua_pcall(L, 1, 0, 0) == 0)
        return true;
    lua_pop(L, 1);
    return false;
}

thread_local int tScriptHolds = 0;

constexpr const char* kRefusedFromCoroutine =
    "[TScript::RunFunction] A function returned inside the running coroutine cannot replace it";
constexpr const char* kResumeRefused = "[TScript::Resume] The coroutine is running: it cannot be resumed from inside";
constexpr const char* kAnimateRefused = "[TScript::Animate] The coroutine is running: the step is skipped";

} // namespace

TScriptHold::TScriptHold()
{
    ++tScriptHolds;
}

TScriptHold::~TScriptHold()
{
    --tScriptHolds;
}

bool TScriptHold::IsHeld()
{
    return tScriptHolds > 0;
}

TScript::TScript(lua_State* state)
    : TAnimTask(nullptr), mState(state), mAlive(std::make_shared<bool>(true))
{
    Unschedule();
    ClearDrawPassFlag();
    mCreatorThread = TThreadRegistry::Instance().CurrentThreadIndex();
    if (mState == nullptr) {
        mMemory = std::make_unique<TLuaMemory>(GetLuaMemoryLimitSetting());
        mState = mMemory->NewState();
        LuaRunProtected(mState, SetScriptGlobal, this, "TScript::TScript");
    }
    if (mState != nullptr)
        LuaWatchState(mState);
    InstallScriptBuiltins(mState);
    IsNoJit();
    SetPackagePath(kDefaultLuaPackagePath);
}

TScript::~TScript()
{
    *mAlive = false;
    if (mState != nullptr)
        LuaUnwatchState(mState);
    mChild.reset();
    ReleaseOwnedObjects();
    // Objects handed to this very script when _SCRIPT names another one.
    for (const TOwned& owned : std::exchange(mOwnedObjects, {}))
        owned.mDestroy(owned.mObject);
    if (mState != nullptr) {
        // A finaliser may raise.
        LuaRunProtected(mState, CollectGarbage, nullptr, "TScript::~TScript");
        // The collection unwinds parked coroutines, whose bound calls hand their arguments over.
        ReleaseOwnedObjects();
        for (const TOwned& owned : std::exchange(mOwnedObjects, {}))
            owned.mDestroy(owned.mObject);
        // From here on, handed objects go at once, while the state is still there for them.
        mClosing = true;
        lua_close(mState);
    }
}

std::unique_ptr<TLuaThread> TScript::CreateThread(int stackBytes)
{
    return TLuaThread::Create(mState, stackBytes);
}

int TScript::RunFunction(int nargs, int nresults)
{
    lua_State* L = GetLuaState();
    ReleaseOwnedObjects();

    if (nresults <= 1 && !TScriptHold::IsHeld() && LuaCoroutineStatus(L) == LUA_YIELD) {
        // A hook or a text run every frame: taken as it is, no closure is made. A nil argument
        // would not be told from none there.
        if ((nargs == 0 || (nargs == 1 && !lua_isnil(L, -1))) && TakeCall(nargs))
            return 0;
        // The waiting coroutine cannot take the call now: offer it as a closure.
        const int status = WrapInClosure(L, nargs);
        if (status != 0)
            return status;
        lua_pushvalue(L, -1);
        const int anchor = luaL_ref(L, LUA_REGISTRYINDEX);  // keeps the closure while offered
        const bool taken = InjectFunction();
        // The offer may have ended the coroutine: go on with the innermost state of now.
        L = GetLuaState();
        if (taken) {
            luaL_unref(L, LUA_REGISTRYINDEX, anchor);
            return 0;
        }
        lua_rawgeti(L, LUA_REGISTRYINDEX, anchor);
        luaL_unref(L, LUA_REGISTRYINDEX, anchor);
        nargs = 0;
    }

    const int function = lua_gettop(L) - nargs;
    PushRawGlobal(L, "_ALERT");
    lua_insert(L, function);
    const int status = lua_pcall(L, nargs, nresults, function);
    lua_remove(L, function);

    if (status != 0) {
        // _ALERT has logged the error and left nil in its place.
        if (nresults > 1)
            LogLine(TString::Format("TScript::RunFunction failure. Too many return results? (%d, FAILURE CODE %d)",
                                    nresults, status));
        return status;
    }
    if (nresults == 1 && lua_type(L, -1) == LUA_TFUNCTION && !IsSuspended())
        return StartCoroutine(L);
    return 0;
}

int TScript::StartCoroutine(lua_State* L)
{
    if (IsChildRunning()) {
        // Reached from inside the coroutine itself, which must not be freed while it runs.
        LogLine(kRefusedFromCoroutine);
        return 0;
    }
    if (mNextTime == kUnscheduled)
        SetPeriod(0);
    if (L != mState) {
        // The function lies on the old coroutine's stack, which goes with it.
        lua_xmove(L, mState, 1);
        L = mState;
    }
    mChild.reset();
    if (IsThread())
        return 0;
    mChild = CreateThread(IsNoJit() ? -1 : kThreadStackBytes);
    if (!mChild) {
        lua_pop(L, 1);
        GoIdle();
        return LUA_ERRMEM;
    }
    // A fiber coroutine can yield through the wrapper's protected call; a plain one could not,
    // and keeps its stack after a failure anyway.
    const bool traced = LuaIsFiberCoroutine(mChild->mState) && LuaPushCFunction(mChild->mState, RunTracedBody);
    // Made now, while there is memory: a failure reports through them.
    for (lua_CFunction kept : {CollectGarbage, AlertText}) {
        if (LuaPushCFunction(L, kept))
            lua_pop(L, 1);
    }
    lua_xmove(L, mChild->mState, 1);
    Resume(traced ? 1 : 0);
    return 0;
}

int TScript::Resume(int nargs)
{
    if (IsChildRunning()) {
        // An engine function called by the coroutine: dropping it would free its running stack.
        LogLine(kResumeRefused);
        lua_pop(GetLuaState(), nargs);
        return LUA_ERRRUN;
    }
    ReleaseOwnedObjects();
    if (mChild) {
        const int status = mChild->Resume(nargs);
        if (status != LUA_YIELD) {
            const std::string failure = std::move(mChild->mFailure);
            // A coroutine out of memory left its garbage: freed before the coroutine's anchor
            // goes and the report is made.
            if (status != 0)
                CallKept(mState, CollectGarbage, nullptr);
            mChild.reset();
            if (status != 0)
                ReportFailure(failure);
        }
        return status;
    }
    // A state's main thread is no coroutine: there is nothing to resume.
    const bool mainThread = lua_pushthread(mState) != 0;
    lua_pop(mState, 1);
    if (mainThread) {
        lua_pop(mState, nargs);
        return LUA_ERRRUN;
    }
    mResuming = true;
    const int status = LuaResumeCoroutine(mState, nargs);
    mResuming = false;
    if (status != 0 && status != LUA_YIELD) {
        try {
            // A plain coroutine keeps the stack of its failure; a traced body brought its own.
            mFailure = ErrorText(mState);
            const std::string trace = LuaTraceback(mState, 0);
            if (!trace.empty())
                mFailure += "\n" + trace;
        } catch (const std::exception&) {
            mFailure = "not enough memory";
        }
        lua_pop(mState, 1);
        if (!IsThread())
            ReportFailure(std::exchange(mFailure, {}));
    }
    return status;
}

void TScript::ReportFailure(const std::string& text)
{
    if (CallKept(mState, AlertText, const_cast<std::string*>(&text)))
        return;
    LogLine(TString::Format("Lua error: %s", TString(text.data(), text.size())));
}

bool TScript::Animate()
{
    if (IsChildRunning()) {
        LogLine(kAnimateRefused);
        return true;
    }
    // Only a waiting coroutine keeps the task scheduled.
    if (Resume(0) != LUA_YIELD)
        GoIdle();
    if (!IsSuspended())
        GoIdle();
    return true;
}

void TScript::GoIdle()
{
    Unschedule();
    ClearDrawPassFlag();
    mChild.reset();
}

bool TScript::InjectFunction()
{
    lua_pop(GetLuaState(), 1);
    return false;
}

bool TScript::IsSuspended() const
{
    return LuaCoroutineStatus(GetLuaState()) == LUA_YIELD;
}

void TScript::ReleaseOwnedObjects()
{
    lua_State* L = GetLuaState();
    if (L == nullptr)
        return;
    TScript* owner = FromState(L);
    if (owner == nullptr)
        return;
    // Objects that destructors hand over meanwhile wait for the next release.
    for (const TOwned& owned : std::exchange(owner->mOwnedObjects, {}))
        owned.mDestroy(owned.mObject);
}

void TScript::AddOwnedObject(void* object, void (*destroy)(void*))
{
    if (mClosing) {
        destroy(object);
        return;
    }
    mOwnedObjects.push_back({object, destroy});
}

lua_State* TScript::GetLuaState() const
{
    const TScript* script = this;
    while (script->mChild)
        script = script->mChild.get();
    return script->mState;
}

void TScript::SetPackagePath(const TString& path)
{
    if (path == mPackagePath)
        return;
    mPackagePath = path;
    ApplyPackagePath(mState, mPackagePath);
    if (mChild)
        mChild->SetPackagePath(path);
    mPathApplied = true;
}

TScript* TScript::FromState(lua_State* L)
{
    if (L == nullptr)
        return nullptr;
    PushRawGlobal(L, "_SCRIPT");
    // Only the light userdata a root script sets names a script; a script cannot make one.
    void* script = lua_type(L, -1) == LUA_TLIGHTUSERDATA ? lua_touserdata(L, -1) : nullptr;
    lua_pop(L, 1);
    return static_cast<TScript*>(script);
}

bool TScript::IsNoJit()
{
    static const bool noJit = GetConfigBool(SettingKeys::kNoJit);
    return noJit;
}

} // namespace LF50
