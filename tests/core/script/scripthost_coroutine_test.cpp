// The script host's coroutine: started from a returned function, resumed once per update pass,
// waiting inside protected calls and engine functions, deferred calls, silent failures and
// coroutines deleted while they wait.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/script/luacoroutine.h"
#include "core/script/luamemory.h"
#include "core/script/tluathread.h"
#include "tests/support/scripthostsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

using ScriptCoroutineTest = TScriptHostTest;

// Run itself carries the body to its first yield, so steps is already 1 before any pass. The first
// pass gets from coroutine.yield to EngineWait (steps 2), the second from EngineWait to the end
// (steps 3), which also takes the task off the schedule and makes the root the current state
// again.
TEST_F(ScriptCoroutineTest, AReturnedFunctionRunsAsACoroutineOncePerUpdatePass)
{
    EXPECT_FALSE(Scheduled());
    ASSERT_EQ(Run("return function() steps = 1 coroutine.yield() steps = 2 EngineWait('x') steps = 3 end"), 0);
    EXPECT_EQ(Eval("return steps"), "1");
    EXPECT_TRUE(mScript->IsSuspended());
    EXPECT_TRUE(Scheduled());
    EXPECT_TRUE(LuaIsFiberCoroutine(mScript->GetLuaState()));

    Pass();
    EXPECT_EQ(Eval("return steps"), "2");
    EXPECT_TRUE(Scheduled());

    Pass();
    EXPECT_EQ(Eval("return steps"), "3");
    EXPECT_FALSE(mScript->IsSuspended());
    EXPECT_FALSE(Scheduled());
    EXPECT_EQ(mScript->GetLuaState(), Root());

    // A pass after the end must change nothing: a body started again would set steps back to 1.
    Pass();
    EXPECT_EQ(Eval("return steps"), "3");
    EXPECT_EQ(lua_gettop(Root()), 0);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(ScriptCoroutineTest, ACallWhileTheCoroutineWaitsRunsOnItsStackWithoutReplacingIt)
{
    ASSERT_EQ(Run("return function() coroutine.yield() done = true end"), 0);
    // While a coroutine waits, GetLuaState answers its state and not the root, so the next Run
    // works on this stack.
    lua_State* co = mScript->GetLuaState();

    // A plain host declines the offered closure, which then runs at once on the waiting stack.
    EXPECT_EQ(Run("calls = (calls or 0) + 1 return function() replaced = true end"), 0);
    // The chunk adds to calls, so a second run of it would show as 2.
    EXPECT_EQ(Eval("return calls"), "1");
    EXPECT_EQ(mScript->GetLuaState(), co);
    EXPECT_TRUE(mScript->IsSuspended());
    // The function returned by the chunk is left as a plain value, the one result asked for. It is
    // taken off before the pass, so the coroutine resumes on the stack it left.
    ASSERT_EQ(lua_gettop(co), 1);
    EXPECT_EQ(lua_type(co, -1), LUA_TFUNCTION);
    lua_pop(co, 1);

    Pass();
    EXPECT_EQ(Eval("return tostring(done) .. ' ' .. tostring(replaced)"), "true nil");
    EXPECT_FALSE(Scheduled());

    // Once the coroutine has ended, the next returned function starts a new one.
    ASSERT_EQ(Run("return function() coroutine.yield() end"), 0);
    EXPECT_NE(mScript->GetLuaState(), co);
    EXPECT_TRUE(mScript->IsSuspended());
}

// A host that takes offered closures and keeps them, as a host that queues commands does.
class TCoroutineQueueingScript : public TScript {
public:
    // Taking the call means popping it: luaL_ref removes the function from the top of the current
    // stack and anchors it in the registry, so the collector cannot free it before it runs.
    // Answering true tells the host not to run it itself.
    bool InjectFunction() override
    {
        mQueued.push_back(luaL_ref(GetLuaState(), LUA_REGISTRYINDEX));
        return true;
    }
    // Registry references in order of arrival. Whoever runs an entry also has to unref it, as the
    // class has no clean-up of its own.
    std::vector<int> mQueued;
};

// Calls 1 and 2 are queued while the coroutine waits and call 3 runs at once, so the record reads
// 3,1,2 after the queue is run.
TEST_F(ScriptCoroutineTest, DeferredCallsAreHandedOverWithTheirOwnArguments)
{
    TCoroutineQueueingScript script;
    lua_State* root = script.GetLuaState();
    ASSERT_EQ(luaL_loadstring(root, "record = {} function Record(x) record[#record + 1] = x return x end"
                                    " return function() coroutine.yield() end"),
              0);
    ASSERT_EQ(script.RunFunction(0, 1), 0);
    lua_State* co = script.GetLuaState();
    ASSERT_NE(co, root);

    for (const int arg : {1, 2}) {
        lua_getglobal(co, "Record");
        lua_pushinteger(co, arg);
        // A deferred call still reports 0 but leaves no result, although one was asked for:
        // function and argument are both gone from the stack.
        EXPECT_EQ(script.RunFunction(1, 1), 0);
        EXPECT_EQ(lua_gettop(co), 0);
    }
    EXPECT_EQ(script.mQueued.size(), 2u);
    // A call that wants more results cannot be deferred: it runs at once.
    lua_getglobal(co, "Record");
    lua_pushinteger(co, 3);
    EXPECT_EQ(script.RunFunction(1, 2), 0);
    lua_settop(co, 0);

    for (const int ref : script.mQueued) {
        // Threads of one Lua state share the registry, so a reference made on the coroutine's
        // stack can be fetched on the root.
        lua_rawgeti(root, LUA_REGISTRYINDEX, ref);
        // No arguments are passed here, yet Record receives 1 and then 2: each queued function
        // carries the argument of its own call.
        ASSERT_EQ(lua_pcall(root, 0, 1, 0), 0);
        lua_pop(root, 1);
        luaL_unref(root, LUA_REGISTRYINDEX, ref);
    }
    ASSERT_EQ(luaL_dostring(root, "return table.concat(record, ',')"), 0);
    EXPECT_STREQ(lua_tostring(root, -1), "3,1,2");
    lua_pop(root, 1);
    EXPECT_EQ(script.GetLuaState(), co);
}

struct TWaitCase {
    const char* name;
    const char* body;    // the coroutine's body; it sets result once resumed
    // Null stands for "123", the sorted and joined table of the sort case, which needs more than
    // one pass.
    const char* result;  // result after one more update pass
};

// The doubled brackets around EngineWait('x') cut its results to exactly one value, so tostring
// gets nil even when nothing comes back, where it would otherwise raise an error for a missing
// argument.
const TWaitCase kWaitCases[] = {
    {"LuaYieldInsidePcall", "local ok = pcall(function() coroutine.yield() end) result = tostring(ok)", "true"},
    {"EngineFunction", "result = 'resumed with ' .. tostring((EngineWait('x')))", "resumed with nil"},
    {"EngineFunctionInsidePcall", "result = tostring((pcall(EngineWait, 'x')))", "true"},
    {"InsideACallMadeThroughTheHost",
     "result = (HostCall(function() coroutine.yield() return 'inner' end))", "inner"},
    {"SortComparator",
     "local t = {3, 1, 2} table.sort(t, function(a, b) EngineWait() return a < b end) result = table.concat(t)",
     nullptr},
};

TEST_F(ScriptCoroutineTest, ACoroutineWaitsFromInsideProtectedAndEngineCalls)
{
    for (const TWaitCase& c : kWaitCases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Run(std::string("return function() ") + c.body + " end"), 0);
        EXPECT_TRUE(mScript->IsSuspended());
        int passes = 0;
        // The comparator waits at each comparison, so the number of passes depends on the sort.
        // The cap of 20 turns a coroutine that does not end into a failed check below instead of
        // an endless loop.
        while (Scheduled() && passes < 20) {
            Pass();
            ++passes;
        }
        EXPECT_EQ(Eval("return result"), c.result != nullptr ? c.result : "123");
        EXPECT_FALSE(mScript->IsSuspended());
        EXPECT_EQ(mScript->GetLuaState(), Root());
        EXPECT_EQ(lua_gettop(Root()), 0);
        // Cleared so that a case which sets nothing cannot match the answer of an earlier one.
        Eval("result = nil");
    }
    EXPECT_TRUE(Lines().empty());
}

struct TFailureCase {
    const char* body;
    const char* message;  // the start of the logged line
    const char* frame;    // a line of its traceback
};

// The cases fail before the first wait, after a resume, and after a wait inside pcall. In the last
// one the addition after the call keeps deep from being a tail call, so every level holds a frame
// until the stack overflows, and the long traceback is shortened with "...".
const TFailureCase kFailureCases[] = {
    {"undefined_function()", "Lua error: test:1: attempt to call global 'undefined_function'",
     "\n\ttest:1: in function <test:1>"},
    {"coroutine.yield() undefined_function()", "Lua error: test:1: attempt to call global 'undefined_function'",
     "\n\ttest:1: in function <test:1>"},
    {"EngineWait() error({})", "Lua error: (error object is a table value)", "\n\t[C]: in function 'error'"},
    {"pcall(EngineWait) error('plain')", "Lua error: test:1: plain", "\n\t[C]: in function 'error'"},
    {"local function deep(n) return 1 + deep(n + 1) end deep(1)", "Lua error: test:1: stack overflow",
     "\n\t...\n"},
};

TEST_F(ScriptCoroutineTest, AnErrorInTheCoroutinesOwnCodeEndsItAndIsLoggedWithItsTraceback)
{
    for (const TFailureCase& c : kFailureCases) {
        SCOPED_TRACE(c.body);
        // Run answers 0 even when the body fails before its first wait: an error in the coroutine
        // shows in the log, not in the status.
        ASSERT_EQ(Run(std::string("return function() ") + c.body + " end"), 0);
        for (int pass = 0; pass < 3; ++pass)
            Pass();
        EXPECT_FALSE(Scheduled());
        EXPECT_FALSE(mScript->IsSuspended());
        EXPECT_EQ(mScript->GetLuaState(), Root());
        EXPECT_EQ(lua_gettop(Root()), 0);
        const std::vector<std::string> lines = Lines();
        // Message and traceback arrive as one logged line with line breaks inside it, hence a
        // single entry.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind(c.message, 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find("\nstack traceback:\n\t"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.frame), std::string::npos) << lines[0];
    }
}

TEST_F(ScriptCoroutineTest, ACoroutineOutOfMemoryIsLogged)
{
    TLuaMemory* memory = TLuaMemory::Of(Root());
    ASSERT_NE(memory, nullptr);
    // Collecting first makes GetUsed count little garbage, so the room left is close to the 1 MiB
    // (1048576 bytes) added below, far too little for ten million tables.
    lua_gc(Root(), LUA_GCCOLLECT, 0);
    memory->SetLimit(memory->GetUsed() + (1u << 20));
    EXPECT_EQ(Run("return function() local t = {} for i = 1, 1e7 do t[i] = {} end end"), 0);
    // The limit goes back up before the pass and the checks, which need memory of their own.
    memory->SetLimit(GetLuaMemoryLimitSetting());
    Pass();
    EXPECT_FALSE(Scheduled());
    // The whole line is compared, so this failure comes without a traceback.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Lua error: not enough memory"}));
}

TEST_F(ScriptCoroutineTest, WithNothingWaitingTheTaskStepLeavesTheRootStackAlone)
{
    Eval("touched = false");
    // This chunk is the bait: a step that ran whatever lies on top of the root stack would set
    // touched to true.
    ASSERT_EQ(luaL_loadstring(Root(), "touched = true"), 0);  // stays on the root stack
    ASSERT_EQ(Run("return function() end"), 0);               // ends at once
    // A coroutine that ended within Run still has its task scheduled; the next pass drops it.
    EXPECT_TRUE(Scheduled());
    Pass();
    EXPECT_FALSE(Scheduled());
    EXPECT_EQ(Eval("return touched"), "false");
    EXPECT_EQ(lua_gettop(Root()), 1);
}

TEST_F(ScriptCoroutineTest, ADeletedWaitingThreadIsCollectedLaterAndTheParentGoesOn)
{
    const int before = gHostHeldAlive;
    for (const int stackBytes : {-1, TScript::kThreadStackBytes}) {
        SCOPED_TRACE(stackBytes);
        auto thread = mScript->CreateThread(stackBytes);
        EXPECT_TRUE(thread->IsThread());
        lua_State* co = thread->GetLuaState();
        ASSERT_EQ(luaL_loadstring(co, "return function() EngineWait() HoldWait() end"), 0);
        // Running the chunk leaves the function it returns on the thread's stack, and the first
        // Resume starts that function.
        lua_call(co, 0, 1);
        EXPECT_EQ(thread->Resume(0), LUA_YIELD);
        // Only the round with a stack size goes on into HoldWait, so there a host object is alive
        // inside the wait when the thread is deleted, and the count must fall back from before + 1
        // to before.
        if (stackBytes >= 0) {
            EXPECT_EQ(thread->Resume(0), LUA_YIELD);
            EXPECT_EQ(gHostHeldAlive, before + 1);
        }
        thread.reset();
        // Two collections, because Lua finalises a userdata in one cycle and frees it in a later
        // one. The sum shows that the parent still runs scripts.
        EXPECT_EQ(Eval("collectgarbage() collectgarbage() return 1 + 1"), "2");
        EXPECT_EQ(gHostHeldAlive, before);
    }
    ASSERT_EQ(Run("return function() coroutine.yield() finished = true end"), 0);
    Pass();
    EXPECT_EQ(Eval("return finished"), "true");
}

TEST_F(ScriptCoroutineTest, DeletingTheScriptUnwindsItsWaitingCoroutine)
{
    const int before = gHostHeldAlive;
    // The wait sits inside a pcall, so the unwinding has to get out through a protected call to
    // release the held object.
    ASSERT_EQ(Run("return function() pcall(HoldWait) end"), 0);
    EXPECT_EQ(gHostHeldAlive, before + 1);
    DeleteScript();
    EXPECT_EQ(gHostHeldAlive, before);
}

struct TReturnedInsideCase {
    const char* name;
    const char* call;  // made from inside the running coroutine; sets seen
};

const TReturnedInsideCase kReturnedInsideCases[] = {
    {"RunFunction", "local f, status = HostCall(function() return function() end end) seen = type(f) .. ' ' .. status"},
    {"DoLuaString", "HostString('return function() end') seen = 'done'"},
};

TEST_F(ScriptCoroutineTest, AFunctionReturnedInsideTheRunningCoroutineDoesNotReplaceIt)
{
    const std::vector<std::string> refused = {
        "[TScript::RunFunction] A function returned inside the running coroutine cannot replace it"};
    for (const TReturnedInsideCase& c : kReturnedInsideCases) {
        SCOPED_TRACE(c.name);
        // The inner call comes before the yield, so the refusal is already logged when Run
        // returns, and the outer coroutine is the one left waiting.
        ASSERT_EQ(Run(std::string("return function() ") + c.call + " coroutine.yield() after = true end"), 0);
        lua_State* co = mScript->GetLuaState();
        EXPECT_EQ(Lines(), refused);
        EXPECT_TRUE(mScript->IsSuspended());
        Pass();
        EXPECT_EQ(Eval("return after"), "true");
        EXPECT_EQ(lua_gettop(co), 0);
        Eval("after = nil");
    }
    EXPECT_EQ(Eval("return seen"), "done");
}

TEST_F(ScriptCoroutineTest, AFunctionCallFailingWithManyResultsLogsBothLines)
{
    EXPECT_EQ(Run("error('boom')", 2), LUA_ERRRUN);
    // In the second line the first 2 is the number of results asked for and the second is the
    // status, LUA_ERRRUN. With one result asked for, as below, that line is not logged.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Lua error: test:1: boom",
                                                 "TScript::RunFunction failure. Too many return results? (2, FAILURE CODE 2)"}));
    // A failed call leaves a single nil, not one for each result asked for.
    ASSERT_EQ(lua_gettop(Root()), 1);
    EXPECT_TRUE(lua_isnil(Root(), -1));
    lua_pop(Root(), 1);

    EXPECT_EQ(Run("error('once')", 1), LUA_ERRRUN);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Lua error: test:1: once"}));
    lua_pop(Root(), 1);
}

} // namespace
