// The built-in globals of every script state: _ALERT, DebugOut, toparams, GetClosure, the
// table dump, _SCRIPT, the package path, precompiled chunks refused by loadstring and load,
// owned objects and the global accessors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/foundation/tsettings.h"
#include "core/script/tluafunction.h"
#include "core/script/tluatable.h"
#include "tests/support/scripthostsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

using ScriptBuiltinsTest = TScriptHostTest;

// pack(...): the count of values, then each through tostring, joined by " ".
const std::string kPack =
    "local function pack(...) local out = {select('#', ...)}"
    " for i = 1, select('#', ...) do out[#out + 1] = tostring((select(i, ...))) end"
    " return table.concat(out, ' ') end ";

// The count that pack puts first comes from select('#'), so holes and empty results show: {1, nil,
// 3} gives three values, while a table with only named fields, or no table at all, gives none.
TEST_F(ScriptBuiltinsTest, ToParamsReturnsEveryElementUpToTheLengthHolesIncluded)
{
    const struct {
        const char* table;
        const char* values;
    } cases[] = {
        {"{1, nil, 3}", "3 1 nil 3"},
        {"{'a', 'b'}", "2 a b"},
        {"{}", "0"},
        {"{x = 1}", "0"},
        {"'not a table'", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(Eval(kPack + "return pack(toparams(" + c.table + "))"), c.values);
    }
}

TEST_F(ScriptBuiltinsTest, GetClosureKeepsEachClosuresOwnArguments)
{
    // b is called before a, so arguments kept in a slot shared by the closures would not come out
    // as "2 1".
    EXPECT_EQ(Eval("local function f(...) return table.concat({...}, ',') end"
                   " local a, b = GetClosure(f, 1), GetClosure(f, 2)"
                   " return b() .. ' ' .. a()"),
              "2 1");
    // Arguments are taken when the closure is made, so changing args[1] later has no effect, and a
    // nil in the middle keeps its place.
    EXPECT_EQ(Eval(kPack + "local args = {'x', 'y'} local c = GetClosure(pack, args[1], nil, args[2])"
                           " args[1] = 'changed' return c()"),
              "3 x nil y");
    EXPECT_EQ(Eval("local c = GetClosure(function() return 1, 2 end) return select('#', c())"), "2");
}

TEST_F(ScriptBuiltinsTest, AlertLogsItsArgumentAsTextAndReturnsNothing)
{
    EXPECT_EQ(Eval("_ALERT('text') _ALERT(12) _ALERT({}) return select('#', _ALERT())"), "0");
    // A table and a missing argument both log an empty text.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Lua error: text", "Lua error: 12", "Lua error: ", "Lua error: "}));
    EXPECT_EQ(Eval("return select('#', DebugOut('dropped'))"), "0");
    // Lines was read just above and starts afresh, so an empty result means DebugOut logged
    // nothing.
    EXPECT_TRUE(Lines().empty());
}

TEST_F(ScriptBuiltinsTest, TheTableDumpIndentsNestedTablesAndStopsFiveLevelsDown)
{
    // The second argument is the starting indent in spaces. Each nested level adds two, and the
    // closing brace returns to the indent of its key.
    EXPECT_EQ(Eval("return _Internal_DumpTable({a = {b = 1}}, 2)"), "  a -> {\n    b -> 1\n  }\n");
    EXPECT_EQ(Eval("return _Internal_DumpTable({[1] = true}, 0)"), "1 -> true\n");
    // l1 to l5 are opened, and the content of l5 is replaced by "..." at 12 spaces: the start of 2
    // plus five levels of 2.
    EXPECT_EQ(Eval("return _Internal_DumpTable({l1 = {l2 = {l3 = {l4 = {l5 = {x = 1}}}}}}, 2)"),
              "  l1 -> {\n    l2 -> {\n      l3 -> {\n        l4 -> {\n          l5 -> {\n"
              "            ...\n          }\n        }\n      }\n    }\n  }\n");
    // The dump leaves the global accumulator empty, discarding the 'x' put there before. Both
    // spellings name the same function.
    EXPECT_EQ(Eval("_accumulated_table_data = 'x' Dumptable({1}) return tostring(DumpTable == Dumptable)"
                   " .. ' [' .. _accumulated_table_data .. ']'"),
              "true []");
}

TEST_F(ScriptBuiltinsTest, ACoroutineStateGetsTheStandardAndBuiltInFunctionsBack)
{
    // DumpTable is overwritten, not removed, so filling in only the missing globals would leave
    // the 1 in place.
    Eval("GetClosure = nil print = nil DumpTable = 1 _ALERT = nil");
    // The chunk returns a function, which the host runs as a coroutine; its yield keeps that
    // coroutine current for the checks that follow.
    ASSERT_EQ(Run("return function() coroutine.yield() end"), 0);
    EXPECT_EQ(Eval("return type(GetClosure) .. type(print) .. type(DumpTable) .. type(_ALERT)"),
              "functionfunctionfunctionfunction");
    EXPECT_EQ(Eval("return tostring(DumpTable == Dumptable)"), "true");
}

TEST_F(ScriptBuiltinsTest, ScriptIsFoundThroughTheScriptGlobalOnlyWhenItIsTheHostsOwn)
{
    EXPECT_EQ(TScript::FromState(Root()), mScript);
    ASSERT_EQ(Run("return function() coroutine.yield() end"), 0);
    // While the coroutine waits, GetLuaState gives its state, and the lookup must reach the same
    // host from there.
    EXPECT_EQ(TScript::FromState(mScript->GetLuaState()), mScript);
    EXPECT_EQ(Eval("return type(_SCRIPT)"), "userdata");

    // A proxy is a userdata just like the real _SCRIPT, so checking the Lua type alone would not
    // tell them apart.
    Eval("_SCRIPT = newproxy()");
    EXPECT_EQ(TScript::FromState(Root()), nullptr);
    Eval("_SCRIPT = 'text'");
    EXPECT_EQ(TScript::FromState(Root()), nullptr);
}

TEST_F(ScriptBuiltinsTest, ThePackagePathIsAppliedAsQuotedText)
{
    EXPECT_EQ(Eval("return package.path"), kDefaultLuaPackagePath);
    EXPECT_EQ(mScript->GetPackagePath(), TString(kDefaultLuaPackagePath));
    // Each path would break a naive quoted Lua string: a quote with a backslash, a quote followed
    // by code, and control characters. In the last, C++ reads \001 and then the digit 9; written
    // as \1 in Lua, the byte would merge with the digit into \19.
    for (const char* path : {"mods/?.lua", "it's\\here/?.lua", "x' injected = true --", "line\nbreak\0019?"}) {
        SCOPED_TRACE(path);
        mScript->SetPackagePath(path);
        EXPECT_EQ(mScript->GetPackagePath(), TString(path));
        EXPECT_EQ(Eval("return package.path"), path);
    }
    // The third path contains an assignment to this global, so nil shows that it was never run as
    // code.
    EXPECT_EQ(Eval("return tostring(injected)"), "nil");

    // A path equal to the last one applied is not applied again.
    mScript->SetPackagePath("same/?.lua");
    // The script changes the path behind the host's back. The host compares with its own last
    // value, so the repeated call leaves the script's path alone.
    Eval("package.path = 'script/?.lua'");
    mScript->SetPackagePath("same/?.lua");
    EXPECT_EQ(Eval("return package.path"), "script/?.lua");
}

TEST_F(ScriptBuiltinsTest, LoadstringAndLoadRefusePrecompiledChunks)
{
    EXPECT_EQ(Eval("return select(2, loadstring(string.dump(function() return 1 end)))"),
              "precompiled chunks are not accepted here");
    // The reader hands over the bytes once and then nil, which ends the input; without the flag it
    // would never finish.
    EXPECT_EQ(Eval("local bytes = string.dump(function() return 1 end)"
                   " local given = false"
                   " local f, message = load(function() if given then return nil end given = true return bytes end)"
                   " return tostring(f) .. ' ' .. message"),
              "nil precompiled chunks are not accepted here");
    EXPECT_EQ(Eval("return loadstring('return 1 + 1', 'named')()"), "2");
    // The pieces join to 'return 40 + 2', and the third call reads past the array and gives the
    // nil that ends the input.
    EXPECT_EQ(Eval("local pieces = {'return ', '40 + 2'} local i = 0"
                   " return load(function() i = i + 1 return pieces[i] end)()"),
              "42");
    const std::string message = Eval("return select(2, load(function() return {} end))");
    // Drops the chunk name, which holds source text, and compares from its closing bracket on.
    EXPECT_EQ(message.substr(message.find("]:1: ")), "]:1: reader function must return a string");
    // A chunk name starting with '=' appears in messages as written, without the sign.
    EXPECT_EQ(Eval("return select(2, loadstring('return +', '=named'))"), "named:1: unexpected symbol near '+'");
}

// Counts its live instances and records the order of destruction.
struct TCounted {
    explicit TCounted(int id) : mId(id) { ++sAlive; }
    virtual ~TCounted()
    {
        --sAlive;
        sOrder.push_back(mId);
    }
    int mId;
    static int sAlive;
    static std::vector<int> sOrder;
};
int TCounted::sAlive = 0;
std::vector<int> TCounted::sOrder;

TEST_F(ScriptBuiltinsTest, OwnedObjectsGoAtTheNextRunResumeOrDestruction)
{
    // The list is static and outlives a test, so it is emptied before the order is compared.
    TCounted::sOrder.clear();
    mScript->AddOwnedObject(new TCounted(1));
    mScript->AddOwnedObject(new TCounted(2));
    EXPECT_EQ(TCounted::sAlive, 2);
    // A new run first releases what was owned before it, in the order it was added.
    EXPECT_EQ(Run("return 1"), 0);
    EXPECT_EQ(TCounted::sAlive, 0);
    EXPECT_EQ(TCounted::sOrder, (std::vector<int>{1, 2}));
    // Run left its one result on the stack.
    lua_settop(Root(), 0);

    ASSERT_EQ(Run("return function() coroutine.yield() end"), 0);
    // Added while the coroutine waits, so the resume made by Pass releases it, with no new run.
    mScript->AddOwnedObject(new TCounted(3));
    Pass();
    EXPECT_EQ(TCounted::sAlive, 0);

    // No run or resume follows, so only the host's destruction can release this one.
    mScript->AddOwnedObject(new TCounted(4));
    DeleteScript();
    EXPECT_EQ(TCounted::sAlive, 0);
}

TEST_F(ScriptBuiltinsTest, GlobalAccessorsConvertAndKeepTheStack)
{
    Eval("n = 2.5 s = '12' t = {} word = 'abc' b = true");
    const struct {
        const char* name;
        double number;
        const char* text;
    } cases[] = {
        {"n", 2.5, "2.5"}, {"s", 12, "12"}, {"word", 0, "abc"}, {"t", 0, ""}, {"b", 0, ""}, {"missing", 0, ""},
    };
    // Absent and unconvertible globals read alike, as 0 and empty text, with no error.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mScript->GetGlobalNumber(c.name), c.number);
        EXPECT_EQ(mScript->GetGlobalString(c.name), TString(c.text));
    }
    mScript->SetGlobalNumber("count", 7);
    mScript->SetGlobalString("label", "seven");
    EXPECT_EQ(Eval("return count .. label"), "7seven");
    EXPECT_EQ(lua_gettop(Root()), 0);

    // The pops take the values from last to first: '7' as 7, 5 as "5", 'text' as 0, then the
    // table. Its third element is not a number and its fourth is absent, so both give 0.
    ASSERT_EQ(luaL_dostring(Root(), "return {1, '2', 'x'}, 'text', 5, '7'"), 0);
    EXPECT_EQ(mScript->PopNumber(), 7);
    EXPECT_EQ(mScript->PopString(), TString("5"));
    EXPECT_EQ(mScript->PopNumber(), 0);
    const TVec4 four = mScript->PopFourNumbers();
    EXPECT_EQ(four.x, 1);
    EXPECT_EQ(four.y, 2);
    EXPECT_EQ(four.z, 0);
    EXPECT_EQ(four.w, 0);
    EXPECT_EQ(lua_gettop(Root()), 0);
    // Popping an empty stack gives an empty string.
    EXPECT_EQ(mScript->PopString(), TString());
}

TEST_F(ScriptBuiltinsTest, GlobalTablesAndFunctionsComeAsHandlesOfTheirKindOnly)
{
    Eval("config = {speed = 3} function twice(x) return 2 * x end word = 'abc'");
    const auto table = mScript->GetGlobalTable("config");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->GetNumber("speed", 0), 3);
    EXPECT_FALSE(mScript->GetGlobalTable("twice"));
    EXPECT_FALSE(mScript->GetGlobalTable("missing"));

    const auto function = mScript->GetGlobalFunction("twice");
    ASSERT_TRUE(function);
    // Arguments go on the handle's own state, since Call takes them from there and leaves the
    // result there.
    lua_pushnumber(function->GetState(), 21);
    EXPECT_EQ(function->Call(1, 1), 0);
    EXPECT_EQ(lua_tonumber(function->GetState(), -1), 42);
    lua_pop(function->GetState(), 1);
    EXPECT_FALSE(mScript->GetGlobalFunction("config"));
    EXPECT_FALSE(mScript->GetGlobalFunction("word"));
    EXPECT_EQ(lua_gettop(Root()), 0);
}

TEST_F(ScriptBuiltinsTest, AGlobalMetamethodThatRaisesIsLoggedAndReadsAsNothing)
{
    // Both handlers fire only for keys absent from _G, so the globals used below must not exist
    // yet.
    Eval("setmetatable(_G, {__index = function(t, k) error('no global ' .. k) end,"
         "                  __newindex = function(t, k, v) error('read-only ' .. k) end})");
    // Discards what has been logged so far, so that the count below covers only the accessors.
    Lines();
    EXPECT_EQ(mScript->GetGlobalNumber("speed"), 0);
    EXPECT_EQ(mScript->GetGlobalString("name"), TString());
    EXPECT_FALSE(mScript->GetGlobalTable("config"));
    mScript->SetGlobalNumber("count", 7);
    const auto lines = Lines();
    // Three reads and one write, each logging a single line.
    ASSERT_EQ(lines.size(), 4u);
    // error adds the position in front of its message, so the text is searched for, not compared
    // whole.
    EXPECT_NE(lines[0].find("no global speed"), std::string::npos) << lines[0];
    EXPECT_NE(lines[3].find("read-only count"), std::string::npos) << lines[3];
    EXPECT_EQ(lua_gettop(Root()), 0);
    // Takes the handlers off again, so that later access to an absent global does not raise.
    Eval("setmetatable(_G, nil)");
}

} // namespace
