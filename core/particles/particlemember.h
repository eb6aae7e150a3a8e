// A member handle as Lua holds it: four bytes, the little-endian int16 base (a float index
// into the particle record, or -1, -2, ... for data sources) and the uint16 size.
#pragma once

#include <cstdint>

struct lua_State;

namespace LF50 {

struct TParticleMember {
    int16_t base = 0;
    uint16_t size = 0;
};

// Pushes a full userdata for the handle with the global ParticleMemberMT as its metatable.
void PushParticleMember(lua_State* L, TParticleMember member);
// Reads a handle from a full (of at least four bytes) or light userdata at index.
bool ReadParticleMember(lua_State* L, int index, TParticleMember& member);

} // namespace LF50
