// The inventory's four Lua functions. Each is bound to the inventory that registered it through
// its key, and answers false, "" or nothing with a log line once that inventory is gone.
#include <lua.hpp>

#include "core/foundation/tlog.h"
#include "core/gui/twindowscript.h"
#include "game/base/serialbinding.h"
#include "game/base/windowlookup.h"
#include "game/scene/tgameinventory.h"

using namespace LF50;

namespace {

// The inventory of the serial while it lives; every call after it went is logged.
struct TInventoryBinding {
    using Object = TGameInventory;
    static TGameInventory* Find(uint64_t serial) { return TGameInventory::FindBySerial(serial); }
    static void Gone(const char* name)
    {
        LogLine(TString::Format("[TGameInventory::%s] The inventory is gone.", name));
    }
};

TString StringArgument(lua_State* L)
{
    const char* text = lua_tostring(L, 1);
    return text != nullptr ? TString(text) : TString();
}

int LuaIsItemInInventory(lua_State* L)
{
    TGameInventory* inventory = SerialBoundObject<TInventoryBinding>(L);
    lua_pushboolean(L, inventory != nullptr && inventory->HasItemNamed(StringArgument(L)) ? 1 : 0);
    return 1;
}

int LuaInventoryScroll(lua_State* L)
{
    if (TGameInventory* inventory = SerialBoundObject<TInventoryBinding>(L))
        inventory->Scroll(lua_toboolean(L, 1) != 0);
    return 0;
}

int LuaGetInventoryItems(lua_State* L)
{
    TGameInventory* inventory = SerialBoundObject<TInventoryBinding>(L);
    const TString names = inventory != nullptr ? inventory->GetItemNames() : TString();
    lua_pushlstring(L, names.CStr(), static_cast<size_t>(names.ByteLength()));
    return 1;
}

int LuaRemoveItemName(lua_State* L)
{
    if (TGameInventory* inventory = SerialBoundObject<TInventoryBinding>(L))
        inventory->RemoveItemName(StringArgument(L));
    return 0;
}

const TSerialRow kInventoryRows[] = {
    {"isItemInInventory", &LuaIsItemInInventory},
    {"InventoryScroll", &LuaInventoryScroll},
    {"GetInventoryItems", &LuaGetInventoryItems},
    {"RemoveItemName", &LuaRemoveItemName},
};

} // namespace

void TGameInventory::RegisterLua()
{
    TWindowScript* script = WindowScript();
    if (script == nullptr)
        return;
    RegisterSerialClosures<TInventoryBinding>(script->GetOwnLuaState(), kInventoryRows, mSerial);
}
