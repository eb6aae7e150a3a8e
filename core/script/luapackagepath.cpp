// Setting package.path from engine text.
#include "core/script/luapackagepath.h"

#include <string>

#include "core/script/luaquote.h"

namespace LF50 {

void ApplyPackagePath(lua_State* L, const TString& path)
{
    // The text is also the chunk's name.
    const std::string text = "package.path=" + QuoteForLua(path) + " ;";
    const int top = lua_gettop(L);
    if (luaL_loadbuffer(L, text.data(), text.size(), text.c_str()) == 0)
        lua_pcall(L, 0, LUA_MULTRET, 0);
    lua_settop(L, top);
}

} // namespace LF50
