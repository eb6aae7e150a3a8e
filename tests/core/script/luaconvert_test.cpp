// Lua values as engine values: texts, with the short ones Lua hands over again and again kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include <lua.hpp>

#include "core/script/luaconvert.h"

using namespace LF50;

namespace {

// Lua's allocator handing a freed block of the same size out first, as a plain malloc often
// does (a sanitizer's would not): a new string then lands where a collected one was.
class TReusingHeap {
public:
    ~TReusingHeap()
    {
        for (const auto& [size, block] : mFree)
            std::free(block);
    }
    static void* Allocate(void* heap, void* block, size_t oldSize, size_t newSize)
    {
        auto& free = static_cast<TReusingHeap*>(heap)->mFree;
        if (newSize == 0) {
            if (block != nullptr)
                free.emplace(oldSize, block);
            return nullptr;
        }
        if (block != nullptr)
            return std::realloc(block, newSize);
        const auto reused = free.find(newSize);
        if (reused == free.end())
            return std::malloc(newSize);
        void* again = reused->second;
        free.erase(reused);
        return again;
    }

private:
    std::multimap<size_t, void*> mFree;
};

class LuaConvertTest : public ::testing::Test {
protected:
    void SetUp() override { mL = lua_newstate(&TReusingHeap::Allocate, &mHeap); }
    void TearDown() override { lua_close(mL); }

    // LuaToString of text pushed as a Lua string.
    TString Read(const std::string& text)
    {
        lua_pushlstring(mL, text.data(), text.size());
        TString read = LuaToString(mL, -1);
        lua_pop(mL, 1);
        return read;
    }

    TReusingHeap mHeap;
    lua_State* mL = nullptr;
};

TEST_F(LuaConvertTest, TextsReadAgainShareTheirRecordWhileShortOnesAreKept)
{
    struct TCase {
        std::string text;
        bool kept;
    };
    const TCase cases[] = {
        {"hint_meter", true},
        {std::string(48, 'k'), true},
        {std::string(49, 'l'), false},
        {std::string("nul\0inside", 10), true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text.size());
        // The Lua string stays alive, so both reads meet the same one.
        lua_pushlstring(mL, c.text.data(), c.text.size());
        const TString first = LuaToString(mL, -1);
        const TString second = LuaToString(mL, -1);
        lua_pop(mL, 1);
        EXPECT_EQ(std::string(second.View()), c.text);
        EXPECT_EQ(first.CStr() == second.CStr(), c.kept);
    }
}

TEST_F(LuaConvertTest, AKeptTextIsNeverAnsweredForAnotherString)
{
    // Many different names of one length, each collected before the next is made: the heap puts
    // each new string where the last one was.
    for (int i = 0; i < 2000; ++i) {
        const std::string name = "item" + std::to_string(1000 + i);
        ASSERT_EQ(std::string(Read(name).View()), name);
        lua_gc(mL, LUA_GCCOLLECT, 0);
    }
    lua_pushnumber(mL, 2.5);
    EXPECT_EQ(std::string(LuaToString(mL, -1).View()), "2.5");
    lua_pushboolean(mL, 1);
    EXPECT_TRUE(LuaToString(mL, -1).IsEmpty());
    lua_pop(mL, 2);
}

} // namespace
