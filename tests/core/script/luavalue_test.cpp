// Lua values held by the engine: handles that keep values alive, the value readers, table
// readers and writers with metamethods, iteration, and calls through function handles.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "core/script/tluafunction.h"
#include "core/script/tluatable.h"
#include "tests/support/bindingsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Checks Lua values held from C++ through handles, each of which takes its value off the top of
// the stack. Tests build values in the fixture's state L with Hold, which returns the handle type
// they ask for, and inspect script state through Eval, which gives results as text. Stack heights
// are compared around calls, because a handle has to leave L balanced. Lifetime tests call Watch
// before WatchedAlive, as the two share the Lua global `weak`. Errors raised in lookups and
// assignments are read back as lines from Log.
class LuaValueTest : public TCapturedLogTest {
protected:
    // A handle on the value of a Lua expression.
    template <class Handle = TLuaObjectWrapper>
    std::unique_ptr<Handle> Hold(const std::string& expression)
    {
        const int top = lua_gettop(L);
        EXPECT_EQ(luaL_dostring(L, ("return " + expression).c_str()), 0);
        // Leaves exactly one value for the handle: no result becomes nil and extra results are
        // cut. If the chunk failed, its error message is what gets held, since the check above
        // does not stop the test.
        lua_settop(L, top + 1);
        auto handle = std::make_unique<Handle>(L);
        EXPECT_EQ(lua_gettop(L), top);
        return handle;
    }

    // Makes `weak` a weak-valued table holding the expression's value, then answers whether
    // it is still there after a full collection.
    void Watch(const std::string& expression)
    {
        // Mode 'v' means the entry does not count as a reference, so it vanishes once nothing else
        // holds the value. The table itself stays alive through the global.
        ASSERT_EQ(Eval("weak = setmetatable({}, {__mode = 'v'}) weak[1] = " + expression), "");
    }
    bool WatchedAlive()
    {
        Collect();
        return Eval("return weak[1] ~= nil") == "true";
    }
};

TEST_F(LuaValueTest, AHandleKeepsItsValueAliveUntilItIsDestroyed)
{
    Watch("{}");
    // The weak entry is the only path to the new table, so it is pushed before any full
    // collection; from there the stack, then the handle, keeps it alive.
    lua_getglobal(L, "weak");
    lua_rawgeti(L, -1, 1);
    auto handle = std::make_unique<TLuaObjectWrapper>(L);
    // The handle has already popped the table, so only `weak` remains to be removed.
    lua_pop(L, 1);
    EXPECT_TRUE(WatchedAlive());

    // A copy holds the same value on its own.
    auto copy = std::make_unique<TLuaObjectWrapper>(*handle);
    // The original goes first: a copy that leaned on the original's reference would lose the table
    // in the next collection.
    handle.reset();
    EXPECT_TRUE(WatchedAlive());
    copy->Push();
    lua_getglobal(L, "weak");
    lua_rawgeti(L, -1, 1);
    // Index -3 is the value pushed by the copy, -2 is `weak` and -1 is its entry, so this compares
    // identity, not content.
    EXPECT_TRUE(lua_rawequal(L, -1, -3));
    // The pushed table must leave the stack too, or it would keep the value alive after the copy
    // is gone.
    lua_pop(L, 3);
    copy.reset();
    EXPECT_FALSE(WatchedAlive());
}

TEST_F(LuaValueTest, ValueReaders)
{
    // Text and numbers convert as in Lua: ' 7 ' reads as 7 and counts as a number, while 'abc'
    // reads as 0. The length of 12.5 is that of its text, 4. Table length ignores __len, so the
    // table answering 9 still gives 0. {1, 2, nil, 4} has two possible borders, 2 and 4, and 4 is
    // expected.
    struct {
        const char* lua;
        int type;
        const char* text;
        double number;
        bool isNumber;
        bool truth;
        size_t length;
    } const cases[] = {
        {"nil", LUA_TNIL, "", 0, false, false, 0},
        {"false", LUA_TBOOLEAN, "", 0, false, false, 0},
        {"true", LUA_TBOOLEAN, "", 0, false, true, 0},
        {"12.5", LUA_TNUMBER, "12.5", 12.5, true, true, 4},
        {"' 7 '", LUA_TSTRING, " 7 ", 7, true, true, 3},
        {"'abc'", LUA_TSTRING, "abc", 0, false, true, 3},
        {"{1, 2, nil, 4}", LUA_TTABLE, "", 0, false, true, 4},
        {"setmetatable({}, {__len = function() return 9 end})", LUA_TTABLE, "", 0, false, true, 0},
        {"print", LUA_TFUNCTION, "", 0, false, true, 0},
        {"coroutine.create(function() end)", LUA_TTHREAD, "", 0, false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lua);
        auto handle = Hold(c.lua);
        EXPECT_EQ(handle->GetType(), c.type);
        // Lua's lua_tolstring turns a number into a string in place, which is why the type is
        // checked again after all readers: 12.5 must still be LUA_TNUMBER.
        EXPECT_STREQ(handle->ToString().CStr(), c.text);
        EXPECT_EQ(handle->ToNumber(), c.number);
        EXPECT_EQ(handle->IsNumber(), c.isNumber);
        EXPECT_EQ(handle->ToBoolean(), c.truth);
        EXPECT_EQ(handle->GetLength(), c.length);
        EXPECT_EQ(handle->GetUserData(), nullptr);
        // Reading never changes the held value.
        EXPECT_EQ(handle->GetType(), c.type);
    }
}

TEST_F(LuaValueTest, UserDataRecords)
{
    int target = 0;
    // GetUserData returns the pointer stored at the start of the block, not the block's address,
    // so the light userdata points at an array whose one entry is &target.
    void* record[1] = {&target};
    *static_cast<void**>(lua_newuserdata(L, sizeof(void*))) = &target;
    TLuaObjectWrapper full(L);
    EXPECT_EQ(full.GetUserData(), &target);
    EXPECT_EQ(full.GetLength(), sizeof(void*));

    lua_pushlightuserdata(L, record);
    TLuaObjectWrapper light(L);
    EXPECT_EQ(light.GetUserData(), &target);

    lua_newuserdata(L, 2);  // too small to hold a pointer
    TLuaObjectWrapper small(L);
    EXPECT_EQ(small.GetUserData(), nullptr);

    // With a null address there is no record to read from, and the answer is null.
    lua_pushlightuserdata(L, nullptr);
    TLuaObjectWrapper null(L);
    EXPECT_EQ(null.GetUserData(), nullptr);
}

TEST_F(LuaValueTest, TableReadersByNameAndIndex)
{
    auto t = Hold<TLuaTable>("{n = 3, s = '4.5', w = 'abc', f = false, t = {1, 2}, "
                             "fn = print, [1] = 'first', [2] = 20, [2.5] = 'half'}");
    EXPECT_EQ(t->GetNumber("n", 9), 3);
    EXPECT_EQ(t->GetNumber("s", 9), 4.5);
    // The default replaces only an absent value. 'abc' is present, so its own conversion, 0, wins
    // over 9.
    EXPECT_EQ(t->GetNumber("w", 9), 0);  // present but not a number
    EXPECT_EQ(t->GetNumber("missing", 9), 9);
    EXPECT_EQ(t->GetNumber(2, 9), 20);
    EXPECT_EQ(t->GetNumber(7, 9), 9);
    EXPECT_STREQ(t->GetString("n", "d").CStr(), "3");
    // false is present but has no text, hence "" and not the default.
    EXPECT_STREQ(t->GetString("f", "d").CStr(), "");
    EXPECT_STREQ(t->GetString("missing", "d").CStr(), "d");
    EXPECT_STREQ(t->GetString(1, "d").CStr(), "first");
    EXPECT_STREQ(t->GetString(2.5, "d").CStr(), "half");
    EXPECT_FALSE(t->GetBool("f", true));
    // Truth follows Lua, where every value but nil and false is true.
    EXPECT_TRUE(t->GetBool("w", false));
    EXPECT_TRUE(t->GetBool("missing", true));
    EXPECT_NE(t->GetTable("t"), nullptr);
    EXPECT_EQ(t->GetTable("n"), nullptr);
    EXPECT_EQ(t->GetTable(1), nullptr);
    EXPECT_NE(t->GetFunction("fn"), nullptr);
    EXPECT_EQ(t->GetFunction("t"), nullptr);
    EXPECT_EQ(t->GetTable("t")->GetNumber(2, 0), 2);

    const int top = lua_gettop(L);
    EXPECT_TRUE(t->PushField("w"));
    EXPECT_STREQ(lua_tostring(L, -1), "abc");
    EXPECT_TRUE(t->PushIndex(2));
    EXPECT_EQ(lua_tonumber(L, -1), 20);
    EXPECT_FALSE(t->PushField("missing"));
    EXPECT_FALSE(t->PushIndex(3));
    // A successful push leaves one value and a failed one leaves nothing, so two hits and two
    // misses add 2.
    EXPECT_EQ(lua_gettop(L), top + 2);
    lua_settop(L, top);
}

TEST_F(LuaValueTest, GetFloat4TakesDefaultsForAbsentElements)
{
    auto t = Hold<TLuaTable>("{{1, 2}, {1, 2, 3, 4, 5}, 'not a table', {'0.5', 'x', nil, 7}}");
    const TVec4 nines(9, 9, 9, 9);
    // Each component falls back on its own. Row 4 shows all the cases: '0.5' converts, 'x' is
    // present but not a number and gives 0, the nil hole takes the default 9, and 7 is read as it
    // is. Row 2 drops its fifth element; rows 3 and 5 have no table to read and give the defaults
    // whole.
    const struct {
        double index;
        TVec4 expected;
    } cases[] = {
        {1, {1, 2, 9, 9}},
        {2, {1, 2, 3, 4}},
        {3, {9, 9, 9, 9}},
        {4, {0.5f, 0, 9, 7}},
        {5, {9, 9, 9, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const TVec4 v = t->GetFloat4(c.index, nines);
        EXPECT_EQ(v.x, c.expected.x);
        EXPECT_EQ(v.y, c.expected.y);
        EXPECT_EQ(v.z, c.expected.z);
        EXPECT_EQ(v.w, c.expected.w);
    }
}

TEST_F(LuaValueTest, LookupsFollowMetamethods)
{
    // The __newindex handler stores with rawset because a plain assignment to the absent key would
    // call the handler again without end.
    ASSERT_EQ(Eval("base = {inherited = 'from base', n = 1} "
                   "middle = setmetatable({own = 'middle'}, {__index = base}) "
                   "calls = 0 "
                   "computed = setmetatable({}, {__index = function(t, k) calls = calls + 1 return k .. '!' end, "
                   "                             __newindex = function(t, k, v) rawset(t, k, v * 2) end})"),
              "");
    auto top = Hold<TLuaTable>("setmetatable({}, {__index = middle})");
    EXPECT_STREQ(top->GetString("inherited", "").CStr(), "from base");
    EXPECT_STREQ(top->GetString("own", "").CStr(), "middle");
    EXPECT_EQ(top->GetNumber("n", 0), 1);
    EXPECT_EQ(top->GetNumber("nowhere", 5), 5);

    auto computed = Hold<TLuaTable>("computed");
    EXPECT_STREQ(computed->GetString("key", "").CStr(), "key!");
    // One read makes one lookup; testing for presence and then fetching would count 2.
    EXPECT_EQ(Eval("return calls"), "1");
    computed->SetNumber("doubled", 4);
    // The handler stored 4 * 2. rawget skips __index, which would answer 'doubled!' if nothing had
    // been stored.
    EXPECT_EQ(Eval("return rawget(computed, 'doubled')"), "8");

    // A string value indexes the string library, as in Lua.
    auto text = Hold<TLuaTable>("'abc'");
    EXPECT_NE(text->GetFunction("upper"), nullptr);
    EXPECT_TRUE(Log().empty());
}

TEST_F(LuaValueTest, FailedLookupsAndAssignmentsAreLoggedNotRaised)
{
    auto nil = Hold<TLuaTable>("nil");
    EXPECT_EQ(nil->GetNumber("x", 3), 3);
    EXPECT_STREQ(nil->GetString(1, "d").CStr(), "d");
    EXPECT_EQ(nil->GetTable("t"), nullptr);
    EXPECT_FALSE(nil->PushField("x"));
    nil->SetNumber("x", 1);
    // The failed lookup of the row is logged once, not once per component, and the whole default
    // comes back.
    const TVec4 v = nil->GetFloat4(1, {1, 2, 3, 4});
    EXPECT_EQ(v.w, 4);

    // Level 0 keeps the position out of the first message. The second error is a table, which has
    // no text, so its log line ends after the prefix.
    auto failing = Hold<TLuaTable>("setmetatable({}, {__index = function() error('no reading here', 0) end, "
                                   "__newindex = function() error({}) end})");
    EXPECT_EQ(failing->GetNumber("x", 2), 2);
    failing->SetString("y", "value");
    auto plain = Hold<TLuaTable>("{}");
    // Lua refuses NaN as a key in an assignment, even on a table without metamethods.
    plain->SetString(0.0 / 0.0, "nan key");

    // Six lines for the calls on nil, in call order, then the failing read, the failing write and
    // the NaN key.
    const std::vector<std::string> expected = {
        "Lua error: attempt to index a nil value",
        "Lua error: attempt to index a nil value",
        "Lua error: attempt to index a nil value",
        "Lua error: attempt to index a nil value",
        "Lua error: attempt to index a nil value",
        "Lua error: attempt to index a nil value",
        "Lua error: no reading here",
        "Lua error: ",
        "Lua error: table index is NaN",
    };
    EXPECT_EQ(Log(), expected);
}

TEST_F(LuaValueTest, WritersStoreThroughTableAssignment)
{
    auto t = TLuaTable::Create(L);
    auto value = Hold("{'shared'}");
    t->SetNumber("n", 2.5);
    // The length is passed explicitly, 4 + 1 + 8 = 13, since a plain C string would end at the
    // nul; #t.s below proves that all bytes arrive.
    t->SetString("s", TString("text\0with nul", 13));
    t->SetString(1, "first");
    t->SetValue("v", *value);
    t->SetValue(2, *value);
    t->Push();
    lua_setglobal(L, "t");
    EXPECT_EQ(Eval("return t.n, #t.s, t[1], t.v[1], rawequal(t.v, t[2])"), "2.5 13 first shared true");
}

TEST_F(LuaValueTest, NextVisitsEveryPairOnce)
{
    auto t = Hold<TLuaTable>("{10, 20, a = 'x', b = false}");
    std::map<std::string, std::string> seen;
    std::unique_ptr<TLuaObjectWrapper> key;
    // A null key starts the traversal. Each call replaces the key with that of the returned value,
    // and the end sets both to null.
    for (auto value = t->Next(key); value != nullptr; value = t->Next(key)) {
        ASSERT_NE(key, nullptr);
        // A boolean has no text, so false is written out by hand. The temporary TString lives
        // until the end of the statement, long enough for the map to copy its characters.
        seen[key->ToString().CStr()] = value->GetType() == LUA_TBOOLEAN ? "false" : value->ToString().CStr();
    }
    EXPECT_EQ(key, nullptr);
    const std::map<std::string, std::string> expected = {{"1", "10"}, {"2", "20"}, {"a", "x"}, {"b", "false"}};
    EXPECT_EQ(seen, expected);

    // Values that are not tables behave like an empty table here.
    for (const char* empty : {"{}", "nil", "'text'"}) {
        SCOPED_TRACE(empty);
        auto other = Hold<TLuaTable>(empty);
        std::unique_ptr<TLuaObjectWrapper> k;
        EXPECT_EQ(other->Next(k), nullptr);
        EXPECT_EQ(k, nullptr);
    }
}

TEST_F(LuaValueTest, FunctionCallsWithoutAScriptHost)
{
    ASSERT_EQ(Eval("function _ALERT(e) alerted = e end "
                   "function Pair(a, b) return b, a end "
                   "function Fail(x) error('failed with ' .. x, 0) end"),
              "");
    auto pair = Hold<TLuaFunction>("Pair");
    const int top = lua_gettop(L);
    lua_pushinteger(L, 1);
    lua_pushliteral(L, "two");
    // Call consumes the two arguments and leaves the results in order, so Pair(1, 'two') puts
    // 'two' below 1.
    EXPECT_EQ(pair->Call(2, 2), 0);
    ASSERT_EQ(lua_gettop(L), top + 2);
    EXPECT_STREQ(lua_tostring(L, -2), "two");
    EXPECT_EQ(lua_tonumber(L, -1), 1);
    lua_settop(L, top);

    // More results than the function gives are nils; all results with LUA_MULTRET.
    EXPECT_EQ(pair->Call(0, 3), 0);
    EXPECT_EQ(lua_gettop(L), top + 3);
    lua_settop(L, top);
    lua_pushinteger(L, 5);
    // Pair(5) returns nil and 5; the nil counts, so two results remain.
    EXPECT_EQ(pair->Call(1, LUA_MULTRET), 0);
    EXPECT_EQ(lua_gettop(L), top + 2);
    lua_settop(L, top);

    // An error goes to _ALERT; the caller still finds one nil per expected result.
    auto fail = Hold<TLuaFunction>("Fail");
    lua_pushliteral(L, "x");
    EXPECT_EQ(fail->Call(1, 2), LUA_ERRRUN);
    EXPECT_EQ(lua_gettop(L), top + 2);
    EXPECT_TRUE(lua_isnil(L, -1) && lua_isnil(L, -2));
    lua_settop(L, top);
    EXPECT_EQ(Eval("return alerted"), "failed with x");

    // A handle on something else runs nothing and leaves the arguments.
    auto notAFunction = Hold<TLuaFunction>("{}");
    lua_pushinteger(L, 1);
    // -1 is none of Lua's status codes, so it tells "not called" from "called and failed". No
    // result is pushed, and the caller must remove the argument.
    EXPECT_EQ(notAFunction->Call(1, 1), -1);
    EXPECT_EQ(lua_gettop(L), top + 1);
    lua_settop(L, top);
}

} // namespace
