// DoLuaString: running texts, the exact messages of syntax and run-time errors, the script's
// LuaErrorMessage and precompiled text; a kept text compiled once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/script/tkeptchunk.h"
#include "tests/support/scripthostsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

using DoLuaStringTest = TScriptHostTest;

TEST_F(DoLuaStringTest, RunsTheTextAndKeepsOnlyTheResultsAskedFor)
{
    // Without further arguments no results are kept, so 'dropped' does not reach the stack.
    mScript->DoLuaString("x = 5 return 'dropped'");
    EXPECT_EQ(Eval("return x"), "5");
    EXPECT_EQ(lua_gettop(Root()), 0);

    // The second argument is the length, with -1 for the whole text, and the third is the number
    // of results to keep.
    mScript->DoLuaString("return 1, 2", -1, 2);
    ASSERT_EQ(lua_gettop(Root()), 2);
    EXPECT_EQ(lua_tointeger(Root(), 1), 1);
    EXPECT_EQ(lua_tointeger(Root(), 2), 2);
    lua_settop(Root(), 0);

    // Only the first 5 characters, "y = 7", are compiled; the rest would be a syntax error.
    mScript->DoLuaString("y = 7 this is not run", 5);
    EXPECT_EQ(Eval("return y"), "7");
    // A length beyond the end is harmless: the text has 5 characters and runs as it stands.
    mScript->DoLuaString("z = 8", 1000);
    EXPECT_EQ(Eval("return z"), "8");
    EXPECT_EQ(lua_gettop(Root()), 0);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(DoLuaStringTest, AReturnedFunctionStartsTheCoroutineAndNothingIsLeft)
{
    // The returned function is taken for the coroutine although the caller asked for no results.
    mScript->DoLuaString("return function() coroutine.yield() done = true end");
    EXPECT_TRUE(mScript->IsSuspended());
    EXPECT_EQ(lua_gettop(Root()), 0);
    Pass();
    EXPECT_EQ(Eval("return done"), "true");
}

TEST_F(DoLuaStringTest, ASyntaxErrorIsLoggedWithItsPhaseAndToldToTheScript)
{
    Eval("function LuaErrorMessage(m) told = m end");
    const std::string text = "x = = 1";
    mScript->DoLuaString(text.c_str());
    const std::string message = "Lua Error: [string \"x = = 1\"]:1: unexpected symbol near '='\n\twhen parsing";
    // The log line wraps the message in the function name and the source text, while
    // LuaErrorMessage is given the message alone.
    EXPECT_EQ(Lines(), std::vector<std::string>{"DoLuaString " + message + " " + text});
    EXPECT_EQ(Eval("return told"), message);
    // The message stays on the stack.
    ASSERT_EQ(lua_gettop(Root()), 1);
    // What stays is Lua's bare message, without the "Lua Error: " prefix and the phase.
    EXPECT_STREQ(lua_tostring(Root(), 1), "[string \"x = = 1\"]:1: unexpected symbol near '='");
}

TEST_F(DoLuaStringTest, ARunTimeErrorIsLoggedOnlyByTheErrorHandler)
{
    Eval("function LuaErrorMessage(m) told = m end");
    mScript->DoLuaString("error('boom')");
    EXPECT_EQ(Lines(), std::vector<std::string>{"Lua error: [string \"error('boom')\"]:1: boom"});
    // Unlike a syntax error, a run-time error does not reach LuaErrorMessage, and it leaves nil on
    // the stack instead of the message.
    EXPECT_EQ(Eval("return told"), "nil");
    ASSERT_EQ(lua_gettop(Root()), 1);
    EXPECT_TRUE(lua_isnil(Root(), 1));
}

TEST_F(DoLuaStringTest, AnErrorInsideLuaErrorMessageIsCaughtAndLogged)
{
    // Level 0 keeps error from adding a position, so the second logged line can be compared whole.
    Eval("function LuaErrorMessage(m) error('handler failed', 0) end");
    mScript->DoLuaString("(");
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("DoLuaString Lua Error: ", 0), 0u);
    EXPECT_EQ(lines[1], "Lua error: handler failed");
    ASSERT_EQ(lua_gettop(Root()), 1);
    EXPECT_TRUE(lua_isstring(Root(), 1));
    lua_settop(Root(), 0);
    // The failed handler must not spoil the state for the next text.
    mScript->DoLuaString("after = true");
    EXPECT_EQ(Eval("return after"), "true");
}

TEST_F(DoLuaStringTest, PrecompiledTextIsRefusedAsAParsingError)
{
    ASSERT_EQ(luaL_dostring(Root(), "return string.dump(function() ran = true end)"), 0);
    size_t size = 0;
    const char* bytes = lua_tolstring(Root(), -1, &size);
    // Built with the explicit size because a dump can contain zero bytes, and before the pop
    // because Lua guarantees the pointer only while the string is on the stack.
    const TString text(bytes, size);
    lua_pop(Root(), 1);

    mScript->DoLuaString(text);
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    // Only the start is compared, as the line goes on with the text itself, here binary.
    EXPECT_EQ(lines[0].rfind("DoLuaString Lua Error: precompiled chunks are not accepted here\n\twhen parsing ", 0), 0u);
    EXPECT_EQ(Eval("return ran"), "nil");
}

// Lua's heap in bytes; with the collector stopped it grows by whatever a call allocates.
int LuaBytes(lua_State* L)
{
    // LUA_GCCOUNT gives whole KiB and LUA_GCCOUNTB the remaining bytes: 40 and 100 make 40 * 1024
    // + 100 = 41060.
    return lua_gc(L, LUA_GCCOUNT, 0) * 1024 + lua_gc(L, LUA_GCCOUNTB, 0);
}

TEST_F(DoLuaStringTest, AKeptTextIsCompiledOnceAndAgainOnlyWhenItChanges)
{
    // A collection between two readings would hide what a compile allocates, so the collector
    // rests until the end.
    lua_gc(Root(), LUA_GCSTOP, 0);
    TKeptChunk kept;
    const TString counting("n = (n or 0) + 1");
    mScript->DoLuaString(counting, kept);
    EXPECT_TRUE(kept.IsKept());
    // Read after the first run, which also creates the global n; later runs only change its number
    // and allocate nothing.
    const int afterCompile = LuaBytes(Root());
    mScript->DoLuaString(counting, kept);
    // A different string object with equal characters: the kept text is matched by content.
    mScript->DoLuaString(TString("n = (n or 0) + 1"), kept);
    EXPECT_EQ(LuaBytes(Root()), afterCompile) << "a kept text runs without compiling";
    EXPECT_EQ(Eval("return n"), "3");

    // A fresh reading, since the Eval above may have allocated too.
    const int beforeChange = LuaBytes(Root());
    mScript->DoLuaString("m = (m or 0) + 1", kept);
    EXPECT_GT(LuaBytes(Root()), beforeChange) << "a new text is compiled";
    EXPECT_EQ(Eval("return m"), "1");
    EXPECT_EQ(Eval("return n"), "3");
    EXPECT_EQ(lua_gettop(Root()), 0);
    EXPECT_TRUE(Lines().empty());
    lua_gc(Root(), LUA_GCRESTART, 0);
}

TEST_F(DoLuaStringTest, AKeptTextFailsAsDoLuaStringDoesAndIsNotKept)
{
    TKeptChunk kept;
    mScript->DoLuaString("x = = 1", kept);
    // With nothing compiled there is nothing to keep.
    EXPECT_FALSE(kept.IsKept());
    const std::string message = "Lua Error: [string \"x = = 1\"]:1: unexpected symbol near '='\n\twhen parsing";
    EXPECT_EQ(Lines(), std::vector<std::string>{"DoLuaString " + message + " x = = 1"});
    ASSERT_EQ(lua_gettop(Root()), 1);
    lua_settop(Root(), 0);

    // A kept text that fails when run stays kept and fails again at each run.
    mScript->DoLuaString("k = (k or 0) + 1 error('boom')", kept);
    mScript->DoLuaString("k = (k or 0) + 1 error('boom')", kept);
    EXPECT_TRUE(kept.IsKept());
    // Each run gets as far as the count before it fails, so k is 2 and the same line is logged
    // twice.
    EXPECT_EQ(Eval("return k"), "2");
    EXPECT_EQ(Lines(), std::vector<std::string>(2, "Lua error: [string \"k = (k or 0) + 1 error('boom')\"]:1: boom"));
}

TEST_F(DoLuaStringTest, AKeptTextOutlivesItsScriptAndIsCompiledAgainInTheNext)
{
    TKeptChunk kept;
    mScript->DoLuaString("n = 1", kept);
    ASSERT_TRUE(kept.IsKept());
    DeleteScript();
    // The chunk belonged to the closed state, so the object must notice that the state is gone.
    EXPECT_FALSE(kept.IsKept());
    // Nothing is freed in the closed state (AddressSanitizer watches).
    kept.Release();

    // The same text in a new script is compiled there; the kept chunk then outlives that one too.
    TScript next;
    // Declared after kept, next is destroyed before it at the end of the scope, so the chunk's
    // owner again goes first.
    next.DoLuaString("n = 1", kept);
    EXPECT_TRUE(kept.IsKept());
    // Read from the state of next, as the fixture's own script has been deleted.
    lua_getglobal(next.GetLuaState(), "n");
    EXPECT_EQ(lua_tointeger(next.GetLuaState(), -1), 1);
    lua_pop(next.GetLuaState(), 1);
    EXPECT_TRUE(Lines().empty());
}

} // namespace
