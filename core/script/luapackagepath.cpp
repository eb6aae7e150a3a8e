// Setting package.path from engine text.
#include "core/script/luapackagepath.h"

#include <string>

namespace LF50 {
namespace {

// The text as a single-quoted Lua string literal: quotes, backslashes and control bytes are
// escaped, so no byte of the text can end the literal.
std::string QuoteForLua(const TString& text)
{
    std::string quoted = "'";
    const char* bytes = text.CStr();
    for (int32_t i = 0; i < text.ByteLength(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == '\'' || byte == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(byte);
        } else if (byte < 0x20 || byte == 0x7f) {
            // Three digits always, so a digit that follows is not read into the escape.
            quoted += '\\';
            quoted += static_cast<char>('0' + byte / 100);
            quoted += static_cast<char>('0' + byte / 10 % 10);
            quoted += static_cast<char>('0' + byte % 10);
        } else {
            quoted += static_cast<char>(byte);
        }
    }
    quoted += '\'';
    return quoted;
}

} // namespace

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
