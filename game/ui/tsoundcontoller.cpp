// The game's sound controller, its Lua functions and the master-volume fade.
#include "game/ui/tsoundcontoller.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <lua.hpp>

#include "core/foundation/tflavour.h"
#include "core/foundation/tlog.h"
#include "core/foundation/tmtrandom.h"
#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "core/foundation/ttasklist.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/media/tsound.h"
#include "core/media/tsoundinstance.h"
#include "core/media/tsoundmanager.h"
#include "core/script/tluafunction.h"
#include "core/script/tluatable.h"
#include "game/base/loglineonce.h"
#include "game/base/serialbinding.h"
#include "game/base/windowlookup.h"
#include "game/ui/tgamepause.h"
#include "game/ui/tsettings.h"

using namespace LF50;

namespace {

// Plays a scene's music and ambient sounds from tables that Lua scripts fill, and steps their
// fades, repeats and ducking from a task in the window manager's list. StartSceneSounds runs the
// sound scripts, reads the tables into entries and starts them; MorphToScene wraps it to keep what
// two scenes share and fade out the rest. Such a script may stop the controller in mid-call, so a
// depth count and a retired slot keep the object alive until the call is over. Group levels and
// the master-volume fade go straight to the sound manager.
constexpr const char* kDefaultSoundsScript = "scripts/base/common/default_sounds.lua";

// A controller stopped while one of its calls ran a script; deleted after that call. Never
// destroyed at exit, as the singleton's slot.
std::unique_ptr<TSoundContoller>& RetiredController()
{
    static auto* slot = new std::unique_ptr<TSoundContoller>();
    return *slot;
}
// Raised before use, so the first controller gets 1 and a later one never repeats the number of
// one that is gone.
uint64_t gLastControllerSerial = 0;
// Relays that still point at a controller. The relay's constructor adds one; its destructor or
// Detach takes it away, whichever comes first.
size_t gScheduledControllers = 0;

struct TSoundRandom {
    MtRandom mGenerator;
    bool mSeeded = false;
};

TSoundRandom& SoundRandomState()
{
    static TSoundRandom state;
    return state;
}

// Kept outside the controller, so replacing the controller in KillSounds does not disturb a fade
// under way.
struct TMasterFade {
    int mDirection = 0; // +1 in, -1 out, 0 none
    float mDuration = 0.0f;
    float mElapsed = 0.0f;
};

TMasterFade gMasterFade;

// A stop that leaves a fading stop alone, unless the new one is immediate.
void StopInstance(const std::shared_ptr<TSoundInstance>& instance, float fade)
{
    // Null is accepted because an entry may hold no instance yet. The second test keeps a stop
    // already fading from being given a new fade length.
    if (!instance || (instance->IsStopping() && fade != 0.0f))
        return;
    instance->Stop(fade);
}

bool ContainsISpy(const TString& scene)
{
    // Find gives an index, so 0, a name that begins with "ISpy", is a hit too.
    return scene.Find("ISpy", 0) >= 0;
}

// --- Lua functions, bound to the controller of their serial ---

// The controller of the serial while it is the one that exists; a call after it went is logged
// once per name.
struct TSoundBinding {
    using Object = TSoundContoller;
    static TSoundContoller* Find(uint64_t serial)
    {
        TSoundContoller* controller = TSoundContoller::Existing();
        // Once KillSounds has made a new controller, a closure of the old one carries a lower
        // serial and gets null here instead of acting on the new one.
        return controller != nullptr && controller->GetSerial() == serial ? controller : nullptr;
    }
    static void Gone(const char* name)
    {
        LogLineOnce(
            TString::Format("[TSoundContoller] The sound controller is gone: Lua function \"%s\" does nothing.", name));
    }
};

// Lua's string test also accepts numbers, so a number arrives as its text. A missing argument or
// one of another type gives an empty string.
TString ArgString(lua_State* L, int index)
{
    const char* text = lua_isstring(L, index) ? lua_tostring(L, index) : nullptr;
    return text != nullptr ? TString(text) : TString();
}

// A missing or non-numeric argument reads as 0, which for the fades means an immediate stop or
// start.
float ArgFloat(lua_State* L, int index)
{
    return static_cast<float>(lua_tonumber(L, index));
}

int LuaSoundsMorph(lua_State* L)
{
    const TString scene = ArgString(L, 1);
    if (TSoundContoller* controller = SerialBoundObject<TSoundBinding>(L))
        controller->MorphToScene(scene, ArgFloat(L, 2), ArgFloat(L, 3));
    // MorphToScene runs scripts that may have stopped its controller. This is the first point
    // where no member function of it is on the stack for this call, so it can be deleted here.
    TSoundContoller::ReleaseRetired();
    return 0;
}

// Answers false once the controller is gone. No script runs in a fade-out, so there is nothing to
// release afterwards.
int LuaSoundsFadeOut(lua_State* L)
{
    TSoundContoller* controller = SerialBoundObject<TSoundBinding>(L);
    lua_pushboolean(L, controller != nullptr && controller->FadeOutSounds(ArgFloat(L, 1)));
    return 1;
}

int LuaAmbientsFadeOut(lua_State* L)
{
    TSoundContoller* controller = SerialBoundObject<TSoundBinding>(L);
    lua_pushboolean(L, controller != nullptr && controller->FadeOutAmbients(ArgFloat(L, 1)));
    return 1;
}

int LuaSoundsFadeIn(lua_State* L)
{
    const TString scene = ArgString(L, 1);
    TSoundContoller* controller = SerialBoundObject<TSoundBinding>(L);
    lua_pushboolean(L, controller != nullptr && controller->StartSceneSounds(scene, ArgFloat(L, 2)));
    // The result is already pushed, so deleting a controller stopped by its own scripts cannot
    // affect the answer.
    TSoundContoller::ReleaseRetired();
    return 1;
}

const TSerialRow kSoundRows[] = {
    {"SoundsMorph", &LuaSoundsMorph},
    {"SoundsFadeOut", &LuaSoundsFadeOut},
    {"AmbientsFadeOut", &LuaAmbientsFadeOut},
    {"SoundsFadeIn", &LuaSoundsFadeIn},
};

} // namespace

// The list's task that steps the controller. A controller that goes detaches it, and the task
// then ends at its next pass; a list cleared first tells the controller.
class TSoundContoller::TStepRelay : public TTask {
public:
    explicit TStepRelay(TSoundContoller* controller) : mController(controller) { ++gScheduledControllers; }
    ~TStepRelay() override
    {
        // Reached with a controller when the list drops the task first: clearing mRelay keeps the
        // controller's destructor from calling Detach on a deleted relay.
        if (mController != nullptr) {
            mController->mRelay = nullptr;
            --gScheduledControllers;
        }
    }
    bool IsReady(int phase) override
    {
        // A detached relay reports ready so that the list runs DoTask, whose false then ends the
        // task.
        if (mController == nullptr)
            return true;
        return phase != 1 && mController->IsReady(phase);
    }
    bool DoTask() override { return mController != nullptr && mController->DoTask(); }
    void Detach()
    {
        // The test makes a second Detach harmless and keeps the count from being lowered twice, as
        // the destructor lowers it only while a controller is set.
        if (mController != nullptr)
            --gScheduledControllers;
        mController = nullptr;
    }

private:
    TSoundContoller* mController;
};

MtRandom& SoundRandom()
{
    TSoundRandom& state = SoundRandomState();
    // Seeded at first use from the clock, unless SeedSoundRandom came earlier; its flag keeps this
    // branch from replacing a chosen seed.
    if (!state.mSeeded) {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        state.mGenerator.Seed(
            static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
        state.mSeeded = true;
    }
    return state.mGenerator;
}

void SeedSoundRandom(uint32_t seed)
{
    TSoundRandom& state = SoundRandomState();
    // Restarts the sequence even when numbers have been drawn already, so the same seed gives the
    // same music picks and ambient gaps from here on.
    state.mGenerator.Seed(seed);
    state.mSeeded = true;
}

// Makes the controller when there is none. Code that must not bring one into being, such as
// StopAll or RestoreAfterMovie, goes through Existing instead.
TSoundContoller& TSoundContoller::Instance()
{
    return *CreateIfMissing();
}

size_t TSoundContoller::ScheduledCount()
{
    return gScheduledControllers;
}

TSoundContoller::TSoundContoller() : mSerial(++gLastControllerSerial)
{
    mTimer.Restart();
    RegisterLua();
    const TString musicFactor = GetConfigValue("musicVolumeFactor", TString());
    // Scales the music group on top of the player's level. A value outside 0..1 is clamped, and an
    // absent setting leaves the factor at its default.
    if (!musicFactor.IsEmpty())
        mGroupFactor[kSoundGroupMusic] = std::clamp(musicFactor.ToFloat(), 0.0f, 1.0f);
    Schedule();
}

TSoundContoller::~TSoundContoller()
{
    // The relay belongs to the task list and may outlive the controller, so it must forget the
    // pointer before the memory goes.
    if (mRelay != nullptr)
        mRelay->Detach();
}

void TSoundContoller::Schedule()
{
    SetPeriod(kStepPeriodMs);
    TWindowManager* manager = TWindowManager::Instance();
    TTaskList* tasks = manager != nullptr ? manager->GetLinks().mTaskList : nullptr;
    // Without a window manager or list the controller still plays sounds, but nothing steps it: no
    // fades between volumes, no ducking, no periodic ambients.
    if (tasks == nullptr)
        return;
    mRelay = new TStepRelay(this);
    tasks->Add(mRelay);
}

void TSoundContoller::RegisterLua()
{
    TWindowScript* script = WindowScript();
    if (script == nullptr)
        return;
    // The closures carry this controller's serial, so each new controller has to register its own.
    RegisterSerialClosures<TSoundBinding>(script->GetOwnLuaState(), kSoundRows, mSerial);
}

// Ends the current controller without making another. When one of its scripts is running, the
// object is only retired, and ReleaseRetired deletes it later.
void TSoundContoller::StopAll()
{
    if (!Exists())
        return;
    TSoundContoller& controller = *Existing();
    // Detached first so that the list can no longer step a controller that is being emptied.
    if (controller.mRelay != nullptr) {
        controller.mRelay->Detach();
        controller.mRelay = nullptr;
    }
    if (TSoundManager* manager = TSoundManager::Instance()) {
        // Stops by sound rather than by instance, with no fade.
        for (const TAmbientEntry& entry : controller.mAmbients)
            manager->StopSound(entry.mSound, 0.0f);
        for (const TMusicEntry& entry : controller.mMusics)
            manager->StopSound(entry.mSound, 0.0f);
    }
    controller.mAmbients.clear();
    controller.mMusics.clear();
    controller.mNamedSounds.clear();
    // StartSceneSounds and MorphToScene read this after their scripts return and leave the emptied
    // lists alone.
    controller.mStopped = true;
    // A depth above 0 means StartSceneSounds of this object is still on the stack; destroying it
    // now would leave that call running on freed memory.
    if (controller.mScriptDepth > 0)
        RetiredController() = Release();
    else
        Destroy();
}

void TSoundContoller::ReleaseRetired()
{
    std::unique_ptr<TSoundContoller>& retired = RetiredController();
    // The depth is tested because a script run by the retired controller may itself call
    // SoundsFadeIn on a newer one, and that inner call ends here while the outer one is still
    // running.
    if (retired && retired->mScriptDepth == 0)
        retired.reset();
}

// Silences everything and starts afresh. The manager's StopAll also reaches sounds that the
// controller does not list, such as named ones, which StopAll above merely forgets.
void TSoundContoller::KillSounds()
{
    StopAll();
    if (TSoundManager* manager = TSoundManager::Instance())
        manager->StopAll();
    // Called for its effect: it makes the new controller, which schedules itself and binds the Lua
    // functions to its own serial.
    Instance();
}

bool TSoundContoller::IsDeviceAvailable()
{
    TSoundManager* manager = TSoundManager::Instance();
    return manager != nullptr && manager->IsDeviceAvailable();
}

// Adds up to a tenth of the period, so that repeats do not sound mechanical. A period of 20 gives
// high = 2000 and a result between 20 and 22; a period of 0 gives exactly 0, on which looping
// ambients rely.
float TSoundContoller::RandomPeriod(float period)
{
    const int32_t high = static_cast<int32_t>(period * 100.0f);
    const int32_t r = MtRandomRange(SoundRandom(), 0, high);
    return period + static_cast<float>(r) / 1000.0f;
}

// --- Sets ---

void TSoundContoller::LoadSceneSoundScripts(const TString& scene, bool& run)
{
    // Stays false when there is no window script or when level1 has no scene name; the caller then
    // starts nothing.
    run = false;
    TWindowScript* script = WindowScript();
    if (script == nullptr)
        return;
    // The ISpy view of a scene shares that scene's script: "ISpyHall" gives "Hall". The full name
    // still chooses the tables and the init function later.
    const TString base = ContainsISpy(scene) ? scene.Substr(4) : scene;
    const TString level = script->GetGlobalString("LevelName");
    if (level == TString("level1") && scene.IsEmpty())
        return;
    run = true;
    // The defaults run first so that the set's own script can replace the tables they leave. A
    // missing set script is no error: the defaults then stand.
    script->RunScriptFile(kDefaultSoundsScript);
    // In level1 each scene has its own script, as in "scripts/levels/level1/Hall/sounds.lua";
    // another level has one for all its scenes, as in "scripts/levels/level2/sounds.lua".
    const TString setScript = level == TString("level1") ? TString::Format("scripts/levels/level1/%s/sounds.lua", base)
                                                         : TString::Format("scripts/levels/%s/sounds.lua", level);
    if (FileExists(setScript))
        script->RunScriptFile(setScript);
}

void TSoundContoller::ReadMusicList(const TString& scene)
{
    // Cleared before the early returns, so a scene without a music table does not inherit the
    // names of the last one.
    mMusicNames.clear();
    TWindowScript* script = WindowScript();
    if (script == nullptr)
        return;
    const std::unique_ptr<TLuaTable> list = script->GetGlobalTable(ContainsISpy(scene) ? "ISpyMusics" : "Musics");
    if (!list)
        return;
    const size_t count = list->GetLength();
    const size_t capacity = TFlavour::Current().SceneMusicNameCapacity();
    // Lua lists count from 1. A capacity of 0 means no limit, and items that are not tables are
    // skipped without using up capacity.
    for (size_t i = 1; i <= count && (capacity == 0 || mMusicNames.size() < capacity); ++i) {
        if (const std::unique_ptr<TLuaTable> entry = list->GetTable(static_cast<double>(i)))
            mMusicNames.push_back(entry->GetString("music", TString()));
    }
}

void TSoundContoller::ReadAmbients(const TString& scene)
{
    TWindowScript* script = WindowScript();
    if (script == nullptr)
        return;
    const std::unique_ptr<TLuaTable> list = script->GetGlobalTable(ContainsISpy(scene) ? "ISpyAmbients" : "Ambients");
    if (!list)
        return;
    const size_t count = list->GetLength();
    for (size_t i = 1; i <= count; ++i) {
        const std::unique_ptr<TLuaTable> entry = list->GetTable(static_cast<double>(i));
        if (!entry)
            continue;
        // An item may leave fields out: no period makes it a looping sound, the volume is then
        // full, and the group is music.
        AddAmbient(entry->GetString("sound", TString()), static_cast<float>(entry->GetNumber("period", 0.0)),
                   static_cast<float>(entry->GetNumber("volume", 1.0)),
                   static_cast<float>(entry->GetNumber("phase", 0.0)),
                   static_cast<int32_t>(entry->GetNumber("group", kSoundGroupMusic)));
    }
}

void TSoundContoller::RunSoundsInit(const TString& scene)
{
    TWindowScript* script = WindowScript();
    if (script == nullptr || scene.IsEmpty())
        return;
    // Looks up the function by the full scene name, such as "Hall_SoundsInit". It runs after the
    // tables are read and before the entries start.
    if (const std::unique_ptr<TLuaFunction> init = script->GetGlobalFunction(scene + "_SoundsInit"))
        init->Call(0, 0);
}

bool TSoundContoller::StartSceneSounds(const TString& scene, float fade)
{
    // Held above 0 while the scripts and the init function run, so that a StopAll from inside them
    // retires this object rather than deleting it.
    ++mScriptDepth;
    bool run = false;
    LoadSceneSoundScripts(scene, run);
    if (run && !mStopped) {
        ReadMusicList(scene);
        ReadAmbients(scene);
        RunSoundsInit(scene);
    }
    --mScriptDepth;
    // A script may have stopped this controller: its set is not started.
    if (!run || mStopped)
        return false;
    for (TAmbientEntry& entry : mAmbients) {
        // Starts what is due now. A looping ambient without a phase has countdown 0 and starts
        // with the fade; a periodic one waits for its first countdown in StepAmbients. An entry
        // kept from the last scene has its instance and plays on undisturbed.
        if (entry.mActive && !entry.mInstance && entry.mCountdown <= 0.0f) {
            StartAmbient(entry, !entry.mPeriodic, fade);
            entry.mCountdown = RandomPeriod(entry.mPeriod);
        }
    }
    if (!mMusicNames.empty()) {
        // Both ends of the range can be drawn: with three names the pick is 0, 1 or 2. One piece
        // is played per scene start.
        const int32_t pick = MtRandomRange(SoundRandom(), 0, static_cast<int32_t>(mMusicNames.size()) - 1);
        PlayMusic(mMusicNames[static_cast<size_t>(pick)], fade);
    }
    return true;
}

// Changes scenes without restarting shared sounds: everything is marked inactive, the new set
// marks what it names active again, and what stays inactive fades out.
void TSoundContoller::MorphToScene(const TString& scene, float fadeOut, float fadeIn)
{
    for (TAmbientEntry& entry : mAmbients)
        entry.mActive = false;
    for (TMusicEntry& entry : mMusics)
        entry.mActive = false;
    // The result is not needed. When no scripts ran, nothing was marked active again, so the old
    // set simply fades out.
    StartSceneSounds(scene, fadeIn);
    if (mStopped)
        return;
    for (auto it = mMusics.begin(); it != mMusics.end();) {
        if (!it->mActive && it->mInstance) {
            StopInstance(it->mInstance, fadeOut);
            it = mMusics.erase(it);
        } else {
            ++it;
        }
    }
    // Unlike music, the ambient entries stay in the list, inactive and without an instance, so a
    // later scene that names them reuses the loaded sound.
    for (TAmbientEntry& entry : mAmbients) {
        if (!entry.mActive && entry.mInstance) {
            StopInstance(entry.mInstance, fadeOut);
            entry.mInstance.reset();
        }
    }
}

// Stops the whole set and forgets it, so the next step has nothing to start again.
bool TSoundContoller::FadeOutSounds(float fade)
{
    for (TMusicEntry& entry : mMusics)
        StopInstance(entry.mInstance, fade);
    mMusics.clear();
    for (TAmbientEntry& entry : mAmbients) {
        if (entry.mInstance) {
            entry.mActive = false;
            StopInstance(entry.mInstance, fade);
            entry.mInstance.reset();
        }
    }
    mAmbients.clear();
    return true;
}

// Stops the music and the ambients of the music group. Ambients of other groups play on, and the
// stopped entries stay listed but inactive so that the step does not restart them.
bool TSoundContoller::FadeOutAmbients(float fade)
{
    for (TMusicEntry& entry : mMusics)
        StopInstance(entry.mInstance, fade);
    mMusics.clear();
    for (TAmbientEntry& entry : mAmbients) {
        if (entry.mGroup == kSoundGroupMusic && entry.mInstance) {
            entry.mActive = false;
            StopInstance(entry.mInstance, fade);
            entry.mInstance.reset();
        }
    }
    return true;
}

// --- Ambients ---

TSoundContoller::TAmbientEntry* TSoundContoller::FindAmbient(const TString& name)
{
    for (TAmbientEntry& entry : mAmbients)
        if (entry.mName == name)
            return &entry;
    return nullptr;
}

void TSoundContoller::StartAmbient(TAmbientEntry& entry, bool loop, float fade)
{
    // May leave the entry without an instance. StepAmbients then tries again at its next pass for
    // an active looping entry.
    entry.mInstance = entry.mSound ? entry.mSound->Play(loop, fade) : nullptr;
    if (entry.mInstance)
        entry.mInstance->SetVolume(entry.mVolume * mDuckFactor);
}

// Adds an entry or brings a listed one back; names are unique in the list. It starts nothing
// itself: StartSceneSounds or the step does.
bool TSoundContoller::AddAmbient(const TString& name, float period, float volume, float phase, int32_t group)
{
    // A known name takes the new volume and becomes active, but keeps its old period, group and
    // countdown, since its sound is already loaded for them.
    if (TAmbientEntry* existing = FindAmbient(name)) {
        if (!existing->mSound)
            return false;
        if (existing->mInstance)
            existing->mInstance->SetVolume(volume * mDuckFactor);
        existing->mActive = true;
        existing->mVolume = volume;
        return true;
    }
    if (const size_t capacity = TFlavour::Current().SceneAmbientCapacity(); capacity != 0 && mAmbients.size() >= capacity)
        return false;
    const TString soundName = period == 0.0f ? TString::Format("audio/ambients/%s.ogg?group=%d", name, group)
                                             : TString::Format("audio/ambients/%s.ogg?inmemory?group=%d", name, group);
    // A periodic sound is loaded at once, as its period needs its length now; a looping one
    // loads on the loader and starts once loaded.
    const bool periodic = period != 0.0f;
    std::shared_ptr<TSound> sound = TSound::Get(soundName, periodic);
    if (!sound)
        return false;
    TAmbientEntry entry;
    entry.mName = name;
    entry.mSound = sound;
    entry.mGroup = group;
    entry.mVolume = volume;
    const float length = periodic ? sound->GetDuration() : 0.0f;
    entry.mPeriodic = periodic;
    // Stretched so that a repeat does not begin before the last one has ended: a period of 5 with
    // a sound of length 4 becomes 6.
    entry.mPeriod = entry.mPeriodic ? std::max(period, 1.5f * length) : 0.0f;
    // A phase sets the first wait exactly. Without one, a periodic sound waits a full random
    // period and a looping one gets 0.
    entry.mCountdown = phase > 0.0f ? phase : RandomPeriod(entry.mPeriod);
    mAmbients.push_back(std::move(entry));
    return true;
}

bool TSoundContoller::PlaySceneAmbient(const TString& name, float fade)
{
    TAmbientEntry* entry = FindAmbient(name);
    if (entry == nullptr)
        return false;
    // An entry that already holds an instance is left as it is and still counts as success.
    if (!entry->mInstance) {
        StartAmbient(*entry, !entry->mPeriodic, fade);
        entry->mCountdown = RandomPeriod(entry->mPeriod);
    }
    return true;
}

void TSoundContoller::RemoveAmbient(const TString& name, float fade)
{
    for (auto it = mAmbients.begin(); it != mAmbients.end();) {
        if (it->mName == name) {
            StopInstance(it->mInstance, fade);
            it = mAmbients.erase(it);
        } else {
            ++it;
        }
    }
}

void TSoundContoller::SetAmbientVolume(const TString& name, float volume)
{
    if (name.IsEmpty())
        return;
    TAmbientEntry* entry = FindAmbient(name);
    if (entry == nullptr)
        return;
    // The entry keeps the volume without ducking; the product goes to the instance. At volume 0.8
    // and duck factor 0.5 it plays at 0.4 and returns to 0.8 by itself.
    entry->mVolume = std::clamp(volume, 0.0f, 1.0f);
    if (entry->mInstance)
        entry->mInstance->SetVolume(entry->mVolume * mDuckFactor);
}

void TSoundContoller::StepAmbients(float delta)
{
    for (TAmbientEntry& entry : mAmbients) {
        // Set at each step, for inactive entries as well, so that a change of the duck factor
        // reaches whatever is still held.
        if (entry.mInstance)
            entry.mInstance->SetVolume(mDuckFactor * entry.mVolume);
        if (!entry.mActive)
            continue;
        if (entry.mPeriodic) {
            entry.mCountdown -= delta;
            // The next wait counts from the start of the sound, not from its end, which is why
            // AddAmbient ties the period to the length.
            if (entry.mCountdown <= 0.0f) {
                StartAmbient(entry, false, 0.0f);
                entry.mCountdown = RandomPeriod(entry.mPeriod);
            }
        } else if (!entry.mInstance) {
            StartAmbient(entry, true, 0.0f);
        }
    }
}

// --- Music ---

TSoundContoller::TMusicEntry* TSoundContoller::FindMusic(const TString& name)
{
    for (TMusicEntry& entry : mMusics)
        if (entry.mName == name)
            return &entry;
    return nullptr;
}

// Starts a piece, or fades a listed one back to full volume without restarting it. MorphToScene
// relies on this to carry music shared by two scenes across the change.
void TSoundContoller::PlayMusic(const TString& name, float fade)
{
    if (TMusicEntry* existing = FindMusic(name); existing != nullptr && existing->mSound) {
        existing->mActive = true;
        // The fade begins at the volume reached so far, so interrupting an earlier fade makes no
        // jump.
        existing->mFadeStart = existing->mVolume;
        existing->mFadeTarget = 1.0f;
        existing->mFadeElapsed = 0.0f;
        existing->mFadeDuration = fade;
        existing->mFading = true;
        return;
    }
    if (const size_t capacity = TFlavour::Current().MusicEntryCapacity(); capacity != 0 && mMusics.size() >= capacity)
        return;
    const TString soundName = TString::Format("audio/music/%s.ogg", name) + SoundGroupSuffix(kSoundGroupMusic);
    std::shared_ptr<TSound> sound = TSound::Get(soundName, false);
    if (!sound)
        return;
    TMusicEntry entry;
    entry.mName = name;
    entry.mSound = sound;
    // A new piece leaves its fade-in to the sound itself; the entry's own fade fields serve pieces
    // that are already listed.
    entry.mInstance = sound->Play(true, fade);
    if (entry.mInstance)
        entry.mInstance->SetVolume(1.0f);
    mMusics.push_back(std::move(entry));
}

void TSoundContoller::StepMusic(float delta)
{
    for (auto it = mMusics.begin(); it != mMusics.end();) {
        TMusicEntry& entry = *it;
        if (!entry.mInstance) {
            ++it;
            continue;
        }
        if (!entry.mFading) {
            entry.mInstance->SetVolume(mDuckFactor * entry.mVolume);
            ++it;
            continue;
        }
        entry.mFadeElapsed += delta;
        // Tested before dividing, so a fade of length 0 lands on its target at the first step
        // instead of dividing by 0.
        if (entry.mFadeElapsed >= entry.mFadeDuration) {
            entry.mFading = false;
            entry.mFadeElapsed = entry.mFadeDuration;
            if (entry.mFadeTarget == 0.0f) {
                entry.mInstance->Stop(0.0f);
                // Erasing already yields the next entry, so the loop must go on without advancing;
                // the reference to the old entry is dead from here.
                it = mMusics.erase(it);
                continue;
            }
            entry.mVolume = entry.mFadeTarget;
        } else {
            const float t = entry.mFadeElapsed / entry.mFadeDuration;
            // A fade from 0.4 to 1 over 2, after 0.5, has t = 0.25 and gives 0.75 * 0.4 + 0.25 * 1
            // = 0.55.
            entry.mVolume = (1.0f - t) * entry.mFadeStart + t * entry.mFadeTarget;
        }
        entry.mInstance->SetVolume(entry.mVolume * mDuckFactor);
        ++it;
    }
}

// --- Named sounds ---

std::shared_ptr<TSoundInstance> TSoundContoller::PlaySound(const TString& name, bool loop, float fade)
{
    std::shared_ptr<TSound> sound = FindSound(name);
    if (!sound)
        sound = TSound::Get(name, false);
    if (!sound)
        return nullptr;
    // Kept under the exact name passed in, group suffix included; StopSound and FindSound need
    // that same text.
    mNamedSounds[name] = sound;
    return sound->Play(loop, fade);
}

bool TSoundContoller::StopSound(const TString& name, float fade)
{
    const auto found = mNamedSounds.find(name);
    if (found == mNamedSounds.end())
        return false;
    // Stops through the sound, not through the instance PlaySound returned, then forgets the name;
    // a second call answers false.
    found->second->Stop(fade);
    mNamedSounds.erase(found);
    return true;
}

std::shared_ptr<TSound> TSoundContoller::FindSound(const TString& name) const
{
    const auto found = mNamedSounds.find(name);
    return found != mNamedSounds.end() ? found->second : nullptr;
}

// --- Ducking and the step ---

void TSoundContoller::Duck(float factor, float hold)
{
    mDuckTarget = std::clamp(factor, 0.0f, 1.0f);
    // Starting from the present factor lets a new duck take over in the middle of another without
    // a jump.
    mDuckStart = mDuckFactor;
    mDuckHold = hold;
    mDuckElapsed = 0.0f;
}

bool TSoundContoller::Animate()
{
    // Read first: an inactive game's timer restarts and reports nothing.
    const float delta = mTimer.GetElapsed();
    // A pause dialog holds the sets where they are: no fades, no ambient comes round.
    if (!gGameActive || IsGameHeldByPause())
        return true;
    if (mDuckHold <= 0.0f) {
        if (mDuckFactor < 1.0f) {
            // The hold has run out while still ducked: climb back to 1, with a hold just as long
            // as the ramp needs.
            Duck(1.0f, kDuckRamp);
        } else {
            mDuckHold = 0.0f;
            mDuckStart = mDuckTarget = mDuckFactor;
        }
    } else {
        mDuckHold -= delta;
        mDuckElapsed += delta;
        // The ramp runs inside the hold. From 1 towards 0.4, halfway through the ramp gives 1 -
        // 0.6 * 0.5 = 0.7; a hold shorter than the ramp turns back before reaching the target.
        mDuckFactor = mDuckStart + (mDuckTarget - mDuckStart) * std::clamp(mDuckElapsed / kDuckRamp, 0.0f, 1.0f);
    }
    StepMusic(delta);
    StepAmbients(delta);
    return true;
}

// --- Group levels ---

float TSoundContoller::GetGroupEnable(int group) const
{
    // A group outside the table counts as enabled, so that it does not change the product in
    // SetGroupLevel.
    return group >= 0 && group < kGroupCount ? mGroupEnable[static_cast<size_t>(group)] : 1.0f;
}

float TSoundContoller::GetGroupFactor(int group) const
{
    return group >= 0 && group < kGroupCount ? mGroupFactor[static_cast<size_t>(group)] : 1.0f;
}

// Sends level * enable * factor to the manager: a music level of 0.8 with factor 0.5 plays at 0.4.
// While a movie mutes the group, enable is 0 and the result stays 0.
void TSoundContoller::SetGroupLevel(int group, float level)
{
    TSoundManager* manager = TSoundManager::Instance();
    const auto apply = [&](int g) {
        // The plain level is kept, without enable and factor, so that RestoreAfterMovie can apply
        // it again.
        if (g >= 0 && g < kGroupCount)
            mGroupLevel[static_cast<size_t>(g)] = level;
        if (manager != nullptr)
            manager->SetGroupVolume(g, level * GetGroupEnable(g) * GetGroupFactor(g));
    };
    // Effects and movie share one level: setting either sets both.
    if (group == kSoundGroupEffects || group == kSoundGroupMovie) {
        apply(kSoundGroupEffects);
        apply(kSoundGroupMovie);
    } else {
        apply(group);
    }
}

// Leaves the movie group as the one audible group. The levels in mGroupLevel are not touched, and
// RestoreAfterMovie must follow to lift the mute.
void TSoundContoller::MuteForMovie()
{
    TSoundManager* manager = TSoundManager::Instance();
    for (int g = 0; g < kGroupCount; ++g) {
        const float enable = g == kSoundGroupMovie ? 1.0f : 0.0f;
        mGroupEnable[static_cast<size_t>(g)] = enable;
        if (manager != nullptr)
            manager->SetGroupVolume(g, manager->GetOwnGroupVolume(g) * enable);
    }
}

void TSoundContoller::RestoreAfterMovie()
{
    TSoundContoller* controller = Existing();
    if (controller == nullptr)
        return;
    // Must come before the levels are set, since SetGroupLevel multiplies by these values and
    // would send 0 again.
    controller->mGroupEnable.fill(1.0f);
    // The player's levels when there are profiles; else effects and music get back what they had.
    if (TSettings* settings = TSettings::Instance()) {
        controller->SetGroupLevel(kSoundGroupEffects, settings->GetSoundVolume());
        controller->SetGroupLevel(kSoundGroupMusic, settings->GetMusicVolume());
        return;
    }
    const std::array<float, kGroupCount> levels = controller->mGroupLevel;
    controller->SetGroupLevel(kSoundGroupEffects, levels[kSoundGroupEffects]);
    controller->SetGroupLevel(kSoundGroupMusic, levels[kSoundGroupMusic]);
}

// --- Master fade and names ---

void StartMasterVolumeFade(bool fadeIn, float seconds)
{
    // Replaces a fade under way and runs from the full end of its range, 0 for in and 1 for out,
    // whatever the volume is now. Nothing is heard of it until the next update.
    gMasterFade.mDirection = fadeIn ? 1 : -1;
    gMasterFade.mDuration = seconds;
    gMasterFade.mElapsed = 0.0f;
}

void UpdateMasterVolumeFade(float seconds)
{
    if (gMasterFade.mDirection == 0)
        return;
    gMasterFade.mElapsed += seconds;
    // Copied because the end of the fade clears the field below, while the last volume still
    // depends on the direction.
    const int direction = gMasterFade.mDirection;
    // A fade of no length ends at once rather than dividing by it.
    const bool instant = !(gMasterFade.mDuration > 0.0f);
    // Fading out over 2 seconds, after 0.5 the share is 0.25 and the volume 0.75.
    float p = instant ? 1.0f : gMasterFade.mElapsed / gMasterFade.mDuration;
    if (instant || p > 1.0f) {
        p = 1.0f;
        gMasterFade.mDirection = 0;
    }
    if (TSoundManager* manager = TSoundManager::Instance())
        manager->SetMasterVolume(direction > 0 ? p : 1.0f - p);
}

bool IsMasterVolumeFading()
{
    return gMasterFade.mDirection != 0;
}

TString SoundGroupSuffix(TSoundGroup group)
{
    return TString::Format("?group=%d", static_cast<int>(group));
}

TString GetPlaySoundGroupSuffix()
{
    int type = 0;
    if (TWindowScript* script = WindowScript()) {
        type = static_cast<int>(script->GetGlobalNumber("PlaySoundType"));
        // Reset after reading, so the script's choice holds for one sound and the next falls back
        // to effects.
        script->SetGlobalNumber("PlaySoundType", 0);
    }
    return SoundGroupSuffix(type == 1 || type == 2 ? kSoundGroupMusic : kSoundGroupEffects);
}

void PlayRandomSound(MtRandom& random, const TString& pattern, int count)
{
    if (pattern.IsEmpty())
        return;
    // The pattern takes one integer, drawn from 1 to count with both ends included: "step%d.ogg"
    // with 3 gives step1, step2 or step3.
    const TString name = TString::Format(pattern, MtRandomRange(random, 1, count));
    if (name.IsEmpty())
        return;
    // The suffix is fetched only here, so an empty pattern or name leaves the script's
    // PlaySoundType for the next sound.
    TSoundContoller::Instance().PlaySound(name + GetPlaySoundGroupSuffix(), false, 0.0f);
}

// Puts the sound in the movie group, the one MuteForMovie leaves audible.
TString AppendGroupSuffix(const TString& name)
{
    return name + SoundGroupSuffix(kSoundGroupMovie);
}
