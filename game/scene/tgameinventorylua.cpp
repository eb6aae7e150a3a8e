// The inventory's four Lua functions. Each is bound to the inventory that registered it through
// its key, and answers false, "" or nothing with a log line once that inventory is gone.
#include <lua.hpp>

#include "core/foundation/tlog.h"
#include "core/gui/twindowscript.h"
#include "game/base/windowlookup.h"
#include "game/scene/tgameinventory.h"

using namespace LF50;

namespace {

TGameInventory* BoundInventory(lua_State* L, const char* function)
{
    const auto serial = static_cast<uint64_t>(lua_tonumber(L, lua_upvalueindex(1)));
    TGameInventory* inventory = TGameInventory::FindBySerial(serial);
    if (inventory == nullptr)
        LogLine(TString::Format("[TGameInventory::%s] The inventory is gone.", function));
    return inventory;
}

TString StringArgument(lua_State* L)
{
    const char* text = lua_tostring(L, 1);
    return text != nullptr ? TString(text) : TString();
}

int LuaIsItemInInventory(lua_State* L)
{
    TGameInventory* inventory = BoundInventory(L, "isItemInInventory");
    lua_pushboolean(L, inventory != nullptr && inventory->HasItemNamed(StringArgument(L)) ? 1 : 0);
    return 1;
}

int LuaInventoryScroll(lua_State* L)
{
    if (TGameInventory* inventory = BoundInventory(L, "InventoryScroll"))
        inventory->Scroll(lua_toboolean(L, 1) != 0);
    return 0;
}

int LuaGetInventoryItems(lua_State* L)
{
    TGameInventory* inventory = BoundInventory(L, "GetInventoryItems");
    const TString names = inventory != nullptr ? inventory->GetItemNames() : TString();
    lua_pushlstring(L, names.CStr(), static_cast<size_t>(names.ByteLength()));
    return 1;
}

int LuaRemoveItemName(lua_State* L)
{
    if (TGameInventory* inventory = BoundInventory(L, "RemoveItemName"))
        inventory->RemoveItemName(StringArgument(L));
    return 0;
}

} // namespace

void TGameInventory::RegisterLua()
{
    TWindowScript* script = WindowScript();
    if (script == nullptr)
        return;
    lua_State* L = script->GetOwnLuaState();
    const struct {
        const char* mName;
        lua_CFunction mFunction;
    } functions[] = {
        {"isItemInInventory", &LuaIsItemInInventory},
        {"InventoryScroll", &LuaInventoryScroll},
        {"GetInventoryItems", &LuaGetInventoryItems},
        {"RemoveItemName", &LuaRemoveItemName},
    };
    for (const auto& function : functions) {
        lua_pushnumber(L, static_cast<lua_Number>(mSerial));
        lua_pushcclosure(L, function.mFunction, 1);
        lua_setglobal(L, function.mName);
    }
}
