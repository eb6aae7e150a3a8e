// The sound rows of the game's Lua API: effects and voice-overs through the sound controller,
// the window's own music, the scene's music and ambients, and the master-volume fade.
#include "core/media/tsound.h"
#include "core/media/tsoundinstance.h"
#include "core/media/tsoundmanager.h"
#include "core/script/tscript.h"
#include "game/rows/tgamerows.h"
#include "game/ui/tsoundcontoller.h"

using namespace LF50;

namespace {

// Turns the scripts' sound calls into calls on the sound controller or on sounds themselves.
// Effects and voices get the current play type's suffix, and the window's own music gets the music
// group's. RowPlayMusic, RowStopMusic and RowReleaseResources share one music slot held by the
// game. Scene music and ambients go to the controller under their bare names, with the ambient's
// group as a separate argument.
constexpr float kVoiceReturnSeconds = 0.4f;

// The group is part of the name a sound is fetched by, so playing and stopping must both build the
// name here to reach the same music.
TString WithMusicGroup(const TString& name)
{
    return name + SoundGroupSuffix(kSoundGroupMusic);
}

void PlayWithPlayType(const TString& name, bool loop, float seconds)
{
    // The bare name is tested, because once the suffix is joined on, the result need not be empty.
    if (name.IsEmpty())
        return;
    TSoundContoller::Instance().PlaySound(name + GetPlaySoundGroupSuffix(), loop, seconds);
}

void StopWithPlayType(const TString& name, float seconds)
{
    if (name.IsEmpty())
        return;
    // The suffix is asked for again rather than remembered from the start, so the stop names the
    // same sound only while the suffix is unchanged.
    TSoundContoller::Instance().StopSound(name + GetPlaySoundGroupSuffix(), seconds);
}

} // namespace

void RowPlaySound(TGame&, TString name, bool loop)
{
    PlayWithPlayType(name, loop, 0.0f);
}

void RowPlaySoundFaded(TGame&, TString name, bool loop, float seconds)
{
    PlayWithPlayType(name, loop, seconds);
}

void RowStopSound(TGame&, TString name)
{
    StopWithPlayType(name, 0.0f);
}

void RowStopSoundFaded(TGame&, TString name, float seconds)
{
    StopWithPlayType(name, seconds);
}

void RowPlayRandomSound(TGame& game, TString pattern, int count)
{
    PlayRandomSound(game.GetRandom(), pattern, count);
}

void RowPlayVoiceOver(TGame& game, TString name)
{
    if (name.IsEmpty())
        return;
    TSoundContoller& controller = TSoundContoller::Instance();
    const std::shared_ptr<TSoundInstance> voice = controller.PlaySound(name + GetPlaySoundGroupSuffix(), false, 0.0f);
    if (!voice)
        return;
    const std::shared_ptr<TSound> sound = voice->GetSound();
    const float length = sound ? sound->GetDuration() : 0.0f;
    // The duration is how long the duck is asked to last, so without a known length the other
    // sounds are left alone.
    if (length <= 0.0f)
        return;
    TScript* script = game.GetScript();
    // The script's global sets how far the rest is lowered: with 0.5 and a voice of 3 seconds the
    // call is Duck(0.5, 3). Without a script the factor is 0.
    const double factor = script != nullptr ? script->GetGlobalNumber("VolumeFactorOnVoiceOver") : 0.0;
    controller.Duck(static_cast<float>(factor), length);
}

void RowStopVoiceOver(TGame&, TString name)
{
    if (name.IsEmpty())
        return;
    TSoundContoller& controller = TSoundContoller::Instance();
    // The volume goes back to 1 over 0.4 seconds only if StopSound answers true; otherwise a duck
    // under way for another voice is not disturbed.
    if (controller.StopSound(name + GetPlaySoundGroupSuffix(), 0.0f))
        controller.Duck(1.0f, kVoiceReturnSeconds);
}

float RowGetSoundLength(TGame&, TString name)
{
    if (name.IsEmpty())
        return 0.0f;
    // The length is read from the sound, not from a playing instance, so a script can ask before
    // it plays anything.
    const std::shared_ptr<TSound> sound = TSound::Get(name + GetPlaySoundGroupSuffix(), false);
    return sound ? sound->GetDuration() : 0.0f;
}

bool RowPlayMusic(TGame& game, TString name)
{
    if (name.IsEmpty())
        return false;
    // The previous music plays on: scripts cross-fade and stop it by name.
    std::shared_ptr<TSound>& music = game.GetMusic();
    // The reference makes this replace the game's slot at once, even with null when the sound is
    // not found.
    music = TSound::Get(WithMusicGroup(name), false);
    if (!music)
        return false;
    music->Play(true, 0.0f);
    return true;
}

void RowStopMusic(TGame& game, TString name)
{
    if (name.IsEmpty())
        return;
    std::shared_ptr<TSound>& music = game.GetMusic();
    // The music is fetched by name because the slot may hold a later piece. After playing A and
    // then B, stopping A puts A in the slot, stops it and leaves the slot empty.
    music = TSound::Get(WithMusicGroup(name), false);
    if (!music)
        return;
    music->Stop(0.0f);
    music.reset();
}

void RowReleaseResources(TGame& game)
{
    const std::shared_ptr<TSound>& music = game.GetMusic();
    TSoundManager* manager = TSoundManager::Instance();
    // Only the music now in the slot is stopped, and the slot keeps its sound.
    if (music && manager != nullptr)
        manager->StopSound(music, 0.0f);
}

void RowAddSceneMusic(TGame&, TString name)
{
    if (!name.IsEmpty())
        TSoundContoller::Instance().PlayMusic(name, 0.0f);
}

bool RowAddSceneAmbient(TGame&, TString name, float period, float volume)
{
    // The short form fixes the phase at 0 and the group to music; RowAddSceneAmbientEx lets the
    // script choose both. An empty name answers false before the controller is called.
    return !name.IsEmpty() && TSoundContoller::Instance().AddAmbient(name, period, volume, 0.0f, kSoundGroupMusic);
}

bool RowAddSceneAmbientEx(TGame&, TString name, float period, float volume, unsigned int group, float phase)
{
    // Lua's -1 arrives as 4294967295 and is refused with the other groups past the movie's.
    if (name.IsEmpty() || group > static_cast<unsigned int>(kSoundGroupMovie))
        return false;
    // The cast keeps the value, since the check above has limited the group to the movie's number
    // at most.
    return TSoundContoller::Instance().AddAmbient(name, period, volume, phase, static_cast<int32_t>(group));
}

bool RowPlaySceneAmbient(TGame&, TString name, float seconds)
{
    return !name.IsEmpty() && TSoundContoller::Instance().PlaySceneAmbient(name, seconds);
}

void RowSetSceneAmbientVolume(TGame&, TString name, float volume)
{
    if (!name.IsEmpty())
        TSoundContoller::Instance().SetAmbientVolume(name, volume);
}

void RowRemoveSceneAmbient(TGame&, TString name, float seconds)
{
    if (!name.IsEmpty())
        TSoundContoller::Instance().RemoveAmbient(name, seconds);
}

void RowAudioMorphVolume(TGame&, float fadeIn, float seconds)
{
    // The script passes a number, not a boolean: 0 fades out, and anything else, such as 1 or 0.5,
    // fades in.
    StartMasterVolumeFade(fadeIn != 0.0f, seconds);
}
