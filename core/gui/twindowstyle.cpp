// The description reader.
#include "core/gui/twindowstyle.h"

#include <algorithm>
#include <array>

#include "core/foundation/tlog.h"
#include "core/script/luaconvert.h"
#include "core/script/tluafunction.h"
#include "core/script/tluatable.h"

namespace LF50 {

// Reads typed values out of a window description held in Lua, with a global default style as the
// fallback. The typed readers go through Find, which leaves the value on top of the Lua stack when
// it answers true; the reader then converts and pops it, or builds a handle from it. The caller's
// default is used only when Find answers false, so a found value of the wrong type is not replaced
// by it.
TWindowStyle::TWindowStyle(TLuaTable* description) : mDescription(description)
{
}

lua_State* TWindowStyle::State() const
{
    return mDescription != nullptr ? mDescription->GetState() : nullptr;
}

bool TWindowStyle::Find(const char* tag) const
{
    lua_State* L = State();
    if (L == nullptr)
        return false;
    const int top = lua_gettop(L);
    mDescription->Push();
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, tag);
        lua_remove(L, -2);
    } else {
        // Without a table to read, the tag is taken as the name of a Lua global; the default style
        // is still tried when that is nil.
        lua_pop(L, 1);
        lua_getfield(L, LUA_GLOBALSINDEX, tag);
    }
    if (!lua_isnil(L, -1))
        return true;
    lua_pop(L, 1);
    lua_getfield(L, LUA_GLOBALSINDEX, "gCurrentDefaultStyle");
    // A script can make the chain loop; the walk ends at a style seen before.
    std::array<const void*, kMaxStyleChain> visited{};
    size_t steps = 0;
    // Each turn starts with one style on the stack and leaves its parent in that place, so the
    // stack does not grow along the chain. The walk also ends at the first parent that is not a
    // table, such as nil.
    while (lua_istable(L, -1)) {
        const void* style = lua_topointer(L, -1);
        if (steps == visited.size() ||
            std::find(visited.begin(), visited.begin() + steps, style) != visited.begin() + steps) {
            LogLine(TString::Format("[TWindowStyle::Find] The default style's parent chain loops or passes %d styles: "
                                    "\"%s\" not found",
                                    static_cast<int32_t>(kMaxStyleChain), tag));
            break;
        }
        visited[steps++] = style;
        lua_getfield(L, -1, tag);
        if (!lua_isnil(L, -1)) {
            // Only the value may remain above the caller's stack, as the callers remove exactly
            // one.
            lua_remove(L, -2);
            return true;
        }
        lua_pop(L, 1);
        lua_getfield(L, -1, "parent");
        lua_remove(L, -2);
    }
    lua_settop(L, top);
    return false;
}

bool TWindowStyle::Has(const char* tag) const
{
    if (!Find(tag))
        return false;
    lua_pop(State(), 1);
    return true;
}

bool TWindowStyle::GetBool(const char* tag, bool defaultValue) const
{
    if (!Find(tag))
        return defaultValue;
    lua_State* L = State();
    bool value = false;
    switch (lua_type(L, -1)) {
    case LUA_TNIL:
        break;
    case LUA_TBOOLEAN:
        value = lua_toboolean(L, -1) != 0;
        break;
    case LUA_TNUMBER:
        value = lua_tonumber(L, -1) != 0.0;
        break;
    case LUA_TSTRING:
        // Text is not parsed: even the string "true" gives false.
        LogLine(TString::Format("PopBool used on lua string %s", lua_tostring(L, -1)));
        break;
    default:
        LogLine(TString::Format("PopBool used on a type that isn't a number, a boolean, or nil. (type: %d)",
                                lua_type(L, -1)));
        break;
    }
    lua_pop(L, 1);
    return value;
}

double TWindowStyle::GetNumber(const char* tag, double defaultValue) const
{
    if (!Find(tag))
        return defaultValue;
    lua_State* L = State();
    // Lua converts numeric text, so "12" gives 12, while a table or a boolean gives 0 and not the
    // default.
    const double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

int32_t TWindowStyle::GetInt(const char* tag, int32_t defaultValue) const
{
    return static_cast<int32_t>(GetNumber(tag, static_cast<double>(defaultValue)));
}

TString TWindowStyle::GetString(const char* tag, const TString& defaultValue) const
{
    if (!Find(tag))
        return defaultValue;
    lua_State* L = State();
    TString value = LuaToString(L, -1);
    lua_pop(L, 1);
    return value;
}

TColor TWindowStyle::GetColor(const char* tag, const TColor& defaultValue) const
{
    if (!Find(tag))
        return defaultValue;
    lua_State* L = State();
    float rgba[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (lua_istable(L, -1)) {
        for (int i = 0; i < 4; ++i) {
            // Lua indices start at 1. A missing component reads as nil and becomes 0, so {1, 0.5}
            // gives 1, 0.5, 0, 0.
            lua_rawgeti(L, -1, i + 1);
            rgba[i] = static_cast<float>(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    return TColor(rgba[0], rgba[1], rgba[2], rgba[3]);
}

std::unique_ptr<TLuaTable> TWindowStyle::GetTable(const char* tag) const
{
    if (!Find(tag))
        return nullptr;
    lua_State* L = State();
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return nullptr;
    }
    // The value is not popped here: it is still on top of the stack when the handle is
    // constructed.
    return std::make_unique<TLuaTable>(L);
}

std::unique_ptr<TLuaFunction> TWindowStyle::GetFunction(const char* tag) const
{
    if (!Find(tag))
        return nullptr;
    lua_State* L = State();
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return nullptr;
    }
    return std::make_unique<TLuaFunction>(L);
}

} // namespace LF50
