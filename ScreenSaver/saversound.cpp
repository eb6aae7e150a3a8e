// The saver's play with a one-shot group gain and its stop of every instance of a sound.
#include "ScreenSaver/saversound.h"

#include <lua.hpp>

#include "core/media/tsound.h"
#include "core/media/tsoundinstance.h"
#include "core/script/tscript.h"

using namespace LF50;

namespace Saver {

namespace {

// The global's number, 1 when it is absent or no number. A raw read: a script's guard on
// undefined globals must not raise here, inside a C++ frame.
double PlaySoundVolume(lua_State* L)
{
    const int top = lua_gettop(L);
    lua_pushstring(L, kPlaySoundVolumeGlobal);
    lua_rawget(L, LUA_GLOBALSINDEX);
    const double value = lua_isnumber(L, -1) != 0 ? lua_tonumber(L, -1) : 1.0;
    lua_settop(L, top);
    return value;
}

} // namespace

std::shared_ptr<TSoundInstance> PlaySoundWithOverride(TScript* script, const std::shared_ptr<TSound>& sound, bool loop,
                                                      float fadeIn)
{
    if (sound == nullptr)
        return nullptr;
    std::shared_ptr<TSoundInstance> instance = sound->Play(loop, fadeIn);
    if (script == nullptr)
        return instance;
    const double volume = PlaySoundVolume(script->GetLuaState());
    if (volume < 1.0) {
        script->SetGlobalNumber(kPlaySoundVolumeGlobal, 1.0);
        if (instance != nullptr)
            instance->SetGroupGain(static_cast<float>(volume));
    }
    return instance;
}

void StopSoundAsset(std::shared_ptr<TSound>& sound, float fade)
{
    if (sound != nullptr)
        sound->Stop(fade);
    sound.reset();
}

} // namespace Saver
