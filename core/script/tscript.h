// TScript: the script host. One Lua state (or, as TLuaThread, one coroutine of it) run as a
// cooperative main-thread task; a function returned by a script becomes a coroutine resumed in
// every update pass while it waits, and calls that arrive while it waits are deferred.
//
// Depends on: Lua 5.1 with the fiber coroutines (luacoroutine.h), tasks (ttask.h), the log.
// Main thread only; nothing here is locked. Coroutines run on fibers of the main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

#include "core/foundation/tstring.h"
#include "core/foundation/ttask.h"
#include "core/foundation/tvector.h"

namespace LF50 {

class TKeptChunk;
class TLuaMemory;
class TLuaThread;
class TLuaTable;
class TLuaFunction;

// While one lives on the main thread, no script hands a call to its waiting coroutine: RunFunction
// runs every call at once on the innermost stack (a yield there fails as Lua's yield error), and a
// message posted to a waiting window script is queued. A waiting script's main line so stays
// where it waits; a save holds the scripts, so that its hooks run to their end inside it.
class TScriptHold {
public:
    TScriptHold();
    ~TScriptHold();
    TScriptHold(const TScriptHold&) = delete;
    TScriptHold& operator=(const TScriptHold&) = delete;
    // True while a hold lives on this thread.
    static bool IsHeld();
};

class TScript : public TAnimTask {
public:
    // Machine stack of the host's coroutines, in bytes (sized for 32-bit frames; the fiber
    // library scales it).
    static constexpr int kThreadStackBytes = 50000;

    // Null: a new root state with the global _SCRIPT naming this script, its memory limited by
    // GetLuaMemoryLimitSetting. A given state is used
    // as is and closed by the destructor (TLuaThread lends its coroutine instead). Both get
    // the built-in globals and the default package path. The task starts unscheduled.
    explicit TScript(lua_State* state = nullptr);
    ~TScript() override;
    TScript(const TScript&) = delete;
    TScript& operator=(const TScript&) = delete;

    // A new coroutine of this script's own state (not the innermost one): a plain Lua
    // coroutine when stackBytes is negative, else one with its own machine stack. Null, with a
    // log line, when memory has run out.
    std::unique_ptr<TLuaThread> CreateThread(int stackBytes);

    // Calls the function lying below nargs arguments on top of the innermost stack, with
    // _ALERT as error handler; results stay as Lua leaves them (nresults -1 keeps all).
    // While the innermost state waits in a yield and no TScriptHold lives, a call wanting at
    // most one result is first offered as it is to TakeCall (with no argument or one that is not nil), then
    // wrapped by GetClosure and offered to InjectFunction, else run at once. A single
    // function result starts the script's coroutine. Answers a Lua status (0 also when the
    // call was handed over or a coroutine started).
    int RunFunction(int nargs, int nresults);
    // Resumes the script's coroutine with nargs values from the innermost stack; a coroutine
    // that ends or fails is deleted, a failure logged with its traceback through _ALERT. Answers the Lua status (1: yielded again). Called from
    // inside the running coroutine it is refused with a log line (LUA_ERRRUN, values dropped).
    virtual int Resume(int nargs);
    // The task step: resumes a waiting coroutine once; goes idle when none waits; skipped with a
    // log line when called from inside the running coroutine. Always true.
    bool Animate() override;
    // Offered a function of no arguments on top of the innermost stack while that state waits
    // in a yield: true when taken, false when the caller is to run it. This one pops it and
    // declines.
    virtual bool InjectFunction();
    // Offered a function and its nargs (0 or 1) arguments on top of the innermost stack while
    // that state waits in a yield, before any closure is made of them: true when taken at once
    // (all gone), false with nothing changed. This one declines.
    virtual bool TakeCall(int /*nargs*/) { return false; }
    virtual bool IsThread() const { return false; }
    // True while the innermost state waits in a yield.
    bool IsSuspended() const;

    // Compiles and runs text (length bytes of it; -1 the whole text) with nresults results (0:
    // none kept). Failures are logged; after a failure one value (the message or nil) is left
    // on the innermost stack.
    void DoLuaString(const TString& text, int length = -1, int nresults = 0);
    // DoLuaString of the whole text with no results kept, compiled only when kept holds no
    // function of this script for the same text; the function compiled is kept there.
    void DoLuaString(const TString& text, TKeptChunk& kept);
    // Runs a script file (its name lower-cased): the function compiled ahead for it in this
    // state (luacompiledahead.h), else its code compiled once through the asset cache. False
    // without a message for an empty name or a missing file; false with a log line when it
    // does not compile or fails.
    bool RunScriptFile(TString name);

    // Deletes the objects handed to the script (found through _SCRIPT, so always the root's).
    void ReleaseOwnedObjects();
    // Hands an object to the script; it is deleted at the next RunFunction, Resume or
    // destruction of the script (at once while the script's state closes).
    template <class T>
    void AddOwnedObject(T* object)
    {
        AddOwnedObject(object, [](void* owned) { delete static_cast<T*>(owned); });
    }
    void AddOwnedObject(void* object, void (*destroy)(void*));

    // The state every push, pop and call made for this script uses: the state of the last
    // script in the child chain.
    lua_State* GetLuaState() const;
    // This script's own state: the root state of a root script, the coroutine of a TLuaThread.
    lua_State* GetOwnLuaState() const { return mState; }
    // Executes "package.path='<path>' ;" (the path quoted safely) unless it is the path
    // applied last; children follow.
    void SetPackagePath(const TString& path);
    TString GetPackagePath() const { return mPackagePath; }

    // Globals of the innermost state (lookups with metamethods, run protected: an error is
    // logged and reads as nil; the stack is kept).
    double GetGlobalNumber(const TString& name);        // 0 unless a number or numeric text
    TString GetGlobalString(const TString& name);       // empty unless text or a number
    void SetGlobalNumber(const TString& name, double value);
    void SetGlobalString(const TString& name, const TString& value);
    // A new handle on the global when it is a table (a function), else null.
    std::unique_ptr<TLuaTable> GetGlobalTable(const TString& name);
    std::unique_ptr<TLuaFunction> GetGlobalFunction(const TString& name);
    // Pop the top of the innermost stack (nothing popped from an empty frame).
    double PopNumber();
    TString PopString();
    // t[1] to t[4] of the table on top (0 for anything not numeric), then pops it.
    TVec4 PopFourNumbers();

    // The script named by the global _SCRIPT of L (a light userdata set by a root script);
    // null when there is none.
    static TScript* FromState(lua_State* L);
    // The setting "nojit", read once per process: true makes every coroutine a plain one.
    static bool IsNoJit();

    // True from construction until the destructor begins; for bindings that may outlive it.
    std::shared_ptr<const bool> GetAliveFlag() const { return mAlive; }

protected:
    lua_State* mState = nullptr;
    // The coroutine run for this script; a TLuaThread never has one.
    std::unique_ptr<TScript> mChild;

private:
    struct TOwned {
        void* mObject;
        void (*mDestroy)(void*);
    };

    // Turns the function on top of L into the script's coroutine and starts it; LUA_ERRMEM
    // (the function dropped) when no coroutine can be made.
    int StartCoroutine(lua_State* L);
    // Runs the chunk that status 0 left on top of L (base: the top before it); after a failure
    // in phase ("parsing" or "running") logs it with text and tells the script's LuaErrorMessage.
    void FinishChunk(lua_State* L, int base, int status, const char* phase, const TString& text, int nresults);
    // Unschedules the task and drops the coroutine.
    void GoIdle();
    // Logs a coroutine's failure (message and traceback) through _ALERT of this script's own
    // state, or directly when that call fails.
    void ReportFailure(const std::string& text);
    // True while the coroutine runs (this call comes from inside it): it must not be freed.
    bool IsChildRunning() const { return mChild && mChild->mResuming; }

    // The allocator of a root script's own state (its memory limit); freed after the state.
    std::unique_ptr<TLuaMemory> mMemory;
    int32_t mCreatorThread = 0;
    std::vector<TOwned> mOwnedObjects;
    TString mPackagePath;
    bool mPathApplied = false;
    std::shared_ptr<bool> mAlive;
    // Set while this script's own state is being resumed.
    bool mResuming = false;
    // The message and traceback of this coroutine's failure, for the parent to report.
    std::string mFailure;
    // Set while the state closes: objects handed over then are deleted at once.
    bool mClosing = false;
};

} // namespace LF50
