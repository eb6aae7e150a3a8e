/*
 * Converts a particle member handle to and from the one 32-bit word Lua holds for it: pushing
 * copies the word into a full userdata, and reading takes it from such a block or from the pointer
 * value of a light userdata.
 */
#include "core/particles/particlemember.h"

#include <cstring>

#include <lua.hpp>

namespace LF50 {
namespace {

uint32_t Pack(TParticleMember member)
{
    return uint32_t(uint16_t(member.base)) | uint32_t(member.size) << 16;
}

TParticleMember Unpack(uint32_t word)
{
    // The cast through uint16_t brings the sign back: base -1 is packed as 0xFFFF and comes out as
    // -1.
    return {static_cast<int16_t>(uint16_t(word & 0xFFFF)), uint16_t(word >> 16)};
}

} // namespace

void PushParticleMember(lua_State* L, TParticleMember member)
{
    const uint32_t word = Pack(member);
    std::memcpy(lua_newuserdata(L, sizeof word), &word, sizeof word);
    lua_getglobal(L, "ParticleMemberMT");
    lua_setmetatable(L, -2);
}

bool ReadParticleMember(lua_State* L, int index, TParticleMember& member)
{
    uint32_t word = 0;
    if (lua_type(L, index) == LUA_TLIGHTUSERDATA) {
        word = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(lua_touserdata(L, index)));
    } else if (lua_type(L, index) == LUA_TUSERDATA && lua_objlen(L, index) >= sizeof word) {
        std::memcpy(&word, lua_touserdata(L, index), sizeof word);
    } else {
        return false;
    }
    member = Unpack(word);
    return true;
}

} // namespace LF50
