// TSoundContoller: the game's layer over the engine's sound manager. Every scene plays its own
// sound set, read from Lua sound scripts: looping music picked at random, ambient loops and ambient
// one-shots that recur after a randomised period. Sets morph into each other with shared tracks
// playing on; voice-overs duck music and ambients; scripts play and stop named sounds; group
// levels follow the player's options; a movie mutes music and effects while its own sound plays.
// Also the process-wide master-volume fade. Main thread only; voices are shared with the sound
// thread, which the sound manager's own lock protects.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/foundation/tsingleton.h"
#include "core/foundation/tstring.h"
#include "core/foundation/ttask.h"
#include "game/base/tgametimer.h"

namespace LF50 {
class MtRandom;
class TSound;
class TSoundInstance;
class TTaskList;
} // namespace LF50

// The sound manager's volume groups, numbered as the sounds' "?group=" option and the scripts'
// ambient groups number them.
enum TSoundGroup : int32_t {
    kSoundGroupEffects = 0,
    kSoundGroupMusic = 1,
    // A movie's own sound; its level follows the effects level.
    kSoundGroupMovie = 2,
};

// The class name is spelt so. Its singleton slot owns it and never deletes it at exit, so that a
// controller the shutdown did not stop never ends after the timers and the sound layer it uses.
class TSoundContoller : public LF50::TAnimTask, private LF50::TSingleton<TSoundContoller> {
public:
    static constexpr int32_t kStepPeriodMs = 20;
    // The music entries held at most (the flavour's capacity, the same in both programs).
    static constexpr size_t kMaxMusics = 48;
    // Seconds of every duck ramp.
    static constexpr float kDuckRamp = 0.4f;
    static constexpr int kGroupCount = 3;

    struct TAmbientEntry {
        LF50::TString mName;
        std::shared_ptr<LF50::TSound> mSound;
        // The voice last started; an earlier one of a periodic ambient plays out on its own.
        std::shared_ptr<LF50::TSoundInstance> mInstance;
        bool mActive = true;
        float mPeriod = 0.0f; // seconds; 0 for a loop
        float mVolume = 1.0f;
        bool mPeriodic = false;
        float mCountdown = 0.0f; // seconds to the next start
        int32_t mGroup = kSoundGroupMusic;
    };

    struct TMusicEntry {
        LF50::TString mName;
        std::shared_ptr<LF50::TSound> mSound;
        std::shared_ptr<LF50::TSoundInstance> mInstance;
        bool mActive = true;
        bool mFading = false;
        float mVolume = 1.0f;
        float mFadeStart = 1.0f;
        float mFadeTarget = 1.0f;
        float mFadeElapsed = 0.0f;
        float mFadeDuration = 0.0f;
    };

    // The controller, made when missing: it registers its Lua functions on the window script and
    // schedules its step every 20 ms on the window manager's task list (the platform's).
    static TSoundContoller& Instance();
    // The controller, or null; never makes one.
    using LF50::TSingleton<TSoundContoller>::Existing;
    using LF50::TSingleton<TSoundContoller>::Exists;
    // Stops every set sound at once and deletes the controller; nothing without one. Its Lua
    // functions answer nothing from then on, until a new controller binds them again. A controller
    // stopped by a script that one of its own calls runs is deleted once that call has returned.
    static void StopAll();
    // Deletes a controller that StopAll retired while one of its calls ran scripts, once no such
    // call is on the stack (the outermost caller's job; the Lua functions do it).
    static void ReleaseRetired();
    // Audio_KillSounds: StopAll, every playing voice stopped, a new controller.
    static void KillSounds();
    // True when the sound manager has an open audio device.
    static bool IsDeviceAvailable();
    // Gives the groups their enable back after a movie; nothing without a controller.
    static void RestoreAfterMovie();
    // How many controllers are scheduled on a task list (one at most).
    static size_t ScheduledCount();

    ~TSoundContoller() override;
    TSoundContoller(const TSoundContoller&) = delete;
    TSoundContoller& operator=(const TSoundContoller&) = delete;

    // Runs the scene's sound scripts and starts its set with a fade-in of fade seconds; false when
    // level "level1" is asked for no scene.
    bool StartSceneSounds(const LF50::TString& scene, float fade);
    // The scene's set replaces the current one; what both share plays on.
    void MorphToScene(const LF50::TString& scene, float fadeOut, float fadeIn);
    // Stops the music and every ambient with fade seconds and forgets them.
    bool FadeOutSounds(float fade);
    // Stops the music and the ambients of the music group with fade seconds; other ambients play on.
    bool FadeOutAmbients(float fade);

    // A new or re-activated ambient; period 0 loops, else it recurs after period to 1.1 x period
    // seconds (at least 1.5 x the sound's length); phase > 0 is the delay of its first start.
    // False when the sound does not exist, or a new ambient finds the list at the flavour's
    // capacity.
    bool AddAmbient(const LF50::TString& name, float period, float volume, float phase, int32_t group);
    bool PlaySceneAmbient(const LF50::TString& name, float fade);
    void RemoveAmbient(const LF50::TString& name, float fade);
    void SetAmbientVolume(const LF50::TString& name, float volume);

    // Starts a track of the music folder, or fades a known one back to full volume.
    void PlayMusic(const LF50::TString& name, float fade);

    // Plays a sound by its full name (options included) and keeps it under that name.
    std::shared_ptr<LF50::TSoundInstance> PlaySound(const LF50::TString& name, bool loop, float fade);
    // Stops every voice of the named sound and forgets it; false when none is kept.
    bool StopSound(const LF50::TString& name, float fade);
    std::shared_ptr<LF50::TSound> FindSound(const LF50::TString& name) const;

    // Ramps music and ambients to factor over 0.4 s and keeps them there for hold seconds.
    void Duck(float factor, float hold);

    // The sound manager's volume of the group: level x enable x factor; effects and movie sound
    // together.
    void SetGroupLevel(int group, float level);
    // Mutes effects and music for a movie's own sound.
    void MuteForMovie();

    // p + r / 1000 with r uniform in [0, trunc(p x 100)].
    float RandomPeriod(float period);

    // One step, while the game is active: the duck ramp, then the music and the ambients.
    bool Animate() override;

    float GetDuckFactor() const { return mDuckFactor; }
    const std::vector<TAmbientEntry>& GetAmbients() const { return mAmbients; }
    const std::vector<TMusicEntry>& GetMusics() const { return mMusics; }
    const std::vector<LF50::TString>& GetMusicNames() const { return mMusicNames; }
    float GetGroupEnable(int group) const;
    float GetGroupFactor(int group) const;
    // The serial the Lua functions are bound to.
    uint64_t GetSerial() const { return mSerial; }

private:
    friend class LF50::TSingleton<TSoundContoller>;
    class TStepRelay;

    TSoundContoller();
    void RegisterLua();
    void Schedule();
    void LoadSceneSoundScripts(const LF50::TString& scene, bool& run);
    void ReadMusicList(const LF50::TString& scene);
    void ReadAmbients(const LF50::TString& scene);
    void RunSoundsInit(const LF50::TString& scene);
    void StartAmbient(TAmbientEntry& entry, bool loop, float fade);
    void StepMusic(float delta);
    void StepAmbients(float delta);
    TAmbientEntry* FindAmbient(const LF50::TString& name);
    TMusicEntry* FindMusic(const LF50::TString& name);

    std::vector<TAmbientEntry> mAmbients;
    std::vector<LF50::TString> mMusicNames;
    std::vector<TMusicEntry> mMusics;
    TGameTimer mTimer;
    float mDuckStart = 1.0f;
    float mDuckTarget = 1.0f;
    float mDuckFactor = 1.0f;
    float mDuckHold = 0.0f;
    float mDuckElapsed = 0.0f;
    std::map<LF50::TString, std::shared_ptr<LF50::TSound>> mNamedSounds;
    std::array<float, kGroupCount> mGroupEnable{1.0f, 1.0f, 1.0f};
    std::array<float, kGroupCount> mGroupFactor{1.0f, 1.0f, 1.0f};
    // The level each group was last given, restored after a movie until the player's levels are
    // read from the profiles.
    std::array<float, kGroupCount> mGroupLevel{1.0f, 1.0f, 1.0f};
    uint64_t mSerial = 0;
    // Calls on the stack that run scripts; StopAll then retires the controller instead of
    // deleting it, and the calls end early.
    int mScriptDepth = 0;
    bool mStopped = false;
    // The task on the list that steps this controller; the list owns it, so a list cleared at
    // shutdown never deletes the controller.
    TStepRelay* mRelay = nullptr;
};

// The generator of the ambient periods and the music picks; seeded once from the clock, or by
// SeedSoundRandom (tests).
LF50::MtRandom& SoundRandom();
void SeedSoundRandom(uint32_t seed);

// Starts the master-volume fade: in from 0 to 1, or out from 1 to 0, over seconds.
void StartMasterVolumeFade(bool fadeIn, float seconds);
// Advances the master-volume fade by seconds (the game's step); a fade of 0 s or less ends at its
// first step.
void UpdateMasterVolumeFade(float seconds);
// Whether a master-volume fade runs.
bool IsMasterVolumeFading();

// The sound-name option that puts a sound in the group: "?group=" and its number.
LF50::TString SoundGroupSuffix(TSoundGroup group);
// The music group's "?group=1" when the window script's PlaySoundType is 1 or 2, else the
// effects group's "?group=0"; PlaySoundType is set back to 0.
LF50::TString GetPlaySoundGroupSuffix();
// Plays the pattern filled with a number from 1 to count drawn from random, in the group of
// GetPlaySoundGroupSuffix; nothing for an empty pattern. A count of 1 draws too, so that the
// generator's sequence does not depend on the count.
void PlayRandomSound(LF50::MtRandom& random, const LF50::TString& pattern, int count);
// The name with the movie group's "?group=2".
LF50::TString AppendGroupSuffix(const LF50::TString& name);
