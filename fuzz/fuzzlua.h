// Lua values made from a fuzz target's bytes: mostly numbers, now and then a word, a boolean or
// a number written as text, so that the readers meet every type where they expect a number.
#pragma once

#include <lua.hpp>

#include "fuzz/fuzzbytes.h"

inline void PushFuzzValue(lua_State* L, TFuzzBytes& bytes, const char* word)
{
    const uint8_t kind = bytes.Next() % 10;
    if (kind == 0)
        lua_pushstring(L, word);
    else if (kind == 1)
        lua_pushboolean(L, bytes.Next() & 1);
    else if (kind == 2)
        lua_pushstring(L, "12.5");
    else
        lua_pushnumber(L, bytes.Number());
}

// {x = ..., y = ...} with either key missing now and then.
inline void PushFuzzPoint(lua_State* L, TFuzzBytes& bytes, const char* word)
{
    const uint8_t keys = bytes.Next();
    lua_createtable(L, 0, 2);
    if (keys & 1) {
        PushFuzzValue(L, bytes, word);
        lua_setfield(L, -2, "x");
    }
    if (keys & 2) {
        PushFuzzValue(L, bytes, word);
        lua_setfield(L, -2, "y");
    }
}
