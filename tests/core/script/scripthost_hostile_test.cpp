// The script host under hostile scripts: resumes from inside the running coroutine, finalisers
// that resume coroutines while the state closes, raising metamethods on the globals, memory
// running out, and a script deleted while it waits inside a bound call. Faults that would end
// the process run in a child process.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/foundation/tsettings.h"
#include "core/script/luabinding.h"
#include "core/script/luacoroutine.h"
#include "core/script/luamemory.h"
#include "core/script/tluathread.h"
#include "tests/core/script/allocationcount.h"
#include "tests/support/scripthostsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

std::vector<std::string> gNotes;

int Note(lua_State* L)
{
    gNotes.emplace_back(luaL_checkstring(L, 1));
    return 0;
}

int HostResume(lua_State* L)
{
    lua_pushinteger(L, TScript::FromState(L)->Resume(0));
    return 1;
}

int HostAnimate(lua_State* L)
{
    TScript::FromState(L)->Animate();
    return 0;
}

// A bound engine function that waits inside the call, its table argument alive in its frame.
void ParkWith(TLuaTable* table)
{
    LuaYieldCoroutine(TScript::FromState(table->GetState())->GetLuaState(), 0);
}

void RegisterHostileFunctions(lua_State* L)
{
    lua_register(L, "Note", Note);
    lua_register(L, "HostResume", HostResume);
    lua_register(L, "HostAnimate", HostAnimate);
    PushLuaClosure(L, &ParkWith);
    lua_setfield(L, LUA_GLOBALSINDEX, "ParkWith");
}

class ScriptHostileTest : public TScriptHostTest {
protected:
    void SetUp() override
    {
        TScriptHostTest::SetUp();
        RegisterHostileFunctions(Root());
        gNotes.clear();
    }

    // Runs body in a child process: passes when it answers true and the child ends normally.
    static void ExpectCleanInChild(const std::function<bool()>& body)
    {
        EXPECT_EXIT(std::_Exit(body() ? 0 : 1), ::testing::ExitedWithCode(0), "");
    }
};

struct TInsideCase {
    const char* name;
    const char* call;
    const char* line;
};

const TInsideCase kInsideCases[] = {
    {"Resume", "HostResume()", "[TScript::Resume] The coroutine is running: it cannot be resumed from inside"},
    {"Animate", "HostAnimate()", "[TScript::Animate] The coroutine is running: the step is skipped"},
};

TEST_F(ScriptHostileTest, AResumeFromInsideTheRunningCoroutineIsRefusedAndItGoesOn)
{
    for (const TInsideCase& c : kInsideCases) {
        SCOPED_TRACE(c.name);
        ExpectCleanInChild([&] {
            const bool started = Run(std::string("return function() ") + c.call +
                                     " coroutine.yield() after = true end") == 0;
            const bool waiting = mScript->IsSuspended() && Scheduled();
            const bool logged = Lines() == std::vector<std::string>{c.line};
            Pass();
            return started && waiting && logged && Eval("return after") == "true" && !Scheduled();
        });
    }
}

// A finaliser older than a parked coroutine resumes it while the state closes; another one
// starts a fiber coroutine then, which waits holding a C++ object.
const char kCloseScript[] = R"(
P = newproxy(true)
Q = newproxy(true)
CO = coroutine.create(function() coroutine.yield(1) Note("resumed after close") end, 0)
coroutine.resume(CO)
getmetatable(P).__gc = function() Note(select(2, coroutine.resume(CO))) end
getmetatable(Q).__gc = function()
  local late = coroutine.create(function() HoldWait() end, 0)
  Note(tostring(coroutine.resume(late)))
end
)";

TEST_F(ScriptHostileTest, FinalisersResumingCoroutinesWhileTheStateClosesFindThemDeadOrReleased)
{
    ExpectCleanInChild([&] {
        const int held = gHostHeldAlive;
        mScript->DoLuaString(kCloseScript);
        DeleteScript();
        const std::vector<std::string> expected = {"true", "cannot resume dead coroutine"};
        if (gNotes != expected) {
            for (const std::string& note : gNotes)
                fprintf(stderr, "note: %s\n", note.c_str());
            return false;
        }
        return gHostHeldAlive == held;
    });
}

TEST_F(ScriptHostileTest, ASyntaxErrorReportSurvivesARaisingIndexOnTheGlobals)
{
    ExpectCleanInChild([&] {
        Eval("setmetatable(_G, {__index = function() error('no such global') end})");
        mScript->DoLuaString("x = = 1");
        lua_settop(Root(), 0);
        const std::vector<std::string> lines = Lines();
        for (const std::string& line : lines)
            fprintf(stderr, "line: %s\n", line.c_str());
        return lines.size() == 2 && lines[0].find("DoLuaString Lua Error:") == 0 &&
               lines[1].find("no such global") != std::string::npos;
    });
}

TEST_F(ScriptHostileTest, AGreedyScriptMeetsTheMemoryLimitInsideItsOwnCall)
{
    SetConfigValue(SettingKeys::kLuaMemoryLimitMiB, "64");
    TScript script;
    SetConfigValue(SettingKeys::kLuaMemoryLimitMiB, "");
    ASSERT_TRUE(TLuaMemory::Of(script.GetLuaState()));
    EXPECT_EQ(TLuaMemory::Of(script.GetLuaState())->GetLimit(), 64u << 20);
    lua_State* L = script.GetLuaState();
    ASSERT_EQ(luaL_loadstring(L, "return function() local ok, e = pcall(string.rep, 'ab', 2^26)"
                                 " result = tostring(ok) .. ' ' .. e end"),
              0);
    EXPECT_EQ(script.RunFunction(0, 1), 0);
    lua_getglobal(L, "result");
    EXPECT_STREQ(lua_tostring(L, -1), "false not enough memory");
    lua_pop(L, 1);
    EXPECT_EQ(TLuaMemory::Of(Root())->GetLimit(), GetLuaMemoryLimitSetting());
}

// Engine operations that allocate, each tried with the memory running out at every point.
TEST_F(ScriptHostileTest, EngineCallsFailCleanlyWhenMemoryRunsOut)
{
    ExpectCleanInChild([&] {
        TLuaMemory* memory = TLuaMemory::Of(Root());
        if (memory == nullptr)
            return false;
        for (size_t room = 0; room < 48 * 1024; room += 256) {
            lua_gc(Root(), LUA_GCCOLLECT, 0);
            memory->SetLimit(memory->GetUsed() + room);
            mScript->DoLuaString("x = = 1");
            mScript->DoLuaString("return function() coroutine.yield() end");
            Pass();
            std::unique_ptr<TLuaThread> thread = mScript->CreateThread(TScript::kThreadStackBytes);
            thread.reset();
            memory->SetLimit(GetLuaMemoryLimitSetting());
            lua_settop(mScript->GetLuaState(), 0);
            lua_settop(Root(), 0);
            Pass();
            Pass();
        }
        Lines();
        mScript->DoLuaString("return function() coroutine.yield() done = true end");
        Pass();
        return Eval("return done") == "true";
    });
}

TEST_F(ScriptHostileTest, ATableArgumentOfACallWaitingAtDeletionIsFreed)
{
    // The first round makes what the program keeps for good (caches, statics).
    long leaked = 0;
    for (int round = 0; round < 2; ++round) {
        const long before = HeapInUse();
        {
            auto script = std::make_unique<TScript>();
            RegisterHostileFunctions(script->GetLuaState());
            ASSERT_EQ(luaL_loadstring(script->GetLuaState(), "return function() ParkWith({}) end"), 0);
            ASSERT_EQ(script->RunFunction(0, 1), 0);
            ASSERT_TRUE(script->IsSuspended());
        }
        leaked = HeapInUse() - before;
    }
    EXPECT_EQ(leaked, 0);
}

} // namespace
