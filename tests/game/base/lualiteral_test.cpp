// The Lua literal reader: every accepted text means what the Lua compiler makes of it, nothing
// else is accepted, and a bad assignment entry costs only itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <lua.hpp>
#include <string>
#include <vector>

#include "game/base/lualiteral.h"
#include "tests/support/logsupport.h"

using namespace LF50;

namespace {

// A value as text with the keys of every table sorted, so two values compare as strings.
std::string DumpLuaValue(lua_State* L, int index)
{
    // Made absolute because the table walk below pushes onto the stack, after which a negative
    // index would name another slot. With three values on the stack, -1 becomes 3 - 1 + 1 = 3.
    index = index < 0 ? lua_gettop(L) + index + 1 : index;
    char number[64];
    switch (lua_type(L, index)) {
    case LUA_TNIL:
        return "nil";
    case LUA_TBOOLEAN:
        return lua_toboolean(L, index) ? "true" : "false";
    case LUA_TNUMBER:
        // Seventeen significant digits tell any two different doubles apart, and the sign of -0 is
        // kept, so equal text means an equal number.
        std::snprintf(number, sizeof number, "%.17g", lua_tonumber(L, index));
        return number;
    case LUA_TSTRING: {
        // The length is taken along because a Lua string may hold zero bytes, as the \0 case does;
        // a plain C string would end there.
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        return "\"" + std::string(text, length) + "\"";
    }
    case LUA_TTABLE: {
        std::vector<std::string> entries;
        lua_pushnil(L);
        while (lua_next(L, index) != 0) {
            entries.push_back(DumpLuaValue(L, -2) + "=" + DumpLuaValue(L, -1));
            // Only the value goes; lua_next needs the key on top to find the following entry. The
            // key must also keep its type, which holds because lua_tolstring, which converts
            // numbers in place, is called here on strings alone.
            lua_pop(L, 1);
        }
        // lua_next promises no order, so two equal tables could otherwise give different text.
        std::sort(entries.begin(), entries.end());
        std::string out = "{";
        for (const std::string& entry : entries)
            out += entry + ",";
        return out + "}";
    }
    default:
        return lua_typename(L, lua_type(L, index));
    }
}

class LuaLiteralTest : public ::testing::Test {
protected:
    void SetUp() override { L = luaL_newstate(); }
    void TearDown() override { lua_close(L); }

    // What the Lua compiler makes of "return " .. text, or "error".
    std::string CompiledValue(const std::string& text)
    {
        const std::string chunk = "return " + text;
        // A failed load and a failed call each leave one message on the stack, so a single pop
        // serves both. The call keeps one result, however many the chunk returns.
        if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "literal") != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            lua_pop(L, 1);
            return "error";
        }
        std::string dump = DumpLuaValue(L, -1);
        lua_pop(L, 1);
        return dump;
    }

    std::string Global(const char* name)
    {
        lua_getglobal(L, name);
        std::string dump = DumpLuaValue(L, -1);
        lua_pop(L, 1);
        return dump;
    }

    lua_State* L = nullptr;
};

TEST_F(LuaLiteralTest, AcceptedLiteralsMeanWhatLuaCompilesThemTo)
{
    const char* cases[] = {
        "2.500000",
        "-2.5",
        " - 7 ",
        "0x10",
        "0XfF",
        "1e3",
        "1E+3",
        ".5",
        "3.",
        "1e400",
        "-0",
        "true",
        "false",
        "nil",
        "\"plain\"",
        "'single \" quote'",
        "\"esc \\\" \\\\ \\n \\r \\t \\a \\b \\f \\v \\' \\q\"",
        "\"dec \\65\\066\\0067 \\0 \\255\"",
        "\"line \\\nnext \\\r\nthird \\\n\rfourth\"",
        "{}",
        "{1,2,3,}",
        "{1;2;3}",
        "{[1]=1.000000,[2]=\"a\",[3]={[1]=2.000000}}",
        "{true,false,x=true}",
        "{[\"odd key\"]=1, [2.5]=\"x\", [true]=false, [{}]=1}",
        "{[1]=5, 7}",
        "{7, [1]=5}",
        "{nil, 2, nil}",
        "{{{{\"deep\"}}}}",
        "{ a = { b = { c = -1 } } }",
        // The 50th positional item is stored before the explicit key that follows it.
        "{1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,"
        "31,32,33,34,35,36,37,38,39,40,41,42,43,44,45,46,47,48,49,50,[50]=\"x\",[51]=\"y\",51}",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        TString error;
        ASSERT_TRUE(PushLuaLiteral(L, text, &error)) << error.CStr();
        EXPECT_EQ(lua_gettop(L), 1);
        EXPECT_EQ(DumpLuaValue(L, -1), CompiledValue(text));
        lua_settop(L, 0);
    }
}

TEST_F(LuaLiteralTest, AnythingButALiteralIsRefusedWithNothingPushed)
{
    struct Case {
        std::string text;
        const char* reason;
    };
    // One level more than the limit, with the brackets balanced, so that depth is the only reason
    // left to refuse it.
    const std::string deep = std::string(kMaxLuaLiteralDepth + 1, '{') + std::string(kMaxLuaLiteralDepth + 1, '}');
    const Case cases[] = {
        {"", "value expected"},
        {"   ", "value expected"},
        {"x", "not a literal"},
        {"os.exit(1)", "not a literal"},
        {"f()", "not a literal"},
        {"(function() while true do end end)()", "unexpected character"},
        {"1+2", "text after the value"},
        {"1 2", "text after the value"},
        {"--1", "comments are not read"},
        {"-x", "number expected"},
        {"-{}", "number expected"},
        {"[[long]]", "unexpected character"},
        {"{[[long]]}", "long brackets"},
        {"\"open", "unfinished string"},
        {"\"line\nend\"", "unfinished string"},
        {"\"ends in \\", "unfinished string"},
        {"\"\\256\"", "escape sequence too large"},
        {"1..2", "malformed number"},
        {"0x", "malformed number"},
        {"1e", "malformed number"},
        {"0x1.8", "text after the value"},
        {"{1,2", "'}' expected"},
        {"{,}", "unexpected character"},
        {"{[nil]=1}", "table index is nil"},
        {"{[1]}", "'=' expected"},
        {"{[1=2}", "']' expected"},
        {"{x}", "not a literal"},
        {"{x==1}", "not a literal"},
        {"{nil=1}", "'}' expected"},
        {"{a=f()}", "not a literal"},
        {deep, "nested too deep"},
        {std::string(500, '1'), "numeral too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A marker under the call: a top of 1 afterwards shows that the refusal neither left a
        // half-built table behind nor popped a value of the caller's.
        lua_pushstring(L, "below");
        TString error;
        EXPECT_FALSE(PushLuaLiteral(L, c.text, &error));
        EXPECT_NE(error.View().find(c.reason), std::string_view::npos) << error.CStr();
        EXPECT_EQ(lua_gettop(L), 1);
        lua_settop(L, 0);
    }
    // The deepest nesting allowed still reads.
    const std::string deepest = std::string(kMaxLuaLiteralDepth, '{') + std::string(kMaxLuaLiteralDepth, '}');
    EXPECT_TRUE(PushLuaLiteral(L, deepest, nullptr));
}

TEST_F(LuaLiteralTest, AssignmentsSkipOnlyTheBadEntries)
{
    luaL_openlibs(L);
    // The function f would set ran if the text were executed instead of read, so ran staying false
    // shows that b=f() called nothing. The later entry "ran=true 5" must not set it either: the
    // text after its value spoils the whole entry.
    ASSERT_EQ(luaL_dostring(L, "ran = false; function f() ran = true; return 1 end"), 0);
    WispTest::TLogCapture log;
    const TLuaLiteralCounts counts = AssignLuaLiterals(L,
        "a=2.500000; b=f(); c=\"x;y{\"; d={1,{2},k=true}; os.exit(1); e=true; "
        "while true do end; g=nil; h={1,2; i=3; j=-4 k='z'\n;; ran=true 5; l=\"end\"");
    // Assigned are a, c, d, e, g, i, j, k and l; a nil counts as a value. Skipped are b,
    // os.exit(1), the while loop, h and ran. The unclosed table of h costs only the text up to its
    // first semicolon, so i, j and k are still read. A name may follow a value without a
    // semicolon, as k does after -4, and the empty entries in ";;" count as neither.
    EXPECT_EQ(counts.mAssigned, 9);
    EXPECT_EQ(counts.mSkipped, 5);
    EXPECT_EQ(Global("a"), "2.5");
    EXPECT_EQ(Global("b"), "nil");
    EXPECT_EQ(Global("c"), "\"x;y{\"");
    // The entries are sorted as text, and a quote sorts before a digit, so the key "k" comes ahead
    // of 1 and 2.
    EXPECT_EQ(Global("d"), "{\"k\"=true,1=1,2={1=2,},}");
    EXPECT_EQ(Global("e"), "true");
    EXPECT_EQ(Global("g"), "nil");
    EXPECT_EQ(Global("h"), "nil");
    EXPECT_EQ(Global("i"), "3");
    EXPECT_EQ(Global("j"), "-4");
    EXPECT_EQ(Global("k"), "\"z\"");
    EXPECT_EQ(Global("l"), "\"end\"");
    EXPECT_EQ(Global("ran"), "false");
    EXPECT_EQ(lua_gettop(L), 0);
    const std::vector<std::string> lines = log.Matching("[AssignLuaLiterals] Entry ");
    ASSERT_EQ(lines.size(), 5u);
    // Entries are counted from 1 but bytes from 0: "a=2.500000;" fills bytes 0 to 10, then come a
    // space, "b" and "=", which puts the f of f() at byte 14.
    EXPECT_NE(lines[0].find("Entry 2 skipped: not a literal at byte 14"), std::string::npos) << lines[0];
    EXPECT_NE(lines[4].find("';' expected"), std::string::npos) << lines[4];
}

TEST_F(LuaLiteralTest, AssignmentsBypassTheGlobalsMetatable)
{
    luaL_openlibs(L);
    // A strict-globals guard would raise an error through our frames if it were consulted.
    ASSERT_EQ(luaL_dostring(L, "setmetatable(_G, {__newindex = function() error('strict') end})"), 0);
    // Neither name exists yet, which is the case in which an ordinary global assignment would call
    // __newindex. Both values must arrive without it.
    const TLuaLiteralCounts counts = AssignLuaLiterals(L, "fresh = {1}; other = 'x'");
    EXPECT_EQ(counts.mAssigned, 2);
    EXPECT_EQ(Global("fresh"), "{1=1,}");
    EXPECT_EQ(Global("other"), "\"x\"");
}

} // namespace
