// The scripts' variables in the save: the registration entries' text forms and their reading
// back, the table text with its cycles, the capture and restore of globals, the rows' gate on the
// save in progress, the exclusion set and the dump.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <string>

#include "core/script/tscript.h"
#include "game/app/gamemain.h"
#include "game/rows/gameglobals.h"
#include "game/base/lualiteral.h"
#include "game/core/luavariables.h"
#include "game/core/tgame.h"
#include "tests/support/gamesupport.h"
#include "tests/support/logsupport.h"

using namespace LF50;

namespace {

// Gives each test a plain Lua state of its own with the standard libraries open and no game behind
// it. A test may close L and put another state in its place, since TearDown closes whatever L
// holds at the end.
class LuaVariablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        L = luaL_newstate();
        luaL_openlibs(L);
    }
    void TearDown() override { lua_close(L); }

    // A failed ASSERT leaves only Run, not the test that called it, so the test goes on with
    // whatever globals the chunk had set before its error.
    void Run(const char* chunk) { ASSERT_EQ(luaL_dostring(L, chunk), 0) << lua_tostring(L, -1); }
    // The value of expression as Lua's own text, tables written by LuaTableToText.
    std::string Show(lua_State* state, const char* expression)
    {
        const std::string chunk = std::string("return ") + expression;
        if (luaL_dostring(state, chunk.c_str()) != 0)
            return "error";
        TString text;
        // Strings are quoted and escaped so that the text "1" and the number 1 show differently.
        // lua_isstring is also true for numbers, hence the second check on the type itself.
        if (lua_istable(state, -1))
            LuaTableToText(text, state, -1);
        else if (lua_isstring(state, -1) && lua_type(state, -1) == LUA_TSTRING)
            text = TString("\"") + EscapeLuaString(lua_tostring(state, -1)) + "\"";
        else
            text = ScalarText(state);
        // Clears the whole stack rather than one value, because ScalarText leaves its result above
        // the value. A caller must therefore keep nothing of its own on this stack.
        lua_settop(state, 0);
        return text.CStr();
    }
    // Expects the value on top of the stack. Once tostring is pushed the value sits at -2; the
    // call uses up the copy, so the stack ends one higher, with the result above the value. This
    // also serves nil and booleans, for which lua_tostring alone gives null.
    static TString ScalarText(lua_State* state)
    {
        lua_getglobal(state, "tostring");
        lua_pushvalue(state, -2);
        lua_call(state, 1, 1);
        return lua_tostring(state, -1);
    }

    lua_State* L = nullptr;
};

TEST_F(LuaVariablesTest, EntriesHaveTheirTextFormsAndReadBackTheSame)
{
    // The chunk passes through two levels of escapes: \\1d in the C++ source reaches Lua as \1d, a
    // byte of value 1 followed by d. The entry has to give that byte as \001.
    Run("n = 2.5 s = 'say \"hi\"\\nthere' b = 'a\\\\b\\rc\\1d' e = '' yes = 1 "
        "nums = {1, 2.5} empty = {} words = {'a', 'b\"c'} flags = {true, false} "
        "named = {x = true} odd = {['odd key'] = false} "
        "vec = {1, 'a', {2}} half = {[0.5] = 1} notable = 7");
    struct Case {
        TSerializeKind kind;
        const char* name;
        const char* entry;
    };
    // The kind decides the form, not the value's own type: yes holds the number 1 but is written
    // as true for kBool. A missing global takes the empty value of the scalar kinds, while the
    // table kinds write nil for it, as for the plain number in notable.
    const Case cases[] = {
        {TSerializeKind::kNumber, "n", "n=2.500000; "},
        {TSerializeKind::kString, "s", "s=\"say \\\"hi\\\"\\nthere\"; "},
        {TSerializeKind::kString, "b", "b=\"a\\\\b\\rc\\001d\"; "},
        {TSerializeKind::kString, "e", "e=\"\"; "},
        {TSerializeKind::kString, "missing", "missing=\"\"; "},
        {TSerializeKind::kNumber, "missing", "missing=0.000000; "},
        {TSerializeKind::kBool, "missing", "missing=false; "},
        {TSerializeKind::kBool, "yes", "yes=true; "},
        {TSerializeKind::kNumberTable, "nums", "nums={1.000000,2.500000}; "},
        {TSerializeKind::kNumberTable, "empty", "empty={}; "},
        {TSerializeKind::kNumberTable, "missing", "missing=nil; "},
        {TSerializeKind::kNumberTable, "notable", "notable=nil; "},
        {TSerializeKind::kStringTable, "words", "words={\"a\",\"b\\\"c\"}; "},
        {TSerializeKind::kStringTable, "missing", "missing=nil; "},
        {TSerializeKind::kBoolTable, "flags", "flags={true,false}; "},
        {TSerializeKind::kBoolTable, "named", "named={x=true}; "},
        {TSerializeKind::kBoolTable, "odd", "odd={[\"odd key\"]=false}; "},
        {TSerializeKind::kBoolTable, "missing", "missing=nil; "},
        {TSerializeKind::kVectorTable, "vec", "vec={[1]=1.000000,[2]=\"a\",[3]={[1]=2.000000}}; "},
        {TSerializeKind::kVectorTable, "half", "half={[0.5]=1.000000}; "},
        {TSerializeKind::kVectorTable, "missing", "missing=nil; "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const TString entry = MakeSerializeEntry(L, c.kind, c.name);
        EXPECT_EQ(std::string(entry.CStr()), c.entry);
        // Making an entry must leave the stack as it was, since all the cases use the same state.
        EXPECT_EQ(lua_gettop(L), 0);
        // Read back by the literal reader into a fresh state: the same value as here (a missing
        // global or a non-table comes back as the text form says).
        lua_State* fresh = luaL_newstate();
        luaL_openlibs(fresh);
        EXPECT_EQ(AssignLuaLiterals(fresh, entry.View()).mAssigned, 1);
        // kBool is left out because yes is 1 here but true in the fresh state, so the two texts
        // would differ.
        if (c.kind != TSerializeKind::kBool && std::string(c.name) != "missing" && std::string(c.name) != "notable") {
            EXPECT_EQ(Show(fresh, c.name), Show(L, c.name));
        }
        lua_close(fresh);
    }
}

TEST_F(LuaVariablesTest, ATableInsideItselfIsWrittenAsNil)
{
    Run("loop = {} loop.self = loop shared = {1} twice = {a = shared, b = shared}");
    WispTest::TLogCapture log;
    EXPECT_EQ(std::string(MakeSerializeEntry(L, TSerializeKind::kVectorTable, "loop").CStr()), "loop={[\"self\"]=nil}; ");
    EXPECT_EQ(log.Matching("[LuaTableToText]").size(), 1u);
    // A table met twice beside itself is no cycle.
    const std::string twice = MakeSerializeEntry(L, TSerializeKind::kVectorTable, "twice").CStr();
    // The two keys are looked for separately because Lua promises no order when it walks a table.
    EXPECT_NE(twice.find("[\"a\"]={[1]=1.000000}"), std::string::npos) << twice;
    EXPECT_NE(twice.find("[\"b\"]={[1]=1.000000}"), std::string::npos) << twice;
}

TEST_F(LuaVariablesTest, CapturedGlobalsComeBackAsTheirValues)
{
    // Only the globals of the test: a state without libraries, _G given by hand.
    lua_close(L);
    L = luaL_newstate();
    // The base library would set _G. Without it the chunk needs this global to make keys that are
    // no names.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_setglobal(L, "_G");
    Run("tiny = 1e-7 flag = true text = 'x\\n\"y' GameTotalTime = 1234.56789012345 tab = {} "
        "_G[1] = 5 _G['not a name'] = 1");
    const std::vector<TLuaVariable> captured = CaptureLuaVariables(L);
    // Four named scalars and the two odd keys, 1 and 'not a name', make six: the tables tab and _G
    // are not captured. The odd keys are dropped on restoring, with a log line for each.
    EXPECT_EQ(captured.size(), 6u);
    lua_State* fresh = luaL_newstate();
    WispTest::TLogCapture log;
    RestoreLuaVariables(fresh, captured);
    lua_getglobal(fresh, "tiny");
    // Exact equality matters: the six decimals of a kNumber entry would turn 1e-7 into 0.000000
    // and cut the time below to 1234.567890.
    EXPECT_EQ(lua_tonumber(fresh, -1), 1e-7);
    lua_getglobal(fresh, "GameTotalTime");
    EXPECT_EQ(lua_tonumber(fresh, -1), 1234.56789012345);
    lua_getglobal(fresh, "flag");
    EXPECT_TRUE(lua_toboolean(fresh, -1));
    lua_getglobal(fresh, "text");
    EXPECT_STREQ(lua_tostring(fresh, -1), "x\n\"y");
    lua_getglobal(fresh, "tab");
    EXPECT_TRUE(lua_isnil(fresh, -1));
    lua_rawgeti(fresh, LUA_GLOBALSINDEX, 1);
    EXPECT_TRUE(lua_isnil(fresh, -1));
    EXPECT_EQ(log.Matching("is not a Lua name").size(), 2u);
    lua_close(fresh);
}

// Runs the scripts against a real game. The entry text, the captured variables and the exclusion
// set live outside the fixture, so they are reset around each test; otherwise one test's names
// would show up in the next.
class GameVariablesTest : public WispTest::TGameTest {
protected:
    void SetUp() override
    {
        WispTest::TGameTest::SetUp();
        ResetExcludedVariables();
        mGame = MakeGame();
        RegisterGameGlobalFunctions();
        ASSERT_NE(mGame, nullptr);
        gLuaVariablesString = TString();
    }
    void TearDown() override
    {
        mGame->SetSerializeState(0);
        gLuaVariablesString = TString();
        gCapturedLuaVariables.clear();
        ResetExcludedVariables();
        WispTest::TGameTest::TearDown();
        ShutdownGameSingletons();
    }

    TGame* mGame = nullptr;
};

TEST_F(GameVariablesTest, RowsRegisterOnlyWhileSaving)
{
    const char* calls = "x = 2.5 SerializeNumber('x') SerializeBool('x') SerializeString('x') "
                        "SerializeNumberTable('x') SerializeStringTable('x') SerializeBoolTable('x') "
                        "SerializeVectorTable('x')";
    // Only state 1 lets the rows write. In 0 and 2 the same calls still evaluate to an empty text
    // but add nothing.
    for (int state : {0, 2}) {
        mGame->SetSerializeState(state);
        EXPECT_EQ(Eval(calls), "");
        EXPECT_TRUE(gLuaVariablesString.IsEmpty()) << state;
    }
    mGame->SetSerializeState(1);
    EXPECT_EQ(Eval(calls), "");
    // Entries stand in the order of the calls, and a repeated name is neither merged nor replaced.
    // The number 2.5 counts as true, becomes "2.5" as a string and gives nil for the four table
    // kinds.
    EXPECT_EQ(std::string(gLuaVariablesString.CStr()),
              "x=2.500000; x=true; x=\"2.5\"; x=nil; x=nil; x=nil; x=nil; ");
}

TEST_F(GameVariablesTest, ExcludedNamesAreNotCapturedButDumped)
{
    // The order decides: secret exists when FillExclusionVariables runs and is shut out, while
    // mine is set afterwards and still captured.
    EXPECT_EQ(Eval("secret = 'engine' FillExclusionVariables() mine = 'player'"), "");
    lua_State* L = mGame->GetScript()->GetLuaState();
    bool secret = false;
    bool mine = false;
    for (const TLuaVariable& variable : CaptureLuaVariables(L)) {
        secret = secret || variable.mName == "secret";
        mine = mine || variable.mName == "mine";
    }
    EXPECT_FALSE(secret);
    EXPECT_TRUE(mine);

    WispTest::TLogCapture log;
    EXPECT_EQ(Eval("DumpVars()"), "");
    const std::vector<std::string> lines = log.Lines();
    // A start line, at least one row and an end line. This has to be an ASSERT because lines[1] is
    // read below.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "----- START VARIABLES DUMP -----");
    EXPECT_EQ(lines.back(), "----- END VARIABLES DUMP -----");
    EXPECT_EQ(log.Matching("| \"secret\"[str] = \"engine\"").size(), 1u);
    EXPECT_EQ(log.Matching("| \"mine\"[str] = \"player\"").size(), 1u);
    // rfind at position 0 tests for a prefix: the first row carries the number 000.
    EXPECT_EQ(lines[1].rfind("#000 | ", 0), 0u) << lines[1];
}

} // namespace
