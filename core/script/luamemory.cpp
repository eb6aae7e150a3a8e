// The limited allocator of the script host's Lua states.
#include "core/script/luamemory.h"

#include <algorithm>
#include <cstdlib>

#include "core/foundation/tsettings.h"

namespace LF50 {

// Gives a Lua state an allocator that counts its bytes and refuses growth past a limit. The memory
// object travels as the allocator's user pointer, so allocations reach its counter, and the same
// pointer leads from a state back to its object. The limit setting is turned into bytes
// separately.
lua_State* TLuaMemory::NewState()
{
    return lua_newstate(&Allocate, this);
}

TLuaMemory* TLuaMemory::Of(lua_State* L)
{
    void* self = nullptr;
    return lua_getallocf(L, &self) == &Allocate ? static_cast<TLuaMemory*>(self) : nullptr;
}

void* TLuaMemory::Allocate(void* self, void* block, std::size_t oldBytes, std::size_t newBytes)
{
    auto* memory = static_cast<TLuaMemory*>(self);
    // Lua passes a meaningless old size with a null block.
    const std::size_t held = block != nullptr ? oldBytes : 0;
    if (newBytes == 0) {
        std::free(block);
        memory->mUsed -= held;
        return nullptr;
    }
    // The room left is clamped at zero, since a lowered limit can lie below mUsed and the unsigned
    // subtraction would wrap. With limit 100, used 90 and a block growing from 20 to 40, the
    // growth of 20 exceeds the room of 10.
    if (newBytes > held && newBytes - held > memory->mLimit - std::min(memory->mUsed, memory->mLimit))
        return nullptr;
    void* grown = std::realloc(block, newBytes);
    if (grown == nullptr)
        return nullptr;
    memory->mUsed = memory->mUsed - held + newBytes;
    return grown;
}

std::size_t GetLuaMemoryLimitSetting()
{
    constexpr int kDefaultMiB = 1024;
    constexpr int kLeastMiB = 4;
    int mib = GetConfigValue(SettingKeys::kLuaMemoryLimitMiB, TString()).ToInt();
    if (mib <= 0)
        mib = kDefaultMiB;
    return static_cast<std::size_t>(std::max(mib, kLeastMiB)) * 1024 * 1024;
}

} // namespace LF50
