// Memory of a Lua state with a limit: the allocator of the script host's states, so that a
// greedy script meets Lua's "not enough memory" error inside its own protected call instead of
// taking the process's memory.
#pragma once

#include <cstddef>

#include <lua.hpp>

namespace LF50 {

// Counts the bytes of one Lua state and refuses growth beyond the limit (shrinking never
// fails, as Lua requires). Must outlive the state it made. Main thread only, like the state.
class TLuaMemory {
public:
    explicit TLuaMemory(std::size_t limitBytes) : mLimit(limitBytes) {}
    TLuaMemory(const TLuaMemory&) = delete;
    TLuaMemory& operator=(const TLuaMemory&) = delete;

    // A new state (Lua's standard panic function) allocating through this; null when even the
    // state does not fit.
    lua_State* NewState();

    std::size_t GetUsed() const { return mUsed; }
    std::size_t GetLimit() const { return mLimit; }
    // A new limit in bytes; memory already in use above it stays until it is freed.
    void SetLimit(std::size_t limitBytes) { mLimit = limitBytes; }

    // The memory of L's state when it was made by a TLuaMemory, else null.
    static TLuaMemory* Of(lua_State* L);

private:
    static void* Allocate(void* self, void* block, std::size_t oldBytes, std::size_t newBytes);

    std::size_t mLimit;
    std::size_t mUsed = 0;
};

// The limit of a script state in bytes: the setting "luamemorylimitmb" in MiB (1024 when not
// set or not a positive number; never below 4).
std::size_t GetLuaMemoryLimitSetting();

} // namespace LF50
