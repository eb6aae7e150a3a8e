/*
 * Keeps one constant table pairing each item state flag with its own spelling, and serves it both
 * as a span and as Lua globals, so an entry added to the table reaches both uses.
 */
#include "game/scene/itemstatenames.h"

#include <lua.hpp>

#include "game/scene/tgameitem.h"

namespace {

constexpr TItemStateName kStateNames[] = {
    {itAvailable, "itAvailable"},       {itUsable, "itUsable"},           {itHidden, "itHidden"},
    {itOnlyDrag, "itOnlyDrag"},         {itGoInventory, "itGoInventory"}, {itGoEliminate, "itGoEliminate"},
    {itSwapImages, "itSwapImages"},     {itTaskDone, "itTaskDone"},       {itTrigger, "itTrigger"},
    {itIspyEliminate, "itIspyEliminate"}, {itForced, "itForced"},         {itDisabled, "itDisabled"},
    {itTemporal, "itTemporal"},         {itPixelMap, "itPixelMap"},       {itNoPixelMap, "itNoPixelMap"},
    {itRadial, "itRadial"},             {itIspyEffect, "itIspyEffect"},   {itInactive, "itInactive"},
    {itNoShowAlpha, "itNoShowAlpha"},   {itNotZoomArea, "itNotZoomArea"}, {itSparkle, "itSparkle"},
    {itGoArea, "itGoArea"},             {itDontSparkle, "itDontSparkle"},
};

} // namespace

std::span<const TItemStateName> ItemStateNames()
{
    return kStateNames;
}

void RegisterItemStateNames(lua_State* L)
{
    // lua_pushnumber does not grow the stack itself, so room is secured first; a null state or a
    // failed check sets no globals.
    if (L == nullptr || !lua_checkstack(L, 2))
        return;
    for (const TItemStateName& name : kStateNames) {
        lua_pushnumber(L, name.mBit);
        lua_setglobal(L, name.mName);
    }
}
