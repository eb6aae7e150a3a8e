// The names of the scene item's state flags: the one vocabulary that the item descriptions, the
// scripts and the debug listing share.
#pragma once

#include <cstdint>
#include <span>

struct lua_State;

struct TItemStateName {
    uint32_t mBit;
    const char* mName;
};

// Every named flag, in the debug listing's order.
std::span<const TItemStateName> ItemStateNames();
// Sets a global of each flag's name to its bit, so that scripts and descriptions write
// "state = itAvailable + itTrigger" rather than bare numbers.
void RegisterItemStateNames(lua_State* L);
