// The binding of the game's Lua functions to the game window. A closure holds the method and
// the serial of the Init that bound it, not the window: it acts on that window while it lives
// and afterwards logs once per name and answers nothing.
#pragma once

#include <cstdint>
#include <new>
#include <span>
#include <utility>

#include <lua.hpp>

#include "core/script/luabinding.h"
#include "game/core/tgame.h"

// Logs once per name that a function was called after its game window was destroyed.
void LogGameFunctionGone(const char* name);

template <class M>
struct TGameMethodRecord {
    using Signature = LF50::TLuaSignature<M>;
    M mMethod;
    uint64_t mSerial;
    const char* mName;

    int Invoke(lua_State* L) const
    {
        TGame* game = TGame::FromBindingSerial(mSerial);
        if (game == nullptr) {
            LogGameFunctionGone(mName);
            return 0;
        }
        return LF50::LuaDispatch<Signature>(L, [game, this](auto&&... a) -> decltype(auto) {
            return (game->*mMethod)(std::forward<decltype(a)>(a)...);
        });
    }
};

// Pushes a closure calling method on the game window bound under serial.
template <class M>
void PushGameClosure(lua_State* L, M method, uint64_t serial, const char* name)
{
    using Record = TGameMethodRecord<M>;
    static_assert(std::is_trivially_copyable_v<Record>);
    new (lua_newuserdata(L, sizeof(Record))) Record{method, serial, name};
    lua_pushcclosure(L, &LF50::LuaClosureTrampoline<Record>, 1);
}

// One row of the registration table: the Lua name and how it is bound.
struct TGameLuaRow {
    const char* mName;
    void (*mBind)(lua_State* L, uint64_t serial, const char* name);
};

// The registration table, in registration order.
std::span<const TGameLuaRow> GameLuaRows();
