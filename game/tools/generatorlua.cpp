// Lua helpers of the content generators.
#include "game/tools/generatorlua.h"

#include <charconv>

#include <lua.hpp>

#include "core/foundation/tlog.h"
#include "platform/win32/win32_message.h"
#include "game/tools/levelscripts.h"

using namespace LF50;

namespace {

// A level's tables take a few thousand instructions; a script still running after this many
// never ends (about a second of a loop that does nothing).
constexpr int64_t kDefaultScriptLimit = 500'000'000;
// Instructions between two looks of the hook.
constexpr int kScriptHookStep = 10'000;

int64_t gScriptLimit = kDefaultScriptLimit;
// Instructions left to the script that runs now (main thread only, as the commands are).
int64_t gScriptStepsLeft = 0;

// Raises from a frame that owns nothing.
void CountScriptSteps(lua_State* L, lua_Debug*)
{
    gScriptStepsLeft -= kScriptHookStep;
    if (PollCloseRequest())
        luaL_error(L, "stopped: the program is closing");
    if (gScriptStepsLeft <= 0)
        luaL_error(L, "stopped after %f instructions: the script does not end", static_cast<lua_Number>(gScriptLimit));
}

// Counts the script's instructions while it lives; the state's own hook comes back after.
class TScriptStepLimit {
public:
    explicit TScriptStepLimit(lua_State* L)
        : mL(L), mHook(lua_gethook(L)), mMask(lua_gethookmask(L)), mCount(lua_gethookcount(L))
    {
        gScriptStepsLeft = gScriptLimit;
        lua_sethook(L, CountScriptSteps, LUA_MASKCOUNT, kScriptHookStep);
    }
    ~TScriptStepLimit() { lua_sethook(mL, mHook, mMask, mCount); }
    TScriptStepLimit(const TScriptStepLimit&) = delete;
    TScriptStepLimit& operator=(const TScriptStepLimit&) = delete;

private:
    lua_State* mL;
    lua_Hook mHook;
    int mMask;
    int mCount;
};

} // namespace

int64_t SetGeneratorScriptLimit(int64_t instructions)
{
    const int64_t previous = gScriptLimit;
    gScriptLimit = instructions > 0 ? instructions : kDefaultScriptLimit;
    return previous;
}

bool RunFreshScript(lua_State* L, const std::string& path)
{
    std::string text;
    if (!ReadGeneratorInput(path, text))
        return false;
    const std::string chunkName = "@" + path;
    const TScriptStepLimit limit(L);
    const bool ran = luaL_loadbuffer(L, text.data(), text.size(), chunkName.c_str()) == 0 && lua_pcall(L, 0, 0, 0) == 0;
    if (!ran) {
        LogLine(TString::Format("[%s] %s", TString::FromView(path), lua_isstring(L, -1) ? lua_tostring(L, -1) : "?"));
        lua_pop(L, 1);
    }
    return ran;
}

bool RawLuaText(lua_State* L, int index, std::string& text)
{
    if (lua_type(L, index) == LUA_TSTRING) {
        size_t length = 0;
        const char* bytes = lua_tolstring(L, index, &length);
        text.assign(bytes, length);
        return true;
    }
    if (lua_type(L, index) == LUA_TNUMBER) {
        char digits[32];
        const auto result = std::to_chars(digits, digits + sizeof digits, lua_tonumber(L, index));
        text.assign(digits, result.ptr);
        return true;
    }
    return false;
}

void PushGlobalValueRaw(lua_State* L, const char* name)
{
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
}
