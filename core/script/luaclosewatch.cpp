// The close watch: the registry of states that may run, the watcher thread and the hook.
#include "core/script/luaclosewatch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "core/foundation/tlog.h"
#include "platform/win32/win32_signals.h"

namespace LF50 {
namespace {

// Instructions between two looks of the hook; small enough that a stopped loop ends at once.
constexpr int kCloseHookInstructions = 1000;

struct TCloseWatch {
    std::mutex lock;
    // Registered states and the states of open run scopes (a state may be in both, and a
    // scope's state several times while scopes nest).
    std::vector<lua_State*> watched;
    std::vector<lua_State*> running;
    std::atomic<bool> armed{false};
    // Set once the close has waited twice the grace time: a script that catches the error
    // and goes on meets it again at every instruction, catching included.
    std::atomic<bool> relentless{false};
    // The pending close request the armed hook answers, so that it is logged once.
    int64_t armedFor = 0;
    std::thread watcher;
    std::condition_variable wake;
    bool stop = false;
};

// Built on first use and never destroyed: states may be unwatched during static destruction.
TCloseWatch& Watch()
{
    static TCloseWatch* watch = new TCloseWatch();
    return *watch;
}

// Raises the close error once per arming: the error handler and the code that catches the
// error run free until the watcher arms the state again, unless the watch has become
// relentless.
void CloseWatchHook(lua_State* L, lua_Debug*)
{
    if (!Watch().relentless.load())
        lua_sethook(L, nullptr, 0, 0);
    luaL_error(L, "%s", kCloseInterruptMessage);
}

void ArmState(lua_State* L)
{
    lua_sethook(L, CloseWatchHook, LUA_MASKCOUNT, Watch().relentless.load() ? 1 : kCloseHookInstructions);
}

// Clears only our own hook: a script's debug hook stays.
void DisarmState(lua_State* L)
{
    if (lua_gethook(L) == CloseWatchHook)
        lua_sethook(L, nullptr, 0, 0);
}

void EraseOne(std::vector<lua_State*>& states, lua_State* L)
{
    const auto it = std::find(states.rbegin(), states.rend(), L);
    if (it != states.rend())
        states.erase(std::next(it).base());
}

void RunWatcher()
{
    TCloseWatch& watch = Watch();
    std::unique_lock<std::mutex> guard(watch.lock);
    while (!watch.stop) {
        watch.wake.wait_for(guard, std::chrono::milliseconds(50));
        if (watch.stop)
            break;
        guard.unlock();
        LuaCloseWatchStep(MonotonicMilliseconds());
        guard.lock();
    }
}

} // namespace

void LuaWatchState(lua_State* L)
{
    TCloseWatch& watch = Watch();
    std::lock_guard<std::mutex> guard(watch.lock);
    watch.watched.push_back(L);
    if (watch.armed.load())
        ArmState(L);
}

void LuaUnwatchState(lua_State* L)
{
    TCloseWatch& watch = Watch();
    std::lock_guard<std::mutex> guard(watch.lock);
    EraseOne(watch.watched, L);
}

TLuaRunScope::TLuaRunScope(lua_State* L) : mState(L)
{
    TCloseWatch& watch = Watch();
    std::lock_guard<std::mutex> guard(watch.lock);
    watch.running.push_back(L);
    if (watch.armed.load())
        ArmState(L);
}

TLuaRunScope::~TLuaRunScope()
{
    TCloseWatch& watch = Watch();
    std::lock_guard<std::mutex> guard(watch.lock);
    EraseOne(watch.running, mState);
}

void StartLuaCloseWatch()
{
    TCloseWatch& watch = Watch();
    std::lock_guard<std::mutex> guard(watch.lock);
    if (watch.watcher.joinable())
        return;
    watch.stop = false;
    watch.watcher = std::thread(RunWatcher);
}

void StopLuaCloseWatch()
{
    TCloseWatch& watch = Watch();
    std::thread watcher;
    {
        std::lock_guard<std::mutex> guard(watch.lock);
        watch.stop = true;
        watcher = std::move(watch.watcher);
    }
    watch.wake.notify_all();
    if (watcher.joinable())
        watcher.join();
    std::lock_guard<std::mutex> guard(watch.lock);
    if (watch.armed.exchange(false)) {
        for (lua_State* L : watch.watched)
            DisarmState(L);
        for (lua_State* L : watch.running)
            DisarmState(L);
    }
    watch.armedFor = 0;
    watch.relentless.store(false);
}

bool LuaCloseWatchStep(int64_t now)
{
    TCloseWatch& watch = Watch();
    const int64_t since = PendingCloseSince();
    const bool due = since != 0 && now - since > kCloseWaitMilliseconds;
    bool first = false;
    {
        std::lock_guard<std::mutex> guard(watch.lock);
        watch.relentless.store(due && now - since > 2 * kCloseWaitMilliseconds);
        if (!due && !watch.armed.load())
            return false;
        // Armed again at every look: the hook disarms itself when it fires.
        for (lua_State* L : watch.watched)
            due ? ArmState(L) : DisarmState(L);
        for (lua_State* L : watch.running)
            due ? ArmState(L) : DisarmState(L);
        watch.armed.store(due);
        first = due && watch.armedFor != since;
        watch.armedFor = due ? since : 0;
    }
    if (first)
        LogLine(TString::Format("[LuaCloseWatchStep] A close request has waited %d ms for the main thread: the "
                                "running script is stopped.",
                                static_cast<int32_t>(now - since)));
    return due;
}

} // namespace LF50
