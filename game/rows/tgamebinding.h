// The binding of the game's Lua functions to the game window. A closure holds the row and the
// serial of the Init that bound it, not the window: it acts on that window while it lives and
// afterwards logs once per name and answers nothing.
#pragma once

#include <cstdint>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "core/script/luabinding.h"
#include "game/base/serialbinding.h"
#include "game/core/tgame.h"

// Logs once per name that a function was called after its game window was destroyed.
void LogGameFunctionGone(const char* name);

// The game window whose Init had the serial while it lives; a call after it went is logged once
// per name.
struct TGameBinding {
    using Object = TGame;
    static TGame* Find(uint64_t serial) { return TGame::FromBindingSerial(serial); }
    static void Gone(const char* name) { LogGameFunctionGone(name); }
};

// One row of the registration table: the Lua name and how it is bound (a function or a number).
struct TGameLuaRow {
    const char* mName;
    void (*mBind)(lua_State* L, uint64_t serial, const char* name);
};

// The registration table, in registration order.
std::span<const TGameLuaRow> GameLuaRows();

// The rows a game window registers: rows revised by a program's revision table. A revision row
// with a null bind leaves out the row of that name, one with a bind takes its place, and one of a
// name the rows lack is added after them, in the revision's order.
std::vector<TGameLuaRow> ReviseGameLuaRows(std::span<const TGameLuaRow> rows, std::span<const TGameLuaRow> revision);
