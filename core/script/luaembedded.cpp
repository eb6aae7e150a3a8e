// Look-up of the Lua texts built into the program.
#include "core/script/luaembedded.h"

#include <cstring>

namespace LF50 {

// Scans the table in order, comparing whole names case-sensitively; the returned view points into
// the built-in text, with nothing copied.
std::string_view GetEmbeddedLua(const TString& fileName)
{
    for (const TEmbeddedLua* text = kEmbeddedLuaTexts; text->mName != nullptr; ++text) {
        if (std::strcmp(text->mName, fileName.CStr()) == 0)
            return {text->mText, text->mSize};
    }
    return {};
}

int LoadEmbeddedLua(lua_State* L, const TString& fileName)
{
    const std::string_view text = GetEmbeddedLua(fileName);
    // The pointer tells a missing name; testing the size would also refuse a built-in text of zero
    // length.
    if (text.data() == nullptr) {
        lua_pushfstring(L, "no built-in Lua text %s", fileName.CStr());
        return LUA_ERRFILE;
    }
    return luaL_loadbuffer(L, text.data(), text.size(), fileName.CStr());
}

} // namespace LF50
