// The game's Lua functions: free functions taking the bound game window first. A row binds them
// as closures holding the binding serial, so they answer nothing once the window is gone.
#pragma once

#include <cstdint>
#include <new>
#include <tuple>
#include <utility>

#include <lua.hpp>

#include "core/script/luabinding.h"
#include "game/rows/tgamebinding.h"

template <class F>
struct TGameRowSignature;

template <class R, class... A>
struct TGameRowSignature<R (*)(TGame&, A...)> {
    using Result = R;
    using Arguments = std::tuple<A...>;
    static constexpr bool kRaw = false;
    static constexpr bool kHasVector = LF50::kLuaHasVectorArgument<A...>;
};

template <auto Function>
struct TGameRowRecord {
    using Signature = TGameRowSignature<decltype(Function)>;
    TSerialBound<TGameBinding> mBound;

    int Invoke(lua_State* L) const
    {
        TGame* game = mBound.Get();
        if (game == nullptr)
            return 0;
        return LF50::LuaDispatch<Signature>(L, [game](auto&&... a) -> decltype(auto) {
            return Function(*game, std::forward<decltype(a)>(a)...);
        });
    }
};

// The bind entry of a registration row for Function(TGame&, arguments...).
template <auto Function>
void BindGameRow(lua_State* L, uint64_t serial, const char* name)
{
    using Record = TGameRowRecord<Function>;
    static_assert(std::is_trivially_copyable_v<Record>);
    new (lua_newuserdata(L, sizeof(Record))) Record{{serial, name}};
    lua_pushcclosure(L, &LF50::LuaClosureTrampoline<Record>, 1);
}

// Window and control rows (game/rows/windowrows.cpp). A missing window, or one of another class
// than the row needs, changes nothing and gives the neutral answer, silently.
float RowGetWindowCenter(TGame& game, LF50::TString name, int axis);
float RowGetWindowSize(TGame& game, LF50::TString path, int axis);
void RowSetWindowRect(TGame& game, LF50::TString path, float x, float y, float w, float h);
void RowSetWindowDepth(TGame& game, LF50::TString name, LF50::TString other);
void RowSetForeDepth(TGame& game, LF50::TString name);
void RowSetWindowParent(TGame& game, LF50::TString name, LF50::TString parent);
LF50::TString RowGetWindowParent(TGame& game, LF50::TString name);
void RowSetWindowVisible(TGame& game, LF50::TString name, bool visible);
void RowEnableWindow(TGame& game, LF50::TString path, bool shown);
void RowEnableChildWindow(TGame& game, LF50::TString parent, LF50::TString child, bool shown);
void RowSetButtonEnabled(TGame& game, LF50::TString name, bool enabled);
void RowPressButton(TGame& game, LF50::TString name);
void RowSetButtonOn(TGame& game, LF50::TString name, bool on);
void RowSetButtonLabel(TGame& game, LF50::TString name, LF50::TString text);
void RowSetTextLabel(TGame& game, LF50::TString name, LF50::TString text);
void RowSetTextScale(TGame& game, LF50::TString name, float scale);
void RowSetTextColor(TGame& game, LF50::TString name, float r, float g, float b, float a);
float RowGetSliderValue(TGame& game, LF50::TString name);
void RowSetSliderValue(TGame& game, LF50::TString name, float value);
void RowSetTextEditClearInit(TGame& game, LF50::TString path, bool clear);
void RowUpdateMouseListener(TGame& game, LF50::TString name);
void RowUpdateMouseChildListener(TGame& game, LF50::TString parent, LF50::TString child);
// The skip and GameInfo companions of the scene named so, looked up afresh on each call.
bool RowIsSkipButtonShown(TGame& game, LF50::TString dialog);
void RowShowGameInfoButton(TGame& game, LF50::TString dialog);
void RowHideGameInfoButton(TGame& game, LF50::TString dialog);
void RowEnableGameInfoButton(TGame& game, LF50::TString dialog, bool enable);

// Sound rows (game/rows/soundrows.cpp). An empty name does nothing and answers false or 0; the
// play-type suffix is read, and reset, only for a name that is not empty.
void RowPlaySound(TGame& game, LF50::TString name, bool loop);
void RowPlaySoundFaded(TGame& game, LF50::TString name, bool loop, float seconds);
void RowStopSound(TGame& game, LF50::TString name);
void RowStopSoundFaded(TGame& game, LF50::TString name, float seconds);
void RowPlayRandomSound(TGame& game, LF50::TString pattern, int count);
void RowPlayVoiceOver(TGame& game, LF50::TString name);
void RowStopVoiceOver(TGame& game, LF50::TString name);
float RowGetSoundLength(TGame& game, LF50::TString name);
bool RowPlayMusic(TGame& game, LF50::TString name);
void RowStopMusic(TGame& game, LF50::TString name);
void RowReleaseResources(TGame& game);
void RowAddSceneMusic(TGame& game, LF50::TString name);
bool RowAddSceneAmbient(TGame& game, LF50::TString name, float period, float volume);
bool RowAddSceneAmbientEx(TGame& game, LF50::TString name, float period, float volume, unsigned int group,
                          float phase);
bool RowPlaySceneAmbient(TGame& game, LF50::TString name, float seconds);
void RowSetSceneAmbientVolume(TGame& game, LF50::TString name, float volume);
void RowRemoveSceneAmbient(TGame& game, LF50::TString name, float seconds);
void RowAudioMorphVolume(TGame& game, float fadeIn, float seconds);
