// Lua utilities: read-only and constants proxies with weak backing tables, the method-or-field
// index, typed userdata and the vector readers.
#include <gtest/gtest.h>

#include "core/script/luautils.h"
#include "core/script/tluatable.h"
#include "tests/support/bindingsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Lua-callable forms of the stack operations, for driving them from scripts.
int NewReadOnly(lua_State* L)
{
    // The new table is the value on top that MakeReadOnlyProxy works on, and the function returns
    // what is on top afterwards.
    lua_newtable(L);
    MakeReadOnlyProxy(L);
    return 1;
}

// The proxy is a userdata, which has no raw fields, so every read and assignment from a script
// goes through its metatable.
int NewConstants(lua_State* L)
{
    lua_newuserdata(L, 1);
    luaL_getmetatable(L, kLuaUtilsConstants);
    lua_setmetatable(L, -2);
    // lua_setmetatable has popped the metatable, so the userdata is on top again here.
    AttachWeakBackingTable(L);
    return 1;
}

// Fill(proxy, key, value): stores through the backing table, as engine code does.
int Fill(lua_State* L)
{
    // Fixes the stack at proxy, key and value: extra arguments are dropped and missing ones become
    // nil.
    lua_settop(L, 3);
    BackingTableSet(L);
    lua_pop(L, 1);
    return 0;
}

// Reads the backing table directly, so a test can tell a stored value from what the proxy's
// __index answers.
int Peek(lua_State* L)
{
    lua_settop(L, 2);
    BackingTableGet(L);
    return 1;
}

int Release(lua_State* L)
{
    lua_settop(L, 1);
    ReleaseProxy(L);
    return 0;
}

// Returns the components as three separate numbers, so that a script's result shows them side by
// side.
int GetVec3(lua_State* L)
{
    const TVec3 v = GetVec3Argument(L);
    lua_pushnumber(L, v.x);
    lua_pushnumber(L, v.y);
    lua_pushnumber(L, v.z);
    return 3;
}

class LuaUtilsTest : public TCapturedLogTest {
protected:
    void SetUp() override
    {
        // The base class comes first, because the registrations below already use L.
        TCapturedLogTest::SetUp();
        // NewConstants looks its metatable up by name and would find nil if this had not run.
        RegisterLuaUtilsMetatables(L);
        lua_register(L, "NewReadOnly", NewReadOnly);
        lua_register(L, "NewConstants", NewConstants);
        lua_register(L, "Fill", Fill);
        lua_register(L, "Peek", Peek);
        lua_register(L, "Release", Release);
        lua_register(L, "GetVec3", GetVec3);
    }
};

TEST_F(LuaUtilsTest, RegisteringKeepsTheStackAndTheTables)
{
    const int top = lua_gettop(L);
    luaL_getmetatable(L, kLuaUtilsReadOnly);
    RegisterLuaUtilsMetatables(L);
    // The one extra slot is the metatable fetched before the second registration.
    EXPECT_EQ(lua_gettop(L), top + 1);
    luaL_getmetatable(L, kLuaUtilsReadOnly);
    // The same table, not an equal one: replacing it would cut existing proxies off from the
    // registered metatable.
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_settop(L, top);
    EXPECT_EQ(Eval("return getmetatable(NewReadOnly()) == getmetatable(NewReadOnly())"), "true");
}

TEST_F(LuaUtilsTest, AReadOnlyProxyReadsItsBackingTableAndIgnoresAssignments)
{
    // The raw reads are nil for both keys, so 'a' lives in the backing table and neither
    // assignment left a field on the proxy, which would hide the backing value.
    EXPECT_EQ(Eval("p = NewReadOnly() Fill(p, 'a', 1) p.a = 2 p.b = 3 "
                   "return p.a, p.b, rawget(p, 'a'), rawget(p, 'b')"),
              "1 nil nil nil");
    EXPECT_EQ(Eval("return pcall(setmetatable, p, {})"), "false cannot change a protected metatable");
    // The metatable names itself in __metatable, so getmetatable still gives the real one while
    // setmetatable refuses.
    EXPECT_EQ(Eval("local m = getmetatable(p) return m.__metatable == m"), "true");
}

TEST_F(LuaUtilsTest, AConstantsProxyTakesEachKeyOnce)
{
    EXPECT_EQ(Eval("c = NewConstants() c.answer = 42 return c.answer"), "42");
    EXPECT_EQ(Eval("c.answer = 43"), "error: [string \"c.answer = 43\"]:1: Key already exists and value is read-only!");
    EXPECT_EQ(Eval("c.other = 'x' return c.answer, c.other, Peek(c, 'answer')"), "42 x 42");
}

TEST_F(LuaUtilsTest, BackingValuesAreWeak)
{
    // Strings count as values and stay in weak tables, and the third entry is held by the global
    // keep. The first table has no other reference, so the collection removes it.
    EXPECT_EQ(Eval("p = NewReadOnly() Fill(p, 'table', {}) Fill(p, 'text', 'kept') keep = {} Fill(p, 'kept', keep) "
                   "return type(p.table)"),
              "table");
    Collect();
    EXPECT_EQ(Eval("return p.table, p.text, p.kept == keep"), "nil kept true");
}

TEST_F(LuaUtilsTest, AProxyWithoutABackingTableReadsNilAndIgnoresWrites)
{
    EXPECT_EQ(Eval("p = NewReadOnly() Fill(p, 'a', 1) Release(p) return getmetatable(p), p.a, Peek(p, 'a')"),
              "nil nil nil");
    // Without a metatable the released proxy is a plain table again.
    EXPECT_EQ(Eval("p.a = 5 return rawget(p, 'a')"), "5");

    // A proxy whose backing table is gone: reads give nil, writes change nothing.
    EXPECT_EQ(Eval("c = NewConstants() Release(c) Fill(c, 'k', 1) return Peek(c, 'k')"), "nil");
    // Release has taken the metatable away, and Lua's setmetatable accepts tables, not userdata,
    // so it is put back from C.
    lua_getglobal(L, "c");
    luaL_getmetatable(L, kLuaUtilsConstants);
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
    // If the first assignment had been stored, the second would raise the read-only error.
    EXPECT_EQ(Eval("c.k = 1 c.k = 2 return c.k"), "nil");
    EXPECT_TRUE(Log().empty());
}

TEST_F(LuaUtilsTest, MethodOrFieldIndexPrefersMethods)
{
    lua_newtable(L);  // U
    lua_pushvalue(L, -1);
    lua_setglobal(L, "U");
    // The closure takes the remaining copy of U as its upvalue. A lookup tries U[key] first, then
    // U[obj][key], and gives nil if U[obj] is missing or is not a table.
    lua_pushcclosure(L, MethodOrFieldIndex, 1);
    lua_setglobal(L, "index");
    EXPECT_EQ(Eval("U.Name = 'method' local obj = {} U[obj] = {Name = 'field', size = 3} "
                   "local other = {} U[other] = 'not a table' "
                   "return index(obj, 'Name'), index(obj, 'size'), index(obj, 'none'), index({}, 'size'), "
                   "index(other, 'size')"),
              "method 3 nil nil nil");
}

TEST_F(LuaUtilsTest, TypedUserData)
{
    int target = 0;
    ASSERT_EQ(Eval("meta = {__index = {kind = 'typed'}}"), "");
    lua_getglobal(L, "meta");
    // luaL_getmetatable is a registry lookup by name, so storing meta there makes it a named
    // metatable.
    lua_setfield(L, LUA_REGISTRYINDEX, "Test:Typed");
    PushTypedUserData(L, &target, "Test:Typed");
    TLuaObjectWrapper typed(L);
    EXPECT_EQ(typed.GetUserData(), &target);
    typed.Push();
    lua_setglobal(L, "u");
    EXPECT_EQ(Eval("return u.kind, getmetatable(u) == meta"), "typed true");

    for (const char* name : {"", "Test:Missing"}) {
        SCOPED_TRACE(name);
        PushTypedUserData(L, &target, name);
        // Without a metatable lua_getmetatable pushes nothing, so the single pop below removes
        // just the userdata.
        EXPECT_EQ(lua_getmetatable(L, -1), 0);
        lua_pop(L, 1);
    }
}

TEST_F(LuaUtilsTest, VectorReaders)
{
    ASSERT_EQ(luaL_dostring(L, "return {y = 5, z = 'x'}"), 0);
    const TLuaTable onlyY(L);
    TVec3 v(1, 2, 3);
    ReadVec3Fields(v, onlyY);
    // x is missing from the table and keeps its old value.
    EXPECT_EQ(v.x, 1);
    EXPECT_EQ(v.y, 5);
    EXPECT_EQ(v.z, 0);  // present but not a number

    ReadVec3FieldsOrZero(v, nullptr);
    EXPECT_EQ(v.x + v.y + v.z, 0);
    v = TVec3(1, 2, 3);
    // False reports that there was no table, yet the vector is still set to zero.
    EXPECT_FALSE(ReadVec3FieldsIfAny(v, nullptr));
    EXPECT_EQ(v.x + v.y + v.z, 0);
    EXPECT_TRUE(ReadVec3FieldsIfAny(v, &onlyY));
    EXPECT_EQ(v.y, 5);

    const TVec3 r = ReadVec3(onlyY);
    // ReadVec3 has no earlier value to keep, so the missing x is 0 here.
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 5);
    const TVec2 two = ReadVec2(onlyY);
    EXPECT_EQ(two.y, 5);

    auto point = MakePointTable(L, TPoint(-3, 8));
    EXPECT_EQ(point->GetNumber("x", 0), -3);
    EXPECT_EQ(point->GetNumber("y", 0), 8);

    // The vector is taken from the second argument. The numeric string '2' counts as a number, and
    // the missing z gives 0.
    EXPECT_EQ(Eval("return GetVec3('ignored', {x = 1, y = '2'})"), "1 2 0");
}

} // namespace
