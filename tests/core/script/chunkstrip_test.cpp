// Stripping precompiled chunks: the result loads and runs, is its own stripped form, and a
// damaged chunk is refused instead of read past its end.
#include <gtest/gtest.h>

#include <string>

#include <lua.hpp>

#include "core/script/luachunkstrip.h"

using namespace LF50;

namespace {

// The writer for lua_dump, which may hand over the chunk in many pieces. The size is passed on
// because the bytes can contain zeros; returning 0 tells Lua to continue.
int Append(lua_State* /*L*/, const void* bytes, size_t size, void* data)
{
    static_cast<std::string*>(data)->append(static_cast<const char*>(bytes), size);
    return 0;
}

class ChunkStripTest : public ::testing::Test {
protected:
    void SetUp() override { L = luaL_newstate(); }
    void TearDown() override { lua_close(L); }

    // Gives an empty string when the source does not compile, which callers can check for.
    // Clearing the stack removes the function or the error message.
    std::string Dump(const char* source)
    {
        std::string chunk;
        if (luaL_loadbuffer(L, source, std::char_traits<char>::length(source), "=source") == 0)
            lua_dump(L, Append, &chunk);
        lua_settop(L, 0);
        return chunk;
    }

    lua_State* L = nullptr;
};

TEST_F(ChunkStripTest, TheStrippedChunkRunsAndIsStrippedAlready)
{
    // Nested functions that share an upvalue make the stripper go through inner prototypes too; a
    // working result is 21 * 2 followed by 'x'.
    const std::string chunk =
        Dump("local a, b = 2, 'x' local function f(c) return function() return a * c end end return f(21)() .. b");
    ASSERT_FALSE(chunk.empty());
    std::string stripped;
    ASSERT_TRUE(StripLuaChunk(chunk, stripped));
    EXPECT_LT(stripped.size(), chunk.size());
    ASSERT_EQ(luaL_loadbuffer(L, stripped.data(), stripped.size(), "stripped"), 0);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
    EXPECT_STREQ(lua_tostring(L, -1), "42x");

    std::string again;
    ASSERT_TRUE(StripLuaChunk(stripped, again));
    EXPECT_EQ(again, stripped);
}

TEST_F(ChunkStripTest, DamagedChunksAreRefused)
{
    const std::string chunk = Dump("local t = {1, 'two', true} return function(x) return t[x] end");
    std::string out = "untouched";
    // Tries each proper prefix, from the empty string to one byte short.
    for (size_t size = 0; size < chunk.size(); ++size)
        EXPECT_FALSE(StripLuaChunk(chunk.substr(0, size), out)) << size;
    EXPECT_FALSE(StripLuaChunk(chunk + "x", out));
    std::string otherVersion = chunk;
    // The byte after the four-byte signature is the Lua version; 0x52 marks a 5.2 chunk.
    otherVersion[4] = 0x52;
    EXPECT_FALSE(StripLuaChunk(otherVersion, out));
    // All the refused calls shared this string, so a refusal leaves the output as it was.
    EXPECT_EQ(out, "untouched");
}

} // namespace
