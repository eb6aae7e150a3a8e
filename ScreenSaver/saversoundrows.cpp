// The saver's seven sound functions: sounds come from the game window's asset map (loaded there
// on first use and kept) and play through the saver's play with a one-shot group gain.
#include <memory>

#include "ScreenSaver/savergame.h"
#include "ScreenSaver/saverluarows.h"
#include "ScreenSaver/saversound.h"
#include "core/foundation/tmtrandom.h"
#include "core/media/tsound.h"
#include "core/script/tscript.h"
#include "game/ui/tsoundcontoller.h"

using namespace LF50;

namespace Saver {

namespace {

constexpr float kVoiceOverReturnSeconds = 0.4f;

// The sound under the name with its group suffix; null for an empty name, or (logged by the
// map) when it cannot be loaded. The suffix is read, and PlaySoundType reset, only for a name.
std::shared_ptr<TSound> SaverRowSound(::TGame& game, const TString& name)
{
    if (name.IsEmpty())
        return nullptr;
    return static_cast<TSaverGame&>(game).GetControllerSound(name + GetPlaySoundGroupSuffix());
}

void SaverRowPlay(::TGame& game, const TString& name, bool loop, float seconds)
{
    if (std::shared_ptr<TSound> sound = SaverRowSound(game, name))
        PlaySoundWithOverride(game.GetScript(), sound, loop, seconds);
}

void SaverRowStop(::TGame& game, const TString& name, float seconds)
{
    if (std::shared_ptr<TSound> sound = SaverRowSound(game, name))
        StopSoundAsset(sound, seconds);
}

} // namespace

void RowPlaySound(::TGame& game, TString name, bool loop)
{
    SaverRowPlay(game, name, loop, 0.0f);
}

void RowPlaySoundFaded(::TGame& game, TString name, bool loop, float seconds)
{
    SaverRowPlay(game, name, loop, seconds);
}

void RowStopSound(::TGame& game, TString name)
{
    SaverRowStop(game, name, 0.0f);
}

void RowStopSoundFaded(::TGame& game, TString name, float seconds)
{
    SaverRowStop(game, name, seconds);
}

void RowPlayRandomSound(::TGame& game, TString pattern, int count)
{
    if (pattern.IsEmpty())
        return;
    SaverRowPlay(game, TString::Format(pattern, MtRandomRange(game.GetRandom(), 1, count)), false, 0.0f);
}

void RowPlayVoiceOver(::TGame& game, TString name)
{
    std::shared_ptr<TSound> sound = SaverRowSound(game, name);
    if (sound == nullptr)
        return;
    PlaySoundWithOverride(game.GetScript(), sound, false, 0.0f);
    TScript* script = game.GetScript();
    const double factor = script != nullptr ? script->GetGlobalNumber("VolumeFactorOnVoiceOver") : 0.0;
    TSoundContoller::Instance().Duck(static_cast<float>(factor), sound->GetDuration());
}

void RowStopVoiceOver(::TGame& game, TString name)
{
    std::shared_ptr<TSound> sound = SaverRowSound(game, name);
    if (sound == nullptr)
        return;
    StopSoundAsset(sound, 0.0f);
    TSoundContoller::Instance().Duck(1.0f, kVoiceOverReturnSeconds);
}

} // namespace Saver
