// The coroutine C API as the script host uses it: resuming once per update pass, the
// numeric status, calls into a parked coroutine's thread, and parked coroutines that are
// collected or closed with their state.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "core/script/luacoroutine.h"
#include "tests/support/luasupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

class CoroutineEngineTest : public TLuaStateTest {
protected:
    // Makes a coroutine whose body is the Lua function expression body, anchored in the
    // registry like the host's threads; leaves L's stack as it was.
    lua_State* Start(const std::string& body, int stackBytes)
    {
        lua_State* co = LuaNewCoroutine(L, stackBytes);
        mAnchor = luaL_ref(L, LUA_REGISTRYINDEX);
        EXPECT_EQ(luaL_loadstring(co, ("return " + body).c_str()), 0);
        lua_call(co, 0, 1);
        return co;
    }

    void Release()
    {
        luaL_unref(L, LUA_REGISTRYINDEX, mAnchor);
        mAnchor = LUA_NOREF;
    }

    std::string PopString(lua_State* state)
    {
        std::string text = lua_isstring(state, -1) ? lua_tostring(state, -1) : "(not a string)";
        lua_pop(state, 1);
        return text;
    }

    int mAnchor = LUA_NOREF;
};

TEST_F(CoroutineEngineTest, AFiberReportsStatusOneWhileParkedThoughLuaSaysRunning)
{
    lua_State* co = Start("function() for i = 1, 2 do EngineWait(i) end return 'finished' end", 50000);
    EXPECT_TRUE(LuaIsFiberCoroutine(co));
    EXPECT_FALSE(LuaIsFiberCoroutine(L));

    // The host's task: one resume per update pass while the status is 1.
    int passes = 0;
    int status = LUA_YIELD;
    std::string last;
    while (status == LUA_YIELD && passes < 10) {
        status = LuaResumeCoroutine(co, 0);
        ++passes;
        if (status == LUA_YIELD) {
            EXPECT_EQ(lua_gettop(co), 1);  // exactly the yielded value
            EXPECT_EQ(LuaCoroutineStatus(co), LUA_YIELD);
            EXPECT_EQ(lua_status(co), 0);
        }
        last = PopString(co);
    }
    EXPECT_EQ(passes, 3);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(last, "finished");
    EXPECT_EQ(LuaCoroutineStatus(co), 0);
    EXPECT_EQ(LuaResumeCoroutine(co, 0), LUA_ERRRUN);
    EXPECT_EQ(PopString(co), "cannot resume non-suspended coroutine");
}

TEST_F(CoroutineEngineTest, PlainAndFiberCoroutinesAnswerAlike)
{
    for (const int stackBytes : {-1, 50000}) {
        SCOPED_TRACE(stackBytes);
        lua_State* co = Start("function(a) local b = coroutine.yield(a * 2) error('bad ' .. b, 0) end", stackBytes);
        EXPECT_EQ(LuaIsFiberCoroutine(co), stackBytes >= 0);
        lua_pushinteger(co, 21);
        ASSERT_EQ(LuaResumeCoroutine(co, 1), LUA_YIELD);
        EXPECT_EQ(lua_gettop(co), 1);
        EXPECT_EQ(lua_tointeger(co, -1), 42);
        EXPECT_EQ(LuaCoroutineStatus(co), LUA_YIELD);
        lua_pop(co, 1);
        lua_pushstring(co, "value");
        ASSERT_EQ(LuaResumeCoroutine(co, 1), LUA_ERRRUN);
        EXPECT_EQ(PopString(co), "bad value");
        EXPECT_EQ(LuaCoroutineStatus(co), LUA_ERRRUN);
        Release();
    }
}

TEST_F(CoroutineEngineTest, EngineCodeCallsIntoAParkedCoroutinesThread)
{
    lua_State* co = Start("function() local v = EngineWait('x') return 'resumed with ' .. tostring(v), marker end",
                          50000);
    ASSERT_EQ(LuaResumeCoroutine(co, 0), LUA_YIELD);
    lua_pop(co, 1);
    const int parkedDepth = LuaCallDepth(co);
    EXPECT_GT(parkedDepth, 0);

    // A deferred call runs on the parked thread's stack from the thread's own machine stack.
    ASSERT_EQ(luaL_loadstring(co, "marker = 'set'"
                                  " local me = coroutine.running()"
                                  " local inner = coroutine.create(function(c) return coroutine.resume(c) end, 0)"
                                  " local _, ok, message = coroutine.resume(inner, me)"
                                  " return coroutine.status(me), Depth(), ok, message"),
              0);
    ASSERT_EQ(lua_pcall(co, 0, 4, 0), 0);
    EXPECT_EQ(std::string(lua_tostring(co, -4)), "running");
    EXPECT_GT(lua_tointeger(co, -3), parkedDepth);
    EXPECT_FALSE(lua_toboolean(co, -2));  // the parked coroutine cannot be resumed from there
    EXPECT_EQ(std::string(lua_tostring(co, -1)), "cannot resume normal coroutine");
    lua_pop(co, 4);

    // A yield inside such a call is refused with Lua's error, caught by that call.
    ASSERT_EQ(luaL_loadstring(co, "coroutine.yield(1)"), 0);
    EXPECT_EQ(lua_pcall(co, 0, 0, 0), LUA_ERRRUN);
    EXPECT_EQ(PopString(co), "attempt to yield across metamethod/C-call boundary");

    // Nothing above is left on the parked stack: the coroutine continues where it stopped.
    EXPECT_EQ(LuaCallDepth(co), parkedDepth);
    EXPECT_EQ(LuaCoroutineStatus(co), LUA_YIELD);
    lua_pushinteger(co, 7);
    ASSERT_EQ(LuaResumeCoroutine(co, 1), 0);
    ASSERT_EQ(lua_gettop(co), 2);
    EXPECT_EQ(std::string(lua_tostring(co, 1)), "resumed with 7");
    EXPECT_EQ(std::string(lua_tostring(co, 2)), "set");
}

TEST_F(CoroutineEngineTest, CallDepthStaysWhileParkedAndGrowsWithCallsOnTop)
{
    for (const int stackBytes : {-1, 50000}) {
        SCOPED_TRACE(stackBytes);
        lua_State* co = Start("function() return (function() return EngineWait() end)() end", stackBytes);
        EXPECT_EQ(LuaCallDepth(co), 0);
        ASSERT_EQ(LuaResumeCoroutine(co, 0), LUA_YIELD);
        const int parked = LuaCallDepth(co);
        EXPECT_GE(parked, 2);  // the body and EngineWait at least
        lua_pop(co, 1);
        EXPECT_EQ(LuaCallDepth(co), parked);
        ASSERT_EQ(luaL_loadstring(co, "return Depth()"), 0);
        ASSERT_EQ(lua_pcall(co, 0, 1, 0), 0);
        EXPECT_EQ(lua_tointeger(co, -1), parked + 2);  // the chunk and Depth
        lua_pop(co, 1);
        Release();
    }
}

TEST_F(CoroutineEngineTest, ACollectedParkedCoroutineIsUnwoundAndTheStateGoesOn)
{
    const int before = gHeldAlive;
    // Parked deep inside protected calls, a C callback and a C function holding an object.
    lua_State* co = Start("function() pcall(CallBack, function() table.sort({2, 1}, function(a, b) Hold() return a < b end) end) end",
                          50000);
    ASSERT_EQ(LuaResumeCoroutine(co, 0), LUA_YIELD);
    EXPECT_EQ(gHeldAlive, before + 1);

    Release();
    lua_gc(L, LUA_GCCOLLECT, 0);  // the thread goes
    lua_gc(L, LUA_GCCOLLECT, 0);  // its record follows, unwinding the fiber
    EXPECT_EQ(gHeldAlive, before);

    EXPECT_EQ(Eval("local co = coroutine.create(function(a) return pcall(coroutine.yield, a) end, 0)"
                   " coroutine.resume(co, 'a') return select(2, coroutine.resume(co, 'b'))"),
              "true b");
    EXPECT_EQ(Eval("collectgarbage() return 1 + 1"), "2");
}

TEST_F(CoroutineEngineTest, ClosingTheStateUnwindsParkedCoroutines)
{
    const int before = gHeldAlive;
    lua_State* other = NewTestState();
    EXPECT_EQ(Eval(other, "parked = {} for i = 1, 3 do parked[i] = coroutine.create(function() Hold() end, 0)"
                          " coroutine.resume(parked[i]) end return coroutine.status(parked[3])"),
              "suspended");
    EXPECT_EQ(gHeldAlive, before + 3);
    lua_close(other);
    EXPECT_EQ(gHeldAlive, before);
}

TEST(CoroutineThreadTest, EachThreadRunsItsOwnFiberCoroutines)
{
    auto work = [](std::string& result) {
        lua_State* state = NewTestState();
        const char* chunk =
            "local total = 0"
            " local cos = {}"
            " for i = 1, 4 do cos[i] = coroutine.create(function() for k = 1, 200 do if pcall(coroutine.yield) then total = total + 1 end end end, 0) end"
            " for round = 1, 200 do for i = 1, 4 do coroutine.resume(cos[i]) end end"
            " for i = 1, 4 do coroutine.resume(cos[i]) end"
            " return total, coroutine.status(cos[4])";
        if (luaL_loadstring(state, chunk) == 0 && lua_pcall(state, 0, 2, 0) == 0)
            result = std::to_string(lua_tointeger(state, -2)) + " " + lua_tostring(state, -1);
        else
            result = lua_tostring(state, -1);
        lua_close(state);
    };
    std::string first;
    std::string second;
    std::thread a(work, std::ref(first));
    std::thread b(work, std::ref(second));
    a.join();
    b.join();
    EXPECT_EQ(first, "800 dead");
    EXPECT_EQ(second, "800 dead");
}

} // namespace
