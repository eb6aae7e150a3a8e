// A Lua state with the host's libraries and the coroutine library, plus engine-style C
// functions that yield, call back into Lua or hold C++ objects across a yield.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include <lua.hpp>

namespace WispTest {

// Instances of THeld alive right now (held by Hold across its yield).
extern int gHeldAlive;

// Opens base, table and string (as the script host does) and the coroutine library, and
// registers the test functions:
//   EngineWait(x)      yields "waiting " .. x from C, returns what the resume passes
//   CallBack(f, ...)   calls f from C and returns its results
//   Hold()             keeps a C++ object alive in its frame while it yields once
//   Deep(kib)          recurses in C through about kib KiB of machine stack, then yields
//   Depth()            LuaCallDepth of the calling thread
lua_State* NewTestState();

class TLuaStateTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a chunk and answers its results joined by " " (each through tostring), or
    // "error: " followed by the message.
    std::string Eval(const std::string& chunk);
    std::string Eval(lua_State* L, const std::string& chunk);

    lua_State* L = nullptr;
};

// Replaces every "$S" in text by size.
std::string WithStack(std::string text, const std::string& size);

} // namespace WispTest
