// Lua values and bindings on a script host: handles made on the host's coroutines, table
// arguments owned by the script, function calls through RunFunction (also deferred), and
// bound functions that yield inside the host's coroutine.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/script/luabinding.h"
#include "core/script/luacoroutine.h"
#include "core/script/tluafunction.h"
#include "core/script/tscript.h"
#include "tests/support/bindingsupport.h"
#include "tests/support/scripthostsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// An engine object bound to the host's state.
class TKeeper {
public:
    // Raw: keeps a handle on its argument, made on the calling (innermost) state.
    int KeepTable(lua_State* L)
    {
        // Drops further arguments, so that the table is on top, where the handle picks it up.
        lua_settop(L, 1);
        mTable = std::make_unique<TLuaTable>(L);
        // Kept for comparing addresses. The coroutine may be gone later, so it must not be used as
        // a state.
        mMadeOn = L;
        return 0;
    }
    int KeepFunction(lua_State* L)
    {
        lua_settop(L, 1);
        mFunction = std::make_unique<TLuaFunction>(L);
        return 0;
    }
    // Reads its table argument, runs Lua through the host, and reads it again.
    void ReadAroundCallback(TLuaTable* table)
    {
        // The default of -1 makes a lost field distinguishable from the 3 or 1 that the tests
        // store.
        mBefore = table->GetNumber("x", -1);
        mCallback->Call(0, 0);
        mAfter = table->GetNumber("x", -1);
    }
    // The count goes up before the yield, so a test can read it while the coroutine is still
    // waiting.
    int Wait(lua_State* L)
    {
        ++mWaits;
        return LuaYieldCoroutine(L, 0);
    }
    TString Greet(TString name) { return "hello " + name; }
    // Copies the characters, so the notes do not depend on the text passed in.
    void Note(TString text) { mNotes.emplace_back(text.CStr()); }

    std::unique_ptr<TLuaTable> mTable;
    std::unique_ptr<TLuaFunction> mFunction;
    std::unique_ptr<TLuaFunction> mCallback;
    lua_State* mMadeOn = nullptr;
    double mBefore = 0;
    double mAfter = 0;
    int mWaits = 0;
    std::vector<std::string> mNotes;
};

class LuaValueHostTest : public TScriptHostTest {
protected:
    void SetUp() override
    {
        TScriptHostTest::SetUp();
        Bind("KeepTable", &TKeeper::KeepTable);
        Bind("KeepFunction", &TKeeper::KeepFunction);
        Bind("ReadAroundCallback", &TKeeper::ReadAroundCallback);
        Bind("Wait", &TKeeper::Wait);
        Bind("Greet", &TKeeper::Greet);
        Bind("Note", &TKeeper::Note);
    }
    void TearDown() override
    {
        // Drops the Lua handles before the base class tears the host down, as they refer to its
        // state. Assigning a new keeper leaves mKeeper at the address the bound closures hold.
        mKeeper = TKeeper();
        TScriptHostTest::TearDown();
    }

    // M is deduced, so methods taking a lua_State* and methods with typed arguments are bound
    // through the same call.
    template <class M>
    void Bind(const char* name, M method)
    {
        // The closure receives the keeper's address, which stays valid because mKeeper is a member
        // of the fixture.
        PushLuaClosure(Root(), &mKeeper, method);
        lua_setfield(Root(), LUA_GLOBALSINDEX, name);
    }

    // A handle on the root global name.
    template <class Handle>
    std::unique_ptr<Handle> Global(const char* name)
    {
        lua_getglobal(Root(), name);
        return std::make_unique<Handle>(Root());
    }

    void Collect() { lua_gc(Root(), LUA_GCCOLLECT, 0); }

    TKeeper mKeeper;
};

TEST_F(LuaValueHostTest, HandlesMadeOnACoroutineOutliveIt)
{
    // The chunk returns a function, which the host then runs as its coroutine. The body gets as
    // far as its yield within Run, so both handles exist when Run returns.
    ASSERT_EQ(Run("return function() "
                  "  KeepTable({x = 7}) KeepFunction(function(a) return a * 2 end) "
                  "  coroutine.yield() "
                  "end"),
              0);
    ASSERT_TRUE(mScript->IsSuspended());
    ASSERT_NE(mKeeper.mMadeOn, Root());  // made while the coroutine ran
    // The handles have to refer to the root state. Bound to the coroutine that made them, they
    // would be left with a dead state once it is collected.
    EXPECT_EQ(mKeeper.mTable->GetState(), Root());
    EXPECT_EQ(mKeeper.mFunction->GetState(), Root());

    Pass();  // the coroutine ends and goes
    ASSERT_FALSE(mScript->IsSuspended());
    Collect();
    Collect();
    // Nothing in Lua refers to the table any more, so the handle's own reference has to be what
    // kept it alive.
    EXPECT_EQ(mKeeper.mTable->GetNumber("x", 0), 7);
    const int top = lua_gettop(Root());
    lua_pushinteger(Root(), 21);
    EXPECT_EQ(mKeeper.mFunction->Call(1, 1), 0);
    EXPECT_EQ(lua_tointeger(Root(), -1), 42);
    lua_settop(Root(), top);
}

TEST_F(LuaValueHostTest, TableArgumentsOutliveTheCallUntilTheScriptRunsAgain)
{
    // The callback forces a full collection in the middle of the engine function, the worst moment
    // for an argument that nobody holds.
    ASSERT_EQ(Eval("function Callback() collectgarbage() end"), "nil");
    mKeeper.mCallback = Global<TLuaFunction>("Callback");
    // weak watches the table without keeping it alive, and the local t ends with the chunk. After
    // Run, a table that is still there must be held by the host.
    ASSERT_EQ(Run("weak = setmetatable({}, {__mode = 'v'}) "
                  "local t = {x = 3} weak[1] = t ReadAroundCallback(t)",
                  0),
              0);
    // The callback ran through the host, which releases the objects handed to it, while the
    // engine function still used its argument.
    EXPECT_EQ(mKeeper.mBefore, 3);
    EXPECT_EQ(mKeeper.mAfter, 3);

    Collect();
    EXPECT_EQ(Eval("return weak[1] ~= nil"), "true");  // the script holds it until it runs again
    const int top = lua_gettop(Root());
    // This run makes the host let go of the earlier argument, so the next collection clears the
    // weak entry.
    ASSERT_EQ(Run("return 0"), 0);
    lua_settop(Root(), top);
    Collect();
    EXPECT_EQ(Eval("return weak[1] ~= nil"), "false");
}

TEST_F(LuaValueHostTest, CallsGoThroughTheHost)
{
    ASSERT_EQ(Eval("function Pair(a, b) return b, a end "
                   "function Fail() error('broken', 0) end"),
              "nil");
    auto pair = Global<TLuaFunction>("Pair");
    const int top = lua_gettop(Root());
    lua_pushinteger(Root(), 1);
    lua_pushinteger(Root(), 2);
    // Pair swaps its arguments: 1 and 2 come back as 2 and 1, with the last result on top.
    EXPECT_EQ(pair->Call(2, 2), 0);
    ASSERT_EQ(lua_gettop(Root()), top + 2);
    EXPECT_EQ(lua_tointeger(Root(), -2), 2);
    EXPECT_EQ(lua_tointeger(Root(), -1), 1);
    lua_settop(Root(), top);

    // Called for its effect on the captured log, so that the exact comparison below sees the lines
    // of the failing call.
    Lines();
    auto fail = Global<TLuaFunction>("Fail");
    // A failed call still leaves one nil for each of the 3 expected results, so a caller can pop
    // what it asked for without checking the code first.
    EXPECT_EQ(fail->Call(0, 3), LUA_ERRRUN);
    EXPECT_EQ(lua_gettop(Root()), top + 3);
    EXPECT_TRUE(lua_isnil(Root(), -1) && lua_isnil(Root(), -3));
    lua_settop(Root(), top);
    // The first line comes from the Lua error, the second from RunFunction, which names the
    // requested result count and the code, where 2 is LUA_ERRRUN.
    const std::vector<std::string> expected = {
        "Lua error: broken",
        "TScript::RunFunction failure. Too many return results? (3, FAILURE CODE 2)",
    };
    EXPECT_EQ(Lines(), expected);
}

TEST_F(LuaValueHostTest, ACallWhileTheCoroutineWaitsRunsAtOnceOnAPlainHost)
{
    ASSERT_EQ(Eval("function Pair(a, b) return b, a end"), "nil");
    auto pair = Global<TLuaFunction>("Pair");
    // The endless loop keeps the coroutine waiting however often it is resumed.
    ASSERT_EQ(Run("return function() while true do coroutine.yield() end end"), 0);
    ASSERT_TRUE(mScript->IsSuspended());
    const int top = lua_gettop(Root());
    for (const int nresults : {1, 2}) {
        SCOPED_TRACE(nresults);
        lua_pushliteral(Root(), "a");
        lua_pushliteral(Root(), "b");
        EXPECT_EQ(pair->Call(2, nresults), 0);
        ASSERT_EQ(lua_gettop(Root()), top + nresults);
        // The first result is "b" for both counts. With one result expected, it is the trailing
        // "a" that is cut off.
        EXPECT_STREQ(lua_tostring(Root(), top + 1), "b");
        lua_settop(Root(), top);
    }
    // The direct call went past the waiting coroutine without resuming or ending it.
    EXPECT_TRUE(mScript->IsSuspended());
}

// A host that takes every offered call, as the window script queues commands.
class TQueueingScript : public TScript {
public:
    // Takes the offered function from the top of the stack into a handle. Returning true tells the
    // caller that the call has been taken over and must not run now.
    bool InjectFunction() override
    {
        mQueued.push_back(std::make_unique<TLuaFunction>(GetLuaState()));
        return true;
    }
    // As a member of the derived class the queue is destroyed before the TScript part, so its
    // handles go while the host still exists.
    std::vector<std::unique_ptr<TLuaFunction>> mQueued;
};

TEST(LuaValueDeferredTest, ADeferredCallGivesNilForEachExpectedResult)
{
    auto script = std::make_unique<TQueueingScript>();
    lua_State* root = script->GetLuaState();
    ASSERT_EQ(luaL_dostring(root, "calls = 0 function Pair(a, b) calls = calls + 1 return b, a end"), 0);
    lua_getglobal(root, "Pair");
    // Declared after script and therefore destroyed before it, while the state is still open.
    TLuaFunction pair(root);
    // Loads the chunk without running it, which leaves it on the stack as the function for
    // RunFunction.
    ASSERT_EQ(luaL_loadstring(root, "return function() while true do coroutine.yield() end end"), 0);
    ASSERT_EQ(script->RunFunction(0, 1), 0);
    ASSERT_TRUE(script->IsSuspended());

    const int top = lua_gettop(root);
    // Three values that belong to the caller lie under the two arguments. A deferred call that
    // left the stack as it was, or removed too much, would give one of these back as its result.
    lua_pushliteral(root, "x");
    lua_pushliteral(root, "y");
    lua_pushliteral(root, "junk the call must not hand back");
    lua_pushliteral(root, "a");
    lua_pushliteral(root, "b");
    EXPECT_EQ(pair.Call(2, 1), 0);
    // The three values of the caller plus one nil: both arguments are gone.
    ASSERT_EQ(lua_gettop(root), top + 4);
    EXPECT_TRUE(lua_isnil(root, -1));
    EXPECT_STREQ(lua_tostring(root, -2), "junk the call must not hand back");
    lua_settop(root, top);
    // With no results expected, nothing is pushed, not even a nil.
    EXPECT_EQ(pair.Call(0, 0), 0);
    EXPECT_EQ(lua_gettop(root), top);

    // The queued closures run later with the arguments of their calls.
    ASSERT_EQ(script->mQueued.size(), 2u);
    lua_getglobal(root, "calls");
    // Both calls are queued and neither has run.
    EXPECT_EQ(lua_tointeger(root, -1), 0);
    lua_pop(root, 1);
    // The closure carries "a" and "b" itself, so it is called without arguments and returns "b" as
    // its first result.
    script->mQueued[0]->Push();
    ASSERT_EQ(lua_pcall(root, 0, 1, 0), 0);
    EXPECT_STREQ(lua_tostring(root, -1), "b");
    lua_settop(root, top);
    script->mQueued.clear();
}

// Greet and Note convert their arguments on the coroutine's own stack, both before and after a
// yield made by another bound function. The second note appears once Pass has resumed the
// coroutine, which shows that execution continued behind Wait.
TEST_F(LuaValueHostTest, BoundFunctionsYieldInsideTheHostsCoroutine)
{
    ASSERT_EQ(Run("return function() "
                  "  Note(Greet('first')) "
                  "  Wait() "
                  "  Note(Greet('second')) "
                  "end"),
              0);
    EXPECT_EQ(mKeeper.mWaits, 1);
    EXPECT_TRUE(mScript->IsSuspended());
    EXPECT_EQ(mKeeper.mNotes, std::vector<std::string>{"hello first"});
    Pass();
    EXPECT_FALSE(mScript->IsSuspended());
    const std::vector<std::string> expected = {"hello first", "hello second"};
    EXPECT_EQ(mKeeper.mNotes, expected);
}

// A state whose `_SCRIPT` is not the light userdata of a host has no host.
class WrongScriptGlobalTest : public TCapturedLogTest {};

TEST_F(WrongScriptGlobalTest, AnyOtherTypeCountsAsAbsent)
{
    // A local of the test body, so its handle is released before TearDown closes the state.
    TKeeper keeper;
    PushLuaClosure(L, &keeper, &TKeeper::ReadAroundCallback);
    lua_setglobal(L, "ReadAroundCallback");
    ASSERT_EQ(Eval("function Callback() called = (called or 0) + 1 end"), "");
    // A string, a number, a table, a full userdata and a C function. The full userdata matters
    // most, since lua_touserdata gives a non-null pointer for it as well, so the exact type has to
    // be checked.
    for (const char* value : {"'text'", "42", "{}", "newproxy()", "print"}) {
        SCOPED_TRACE(value);
        ASSERT_EQ(Eval(std::string("_SCRIPT = ") + value), "");
        lua_getglobal(L, "Callback");
        keeper.mCallback = std::make_unique<TLuaFunction>(L);
        // Without a host the callback runs directly, once, and nobody holds the argument after the
        // call. The do block ends t's scope, so the collection clears the weak entry, whereas a
        // host would have kept the table until its next run.
        EXPECT_EQ(Eval("called = 0 local weak = setmetatable({}, {__mode = 'v'}) "
                       "do local t = {x = 1} weak[1] = t ReadAroundCallback(t) end "
                       "collectgarbage() return called, weak[1] == nil"),
                  "1 true");
        EXPECT_EQ(keeper.mAfter, 1);
    }
}

} // namespace
