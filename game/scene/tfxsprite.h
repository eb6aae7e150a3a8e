// TFxSprite: a scene-graph sprite carrying its own Lua particle effect. It publishes where it is
// drawn, which way is up and how long it has run to its script (dLocus, dUp, dTotalTime), holds
// the user data sources its script registers, nests child effects made by the script's CreateFx,
// and saves the values of its user sources with those of its child effects.
// TFxSpriteAnimTask: the one shared task that advances every effect sprite in fixed 12 ms steps
// on the game's pausable time.
//
// Depends on: the engine's sprites and particle system, the game's data sources and particle
// functions, the game timer and the save buffer. Main thread only: creation, the Lua calls, the
// task and drawing all run on it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string_view>

#include "core/foundation/tstring.h"
#include "core/luaparticlesystem.h"
#include "core/render/tsprite.h"
#include "game/anim/tbaseanitask.h"
#include "game/base/tserializeentity.h"
#include "game/scene/emitterdatasources.h"

class TFxSpriteAnimTask;

class TFxSprite final : public LF50::TSprite, public TSerializeEntity {
public:
    LF50_CLASS_PROTOCOL

    // The length of one effect step.
    static constexpr int32_t kStepMs = 12;
    // The longest fast-forward run at one step: longer ones would stall the game for minutes.
    static constexpr uint32_t kMaxFastForwardMs = 60000;

    // A sprite of the layer whose script is the effect file (relative to the asset folders),
    // stepped by the task (null: the shared task). Nothing is loaded for an empty name; a
    // script that does not load leaves a sprite that draws but never steps.
    static std::shared_ptr<TFxSprite> Create(int32_t layer, const LF50::TString& fileName,
                                             TFxSpriteAnimTask* task = nullptr);
    ~TFxSprite() override;

    // Loads the effect script after adding the sprite's data sources and the game's functions,
    // then enters the sprite in the task's set. True for an empty name (nothing to load); false
    // when the script does not load.
    bool InitParticleSystem(const LF50::TString& fileName, TFxSpriteAnimTask* task);

    // Sets the script global gActive here and in the direct child effects.
    void SetActive(bool active);
    // Runs the text in this sprite's script, then in each direct child effect's, in child order;
    // errors are logged by the script host.
    void DoLuaString(const LF50::TString& text);
    // Freezes or resumes stepping here and in every effect below, through effect children only.
    void SetSuspended(bool suspended);
    bool IsSuspended() const { return mSuspended; }

    // Whether this sprite itself holds a user source of the name.
    bool HasDataSource(const LF50::TString& name) const;
    // This sprite's source of the name, else the first found among the child effects, depth
    // first in child order; empty when none holds it.
    std::shared_ptr<TExternalEmitterUserData> FindDataSource(const LF50::TString& name) const;
    // The user sources this sprite itself holds.
    size_t GetDataSourceCount() const { return mSources.size(); }
    // A user source of count copies of value under the name. False, with a log line, for a
    // name this sprite holds already or a count outside 1..4 (a source is one stack entry).
    bool RegisterDataSource(const LF50::TString& name, uint8_t count, float value);

    // Publishes the world position and up direction to the script, marks the sprite drawn, and
    // draws the children of negative layers, its texture, its particles (at the world alpha,
    // clamped to 0..1) and the other children.
    void Draw(const LF50::TWindowTransform& parent, int32_t depth = kAllDepths) override;
    // One step of the task: nothing before the first draw or while suspended; else a pending
    // fast-forward in whole 12 ms updates (the rest dropped), then one regular update.
    void Step();
    // Adds milliseconds run at the next step (saturating); more than kMaxFastForwardMs runs
    // kMaxFastForwardMs.
    void FastForward(uint32_t ms);

    // The record: the user sources in byte order of their names (count, then each name and its
    // values), then each child effect's record in child order, with no count before them.
    void Serialize(TBuffer& buffer) override;
    // Reads the record into the sources and the child effects present now. A source record of a
    // refused count is skipped with a log line, the source keeping its values; a missing source
    // is created and registered. False, with one log line and what was read kept, when the
    // buffer runs short.
    bool Deserialize(TBuffer& buffer) override;

    const LF50::TString& GetFileName() const { return mFileName; }
    const LF50::TString& GetFolder() const { return mFolder; }
    // Effect time in seconds: 0.012 per update run.
    float GetTotalTime() const { return mTotalTime.Seconds(); }
    uint32_t GetPendingMilliseconds() const { return mPendingMs; }
    LF50::TLuaParticleSystem& GetParticleSystem() { return mParticles; }
    const TEmitterLocus& GetLocus() const { return mLocus; }
    const TEmitterUp& GetUp() const { return mUp; }

private:
    // Byte-wise, case-sensitive order of the names.
    struct TNameLess {
        bool operator()(const LF50::TString& a, const LF50::TString& b) const { return a.View() < b.View(); }
    };
    using TSourceMap = std::map<LF50::TString, std::shared_ptr<TExternalEmitterUserData>, TNameLess>;

    explicit TFxSprite(int32_t layer);
    // The texture, then the particles over it.
    void DrawOwn(const LF50::TWindowTransform& world);
    // Runs one update of the particle system and counts its time.
    void Update();
    // Calls visit with each child that is an effect sprite, in child order.
    template <class Visit>
    void ForEachEffectChild(Visit visit) const;

    TEmitterLocus mLocus;
    TEmitterUp mUp;
    TEmitterTime mTotalTime;
    // Updates run since construction; the total time is counted from it, not summed in floats.
    uint64_t mUpdates = 0;
    LF50::TLuaParticleSystem mParticles;
    LF50::TString mFileName;
    // Where the script's CreateFx looks for child effects.
    LF50::TString mFolder;
    TSourceMap mSources;
    bool mSuspended = false;
    bool mDrawn = false;
    uint32_t mPendingMs = 0;
};

class TFxSpriteAnimTask final : public TBaseAniTask {
public:
    // The period of the shared task.
    static constexpr int32_t kPeriodMs = 20;
    // The most steps a sprite takes in one run.
    static constexpr int32_t kMaxStepsPerRun = 4;

    TFxSpriteAnimTask() = default;
    // Clears the shared pointer when this task is the shared one.
    ~TFxSpriteAnimTask() override;

    // Steps every live, unfinished sprite of the set by the game time since the previous run, in
    // whole 12 ms steps, at most 4; drops expired and finished sprites (detaching a finished one
    // from its parent). False once the set is empty: the task list then deletes the task.
    bool Animate() override;

    // Enters the sprite; the task never keeps it alive.
    void Add(const std::shared_ptr<TFxSprite>& sprite);
    size_t GetSpriteCount() const { return mSprites.size(); }

private:
    std::set<std::weak_ptr<TFxSprite>, std::owner_less<std::weak_ptr<TFxSprite>>> mSprites;
};

// The shared task, made on first use: appended to the application's task list and run every
// 20 ms. Null, with a log line, while there is no task list to run it.
TFxSpriteAnimTask* GetFxSpriteAnimTask();
// The shared task when it exists; never makes one.
TFxSpriteAnimTask* FindFxSpriteAnimTask();
