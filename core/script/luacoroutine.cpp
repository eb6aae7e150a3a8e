// Lua coroutines on fibers: each fiber coroutine keeps a record (a userdata with a finaliser,
// found through a weak-keyed registry table) with its fiber and the status Lua cannot keep.
#include "core/script/luacoroutine.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <memory>
#include <new>

#include <sys/resource.h>

#include "core/script/luaclosewatch.h"
#include "platform/win32/win32_fiber.h"

namespace LF50 {
namespace {

// Registry keys: their addresses as light userdata.
const char kRecordsKey = 0;     // weak-keyed table: coroutine thread -> record userdata
const char kRecordMetaKey = 0;  // metatable of the record userdata
const char kListKey = 0;        // the state's list of records (a userdata with a finaliser)
const char kListMetaKey = 0;    // its metatable

enum class TFiberState {
    kFresh,   // created, body not started
    kParked,  // suspended in a yield
    kActive,  // running, or resuming another coroutine
    kDead,    // body returned or failed, or the record was collected
};

struct TFiberList;

struct TFiberCoroutine {
    TFiberCoroutine(lua_State* thread, std::size_t stackBytes, const void* registry)
        : mThread(thread), mStackBytes(stackBytes), mRegistry(registry) {}

    lua_State* mThread;
    std::size_t mStackBytes;
    std::unique_ptr<TFiber> mFiber;  // made at the first resume, dropped when the body ends
    TFiberState mState = TFiberState::kFresh;
    int mStatus = 0;                 // Lua status of the finished body
    int mTransfer = 0;               // values passed in by the last resume
    int mParkedCall = 0;             // call index of the thread when it yielded
    int mNesting = 0;                // fiber coroutines active down to this one
    TFiberCoroutine* mResumer = nullptr;
    // Links in the state's list, which releases what the closing state leaves behind (null
    // while not linked).
    TFiberList* mList = nullptr;
    TFiberCoroutine* mPrev = nullptr;
    TFiberCoroutine* mNext = nullptr;
    const void* mRegistry;           // the registry table of the thread's state
};

// Every live record of one state. Made before any script value, so that its finaliser is the
// last one lua_close runs: records made by finalisers during the close are never finalised
// themselves and are released here.
struct TFiberList {
    TFiberCoroutine* mFirst = nullptr;
    bool mClosed = false;
};

// The innermost fiber coroutine whose stack is running on this thread.
thread_local TFiberCoroutine* tRunning = nullptr;
// The record found last. A thread's address comes back only through lua_newthread, which only
// LuaNewCoroutine calls on these states and which empties this; a collected record empties it
// too.
thread_local TFiberCoroutine* tLastFound = nullptr;

enum TCoStatus { kCoRunning, kCoSuspended, kCoNormal, kCoDead };
const char* const kStatusNames[] = {"running", "suspended", "normal", "dead"};

// Largest machine stack a script may ask for; sizes beyond it are clamped.
constexpr std::size_t kMaxStackBytes = 64 * 1024 * 1024;
// Floor of every fiber stack: room for Lua's own limit of nested C calls (LUAI_MAXCCALLS) made
// of the largest frames of the opened libraries (string.gsub callbacks, about 9 KiB each).
constexpr std::size_t kLuaNestingStackBytes = 2 * 1024 * 1024;

// The main thread's stack limit: recursion Lua does not count (its pattern matcher) must not
// fail earlier on a fiber than on the main thread.
std::size_t MainStackBytes()
{
    static const std::size_t bytes = [] {
        rlimit limit{};
        if (::getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
            return std::size_t{8} * 1024 * 1024;
        return std::clamp(static_cast<std::size_t>(limit.rlim_cur), kLuaNestingStackBytes, kMaxStackBytes);
    }();
    return bytes;
}

std::size_t FiberStackBytes(int requested)
{
    // Script sizes were chosen for 32-bit frames; 64-bit frames take about twice the room.
    const std::size_t scaled = std::min(2 * static_cast<std::size_t>(requested), kMaxStackBytes);
    return std::max({scaled, MainStackBytes(), TFiber::kMinStackBytes});
}

// The index of the call active on L (0 with none): it grows with every call made on top.
int CallIndex(lua_State* L)
{
    lua_Debug ar;
    return lua_getstack(L, 0, &ar) ? ar.i_ci : 0;
}

// Finds the record of co, the thread at stack index idx of L; null for any other coroutine.
TFiberCoroutine* FindRecord(lua_State* L, lua_State* co, int idx)
{
    TFiberCoroutine* last = tLastFound;
    if (last != nullptr && last->mThread == co && last->mRegistry == lua_topointer(L, LUA_REGISTRYINDEX))
        return last;
    if (idx < 0 && idx > LUA_REGISTRYINDEX)
        idx = lua_gettop(L) + idx + 1;
    lua_pushlightuserdata(L, const_cast<char*>(&kRecordsKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return nullptr;
    }
    lua_pushvalue(L, idx);
    lua_rawget(L, -2);
    auto* record = static_cast<TFiberCoroutine*>(lua_touserdata(L, -1));
    lua_pop(L, 2);
    if (record != nullptr)
        tLastFound = record;
    return record;
}

// The record of co, looked up on co's own stack.
TFiberCoroutine* RecordOf(lua_State* co)
{
    if (tRunning != nullptr && tRunning->mThread == co)
        return tRunning;
    TFiberCoroutine* last = tLastFound;
    if (last != nullptr && last->mThread == co && last->mRegistry == lua_topointer(co, LUA_REGISTRYINDEX))
        return last;
    if (!lua_checkstack(co, 3))
        return nullptr;
    lua_pushthread(co);
    TFiberCoroutine* record = FindRecord(co, co, -1);
    lua_pop(co, 1);
    return record;
}

// Marks the record dead for good and frees its fiber; a fiber suspended in a yield is unwound
// on its own stack. Nothing touches the thread, which may be gone.
void ReleaseRecord(TFiberCoroutine* record)
{
    if (tLastFound == record)
        tLastFound = nullptr;
    TFiberList* list = record->mList;
    if (list != nullptr) {
        (record->mPrev != nullptr ? record->mPrev->mNext : list->mFirst) = record->mNext;
        if (record->mNext != nullptr)
            record->mNext->mPrev = record->mPrev;
        record->mList = nullptr;
    }
    record->mState = TFiberState::kDead;
    record->mFiber.reset();
}

// Pushes the registry table stored under key; when missing, makes it and lets fill complete
// it (the new table on top of the stack).
void PushRegistryTable(lua_State* L, const char* key, void (*fill)(lua_State* L))
{
    lua_pushlightuserdata(L, const_cast<char*>(key));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    fill(L);
    lua_pushlightuserdata(L, const_cast<char*>(key));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Finaliser of a record: runs once the coroutine's thread is unreachable (usually already
// freed), or when the state closes. The record stays readable as dead, since a later finaliser
// of the closing state may still reach it; its memory goes with the userdata.
int CollectRecord(lua_State* L)
{
    ReleaseRecord(static_cast<TFiberCoroutine*>(lua_touserdata(L, 1)));
    return 0;
}

// Finaliser of the list, the last of a closing state: releases the records made meanwhile.
int CloseList(lua_State* L)
{
    auto* list = static_cast<TFiberList*>(lua_touserdata(L, 1));
    list->mClosed = true;
    while (list->mFirst != nullptr)
        ReleaseRecord(list->mFirst);
    return 0;
}

void FillListMeta(lua_State* L)
{
    lua_pushcfunction(L, CloseList);
    lua_setfield(L, -2, "__gc");
}

void FillRecordMeta(lua_State* L)
{
    lua_pushcfunction(L, CollectRecord);
    lua_setfield(L, -2, "__gc");
}

// The records' table holds its coroutines weakly, so a record lives as long as its thread.
void FillRecordsTable(lua_State* L)
{
    lua_newtable(L);
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
}

// Pushes the state's list of records, made (with its finaliser) when missing; answers its index.
int PushRecordList(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(&kListKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_isuserdata(L, -1))
        return lua_gettop(L);
    lua_pop(L, 1);
    new (lua_newuserdata(L, sizeof(TFiberList))) TFiberList();
    PushRegistryTable(L, &kListMetaKey, FillListMeta);
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, const_cast<char*>(&kListKey));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return lua_gettop(L);
}

// The fiber's entry: the body runs protected on the fiber, so its errors end here, on the
// same stack, and come back to the resumer as the status.
void RunBody(void* param)
{
    auto* record = static_cast<TFiberCoroutine*>(param);
    record->mStatus = lua_pcall(record->mThread, record->mTransfer, LUA_MULTRET, 0);
    record->mState = TFiberState::kDead;
}

int ResumeError(lua_State* co, int nargs, int status, const char* message)
{
    lua_pop(co, nargs);
    lua_pushstring(co, message);
    return status;
}

bool IsResumable(TFiberCoroutine* record, int nargs)
{
    switch (record->mState) {
    case TFiberState::kFresh:
        return lua_gettop(record->mThread) > nargs;
    case TFiberState::kParked:
        // Engine code may be running a call on top of the parked stack.
        return CallIndex(record->mThread) == record->mParkedCall;
    default:
        return false;
    }
}

// Switches to a resumable fiber coroutine and back; answers as LuaResumeCoroutine.
int SwitchInto(TFiberCoroutine* record, int nargs)
{
    lua_State* co = record->mThread;
    const int nesting = (tRunning != nullptr ? tRunning->mNesting : 0) + 1;
    if (nesting > LUAI_MAXCCALLS)
        return ResumeError(co, nargs, LUA_ERRRUN, "C stack overflow");
    if (!record->mFiber) {
        // Once the state's list is closed, nothing would release a new fiber.
        if (record->mList == nullptr || record->mList->mClosed)
            return ResumeError(co, nargs, LUA_ERRRUN, "cannot resume a coroutine of a closing state");
        record->mFiber = TFiber::Create(record->mStackBytes, &RunBody, record);
        if (!record->mFiber) {
            record->mState = TFiberState::kDead;
            record->mStatus = LUA_ERRMEM;
            return ResumeError(co, nargs, LUA_ERRMEM, "not enough memory");
        }
    }
    record->mTransfer = nargs;
    record->mNesting = nesting;
    record->mResumer = tRunning;
    record->mState = TFiberState::kActive;
    tRunning = record;
    {
        const TLuaRunScope running(co);
        record->mFiber->Resume();
    }
    tRunning = record->mResumer;
    if (record->mState == TFiberState::kParked)
        return LUA_YIELD;
    record->mFiber.reset();
    return record->mStatus;
}

TCoStatus StatusOf(lua_State* L, lua_State* co, TFiberCoroutine* record)
{
    if (L == co)
        return kCoRunning;
    if (record != nullptr) {
        switch (record->mState) {
        case TFiberState::kFresh:
            return lua_gettop(co) == 0 ? kCoDead : kCoSuspended;
        case TFiberState::kParked:
            return CallIndex(co) == record->mParkedCall ? kCoSuspended : kCoNormal;
        case TFiberState::kActive:
            return kCoNormal;
        case TFiberState::kDead:
            return kCoDead;
        }
    }
    switch (lua_status(co)) {
    case LUA_YIELD:
        return kCoSuspended;
    case 0: {
        lua_Debug ar;
        if (lua_getstack(co, 0, &ar) > 0)
            return kCoNormal;
        return lua_gettop(co) == 0 ? kCoDead : kCoSuspended;
    }
    default:
        return kCoDead;
    }
}

// Resumes co (its record or null) with narg values from L; answers the number of results moved
// to L, or -1 with the error value on top of L.
int AuxResume(lua_State* L, lua_State* co, TFiberCoroutine* record, int narg)
{
    const TCoStatus status = StatusOf(L, co, record);
    if (!lua_checkstack(co, narg))
        luaL_error(L, "too many arguments to resume");
    if (status != kCoSuspended) {
        lua_pushfstring(L, "cannot resume %s coroutine", kStatusNames[status]);
        return -1;
    }
    lua_xmove(L, co, narg);
    int result = 0;
    if (record != nullptr) {
        result = SwitchInto(record, narg);  // resumable: its status says suspended
    } else {
        lua_setlevel(L, co);
        const TLuaRunScope running(co);
        result = lua_resume(co, narg);
    }
    if (result == 0 || result == LUA_YIELD) {
        const int nres = lua_gettop(co);
        if (!lua_checkstack(L, nres + 1))
            luaL_error(L, "too many results to resume");
        lua_xmove(co, L, nres);
        return nres;
    }
    lua_xmove(co, L, 1);
    return -1;
}

int CoCreate(lua_State* L)
{
    luaL_argcheck(L, lua_isfunction(L, 1) && !lua_iscfunction(L, 1), 1, "Lua function expected");
    int stackBytes = -1;
    if (!lua_isnoneornil(L, 2)) {
        const lua_Number requested = luaL_checknumber(L, 2);
        luaL_argcheck(L, !std::isnan(requested), 2, "stack size expected, got nan");
        // Negative: a plain coroutine; sizes beyond the largest stack are clamped later.
        if (requested >= 0)
            stackBytes = static_cast<int>(std::min<lua_Number>(requested, INT_MAX));
    }
    lua_State* co = LuaNewCoroutine(L, stackBytes);
    lua_pushvalue(L, 1);
    lua_xmove(L, co, 1);
    return 1;
}

int CoResume(lua_State* L)
{
    lua_State* co = lua_tothread(L, 1);
    luaL_argcheck(L, co, 1, "coroutine expected");
    const int r = AuxResume(L, co, FindRecord(L, co, 1), lua_gettop(L) - 1);
    if (r < 0) {
        lua_pushboolean(L, 0);
        lua_insert(L, -2);
        return 2;
    }
    lua_pushboolean(L, 1);
    lua_insert(L, -(r + 1));
    return r + 1;
}

int AuxWrap(lua_State* L)
{
    lua_State* co = lua_tothread(L, lua_upvalueindex(1));
    const int r = AuxResume(L, co, FindRecord(L, co, lua_upvalueindex(1)), lua_gettop(L));
    if (r < 0) {
        if (lua_isstring(L, -1)) {
            luaL_where(L, 1);
            lua_insert(L, -2);
            lua_concat(L, 2);
        }
        lua_error(L);
    }
    return r;
}

int CoWrap(lua_State* L)
{
    CoCreate(L);
    lua_pushcclosure(L, AuxWrap, 1);
    return 1;
}

int CoYield(lua_State* L)
{
    return LuaYieldCoroutine(L, lua_gettop(L));
}

int CoStatus(lua_State* L)
{
    lua_State* co = lua_tothread(L, 1);
    luaL_argcheck(L, co, 1, "coroutine expected");
    lua_pushstring(L, kStatusNames[StatusOf(L, co, FindRecord(L, co, 1))]);
    return 1;
}

int CoRunning(lua_State* L)
{
    if (lua_pushthread(L))
        lua_pushnil(L);  // the main thread is not a coroutine
    return 1;
}

} // namespace

void LuaOpenCoroutines(lua_State* L)
{
    static const luaL_Reg kFunctions[] = {
        {"create", CoCreate},   {"resume", CoResume}, {"running", CoRunning},
        {"status", CoStatus},   {"wrap", CoWrap},     {"yield", CoYield},
        {nullptr, nullptr},
    };
    luaL_register(L, "coroutine", kFunctions);
    lua_pop(L, 1);
    PushRecordList(L);
    lua_pop(L, 1);
}

lua_State* LuaNewCoroutine(lua_State* L, int stackBytes)
{
    tLastFound = nullptr;  // the new thread may reuse the address of a collected one
    lua_State* co = lua_newthread(L);
    if (stackBytes < 0)
        return co;
    auto* list = static_cast<TFiberList*>(lua_touserdata(L, PushRecordList(L)));
    void* block = lua_newuserdata(L, sizeof(TFiberCoroutine));
    auto* record = new (block) TFiberCoroutine(co, FiberStackBytes(stackBytes), lua_topointer(L, LUA_REGISTRYINDEX));
    lua_remove(L, -2);
    PushRegistryTable(L, &kRecordMetaKey, FillRecordMeta);
    lua_setmetatable(L, -2);
    // Linked only now that its finaliser will unlink it: a memory error above leaves garbage
    // that the list never saw.
    record->mList = list;
    record->mNext = list->mFirst;
    if (list->mFirst != nullptr)
        list->mFirst->mPrev = record;
    list->mFirst = record;
    PushRegistryTable(L, &kRecordsKey, FillRecordsTable);
    lua_pushvalue(L, -3);
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 2);
    return co;
}

int LuaResumeCoroutine(lua_State* co, int nargs)
{
    TFiberCoroutine* record = RecordOf(co);
    if (record == nullptr) {
        const TLuaRunScope running(co);
        return lua_resume(co, nargs);
    }
    if (!IsResumable(record, nargs))
        return ResumeError(co, nargs, LUA_ERRRUN, "cannot resume non-suspended coroutine");
    return SwitchInto(record, nargs);
}

int LuaYieldCoroutine(lua_State* L, int nresults)
{
    TFiberCoroutine* record = tRunning;
    if (record == nullptr || record->mThread != L)
        return lua_yield(L, nresults);
    // The resumer takes every value on the stack: keep only the yielded ones.
    nresults = std::clamp(nresults, 0, lua_gettop(L));
    for (int extra = lua_gettop(L) - nresults; extra > 0; --extra)
        lua_remove(L, 1);
    record->mParkedCall = CallIndex(L);
    record->mState = TFiberState::kParked;
    record->mFiber->Suspend();
    return record->mTransfer;
}

int LuaCoroutineStatus(lua_State* L)
{
    TFiberCoroutine* record = RecordOf(L);
    if (record == nullptr)
        return lua_status(L);
    switch (record->mState) {
    case TFiberState::kParked:
        return LUA_YIELD;
    case TFiberState::kDead:
        return record->mStatus;
    default:
        return 0;
    }
}

int LuaCallDepth(lua_State* L)
{
    lua_Debug ar;
    if (!lua_getstack(L, 0, &ar))
        return 0;
    // Levels exist from 0 up to some depth: find the first missing one.
    int present = 0;
    int missing = 1;
    while (lua_getstack(L, missing, &ar)) {
        present = missing;
        missing *= 2;
    }
    while (missing - present > 1) {
        const int middle = present + (missing - present) / 2;
        if (lua_getstack(L, middle, &ar))
            present = middle;
        else
            missing = middle;
    }
    return present + 1;
}

bool LuaIsFiberCoroutine(lua_State* L)
{
    return RecordOf(L) != nullptr;
}

} // namespace LF50
