// The achievements: counted goals described in a Lua file, moved by game events (listed beside
// their hook in game/base/uihooks.h) through their logics (game/ui/tachievementlogic.h), with
// their string-table texts, Lua callbacks and the per-player save record. TAchievementsManager is
// the registry; RegisterAchievementsLua gives the scripts its functions and constants. Main
// thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "core/foundation/tsingleton.h"
#include "core/foundation/tstring.h"
#include "game/anim/anifactory.h"
#include "game/base/uihooks.h"
#include "game/ui/tachievementlogic.h"

namespace LF50 {
class TLuaFunction;
class TLuaTable;
class TScript;
} // namespace LF50

class TBuffer;

class TAchievement {
public:
    TAchievement();
    virtual ~TAchievement();
    TAchievement(const TAchievement&) = delete;
    TAchievement& operator=(const TAchievement&) = delete;

    // Reads a description table (nothing for null): ids, counts, labels, callbacks, the global
    // logic and the events.
    virtual void ReadFromLua(LF50::TLuaTable* table);
    // count, maxCount, the global logic and the keyed logics.
    virtual void Serialize(TBuffer& buffer);
    // Replaces count and maxCount and reads the logics; false (buffer marked) at a short or bad
    // record, keeping what was read before it.
    virtual bool Deserialize(TBuffer& buffer);
    // The label for the count: default at 0, progress below maxCount, else completed.
    virtual LF50::TString GetTextId() const;
    // The label's text through FormatText; empty for an empty label.
    virtual LF50::TString GetText() const;
    // As GetTextId with the notice labels (the default label at 0).
    virtual LF50::TString GetAlertTextId() const;
    virtual LF50::TString GetAlertText() const;
    // Fills "<count>" and "<maxCount>".
    virtual LF50::TString FormatText(const LF50::TString& text) const;
    // count := 0, no callback.
    virtual void Reset();
    // One step up to maxCount: onComplete on the completing step, onIncrement on the others.
    virtual void Increment();
    // count := maxCount and onComplete, unless completed already.
    virtual void SetCompleted();
    // Routes the event's mask to the global logic or to the key's logic; nothing once completed.
    virtual void OnEvent(uint32_t eventId, const LF50::TString& key);
    virtual void OnIncrement();
    virtual void OnComplete();
    virtual std::unique_ptr<TAchievementLogic> CreateLogic();

    const LF50::TString& GetId() const { return mId; }
    uint32_t GetCount() const { return mCount; }
    uint32_t GetMaxCount() const { return mMaxCount; }
    bool IsCompleted() const { return mCount == mMaxCount; }
    bool IsInProgress() const { return mMaxCount > 1 && mCount > 0 && mCount < mMaxCount; }
    TAchievementLogic* GetGlobalLogic() const { return mGlobalLogic.get(); }
    // The logic of the key, or null.
    TAchievementLogic* FindLogic(const LF50::TString& key) const;
    size_t GetLogicCount() const { return mLogics.size(); }

private:
    // Calls the callback with the id; a copy runs, since the call may delete this achievement.
    void CallWithId(const LF50::TLuaFunction* callback) const;

    LF50::TString mId;
    uint32_t mCount = 0;
    uint32_t mMaxCount = 1;
    LF50::TString mDefaultTextId;
    LF50::TString mProgressTextId;
    LF50::TString mCompletedTextId;
    LF50::TString mAlertProgressTextId;
    LF50::TString mAlertCompletedTextId;
    std::unique_ptr<LF50::TLuaFunction> mOnIncrement;
    std::unique_ptr<LF50::TLuaFunction> mOnComplete;
    std::map<int32_t, uint32_t> mEvents;
    std::unique_ptr<TAchievementLogic> mGlobalLogic;
    std::map<LF50::TString, std::unique_ptr<TAchievementLogic>> mLogics;
};

// Counts a step each time maxEventsCount events fall within maxTime seconds of game time.
class TTimedAchievement : public TAchievement {
public:
    // Reads "maxTime" and "maxEventsCount" first, then the base keys.
    void ReadFromLua(LF50::TLuaTable* table) override;
    // Also "<seconds>" and "<minutes>" of maxTime ("%.0f") and "<maxEventsCount>".
    LF50::TString FormatText(const LF50::TString& text) const override;
    std::unique_ptr<TAchievementLogic> CreateLogic() override;

    float GetMaxTime() const { return mMaxTime; }
    int32_t GetMaxEventsCount() const { return mMaxEventsCount; }

private:
    float mMaxTime = 0.0f;
    int32_t mMaxEventsCount = 2;
};

// "Achievement" and "TimedAchievement".
class TAchievementsFactory : public TAbstractFactory<TAchievement> {
public:
    TAchievementsFactory();
};

// Its singleton slot owns it and never deletes it at exit, so that its logics' timers and Lua tables
// never end after what they use is gone; the player profiles delete it in order.
class TAchievementsManager : private LF50::TSingleton<TAchievementsManager> {
public:
    // Made on first use: no achievements, no script, no description.
    static TAchievementsManager& Instance();
    // Null before the first use and after Destroy.
    using LF50::TSingleton<TAchievementsManager>::Existing;
    // Deletes the registry (the player profiles do at shutdown); callbacks its deletion runs find
    // no registry.
    using LF50::TSingleton<TAchievementsManager>::Destroy;
    virtual ~TAchievementsManager();

    void SetScript(LF50::TScript* script) { mScript = script; }
    LF50::TScript* GetScript() const { return mScript; }

    // Runs the description file in the script and builds from its global "Achievements"; false
    // (registry empty) when the file does not run or the global is not a table.
    bool Init(const LF50::TString& fileName);
    // Builds from the description array, which the registry keeps for Rebuild; false for null.
    bool Build(std::unique_ptr<LF50::TLuaTable> table);
    // Builds again from the kept description (every count as described).
    void Rebuild();
    // Deletes every achievement; the description stays.
    void Clear();
    TAchievement* Find(const LF50::TString& id) const;
    // OnEvent of every achievement in id order.
    void SendEvent(uint32_t eventId, const LF50::TString& key);
    // Nothing without a description; else the count, then id and record in id order.
    void Serialize(TBuffer& buffer) const;
    // Nothing without a description; else reads records until an unknown id or a damaged record,
    // which stops the load (logged, false) keeping what was read.
    bool Deserialize(TBuffer& buffer);

    const std::map<LF50::TString, std::unique_ptr<TAchievement>>& GetAchievements() const { return mAchievements; }
    bool HasDescription() const { return mDescription != nullptr; }

private:
    friend class LF50::TSingleton<TAchievementsManager>;
    TAchievementsManager() = default;
    void BuildFromDescription();

    std::map<LF50::TString, std::unique_ptr<TAchievement>> mAchievements;
    LF50::TScript* mScript = nullptr;
    // Shared so that a build keeps its table even when a description callback replaces it.
    std::shared_ptr<LF50::TLuaTable> mDescription;
};

// Stores the script in the registry, registers the twelve Achievement_ functions in its Lua
// state and runs the texts of the event and action constants and of the Achievement and
// TimedAchievement constructors. The functions find the registry through Existing: once it is
// gone they log and answer their "no such achievement" results.
void RegisterAchievementsLua(LF50::TScript* script, TAchievementsManager& registry);

// Installs the hook through which the hidden-object scenes send their achievement events.
// Called once at start-up.
void InstallAchievementEventHook();
