// The anis that run Lua instead of changing a window themselves: TAction runs a global table of
// timed steps (on begin, on process, on end), TAniCommand runs one Lua text once its delay is
// over, TAniFunc calls a Lua function every frame for one window until it returns false. All run
// their Lua in the window script; its errors are logged there and never stop the ani. Main
// thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundation/tstring.h"
#include "game/base/tani.h"
#include "game/base/titemlink.h"
#include "game/base/windowlookup.h"

struct lua_State;

namespace LF50 {
class TLuaFunction;
class TScript;
} // namespace LF50

class TAction : public TAni {
public:
    static constexpr const char* kSaveName = "class TAction";

    TAction();
    ~TAction() override;

    // Reads "table" and loads it; false for an empty name or a global that is not a table.
    bool InitFromTable(LF50::TLuaTable& table) override;
    // Takes the steps and the duration from the global table of that name (entries that are
    // not tables are skipped); false, steps kept, when it is not a table. The current step
    // stays.
    bool LoadTable(const LF50::TString& name);
    // Begins, runs and ends the steps that the elapsed time has reached, in order.
    bool Process(float dt) override;
    // Elapsed to the end of the current step, so the next pass ends it.
    void SkipToStepEnd();
    bool Serialize(TBuffer& buffer) override;
    // Restores the step and the timing, then reloads the steps from the table.
    bool Deserialize(TBuffer& buffer) override;
    const char* GetSaveName() const override { return kSaveName; }

    const LF50::TString& GetTableName() const { return mTableName; }
    int32_t GetCurrentStep() const { return mCurrentStep; }
    int32_t GetStepCount() const { return static_cast<int32_t>(mSteps.size()); }

private:
    struct TStep {
        float time = 0.0f;
        std::unique_ptr<LF50::TLuaFunction> onBegin;
        std::unique_ptr<LF50::TLuaFunction> onEnd;
        std::unique_ptr<LF50::TLuaFunction> onProcess;
    };

    // Publishes the time within the step as the game script's "time".
    void PublishStepTime(float t) const;

    LF50::TString mTableName;
    std::vector<TStep> mSteps;
    int32_t mCurrentStep = -1;
    // The window named "GameField", looked up when the table loads; the action may outlive it.
    TItemLink mGameField;
};

class TAniCommand : public TAni {
public:
    static constexpr const char* kSaveName = "class TAniCommand";

    // Waits delay seconds (a negative delay as 0), then runs the text; no target.
    void Setup(float delay, const LF50::TString& command);
    // Reads "time" and "command"; a "target" has no effect.
    bool InitFromTable(LF50::TLuaTable& table) override;
    // Runs the command in the pass in which the delay ends.
    bool Process(float dt) override;
    void RunCommand();
    bool Serialize(TBuffer& buffer) override;
    bool Deserialize(TBuffer& buffer) override;
    const char* GetSaveName() const override { return kSaveName; }

    const LF50::TString& GetCommand() const { return mCommand; }

private:
    LF50::TString mCommand;
};

class TAniFunc : public TAni {
public:
    // Lists write this name and no record: scripts re-create function anis after a load.
    static constexpr const char* kSaveName = "class TAniFunc";

    // Endless.
    TAniFunc();
    ~TAniFunc() override;

    // Binds the window and takes the function.
    void Setup(LF50::TWindow* window, std::unique_ptr<LF50::TLuaFunction> function);
    // False when "func" is not a function.
    bool InitFromTable(LF50::TLuaTable& table) override;
    // Calls the function with (elapsed, dt) while the window is active; false without a
    // target or when the function returns false.
    bool Process(float dt) override;
    bool Serialize(TBuffer& buffer) override;
    bool Deserialize(TBuffer& buffer) override;
    const char* GetSaveName() const override { return kSaveName; }

private:
    std::unique_ptr<LF50::TLuaFunction> mFunction;
};

// Defines SetThisItemAngle, SetThisItemAlpha, SetThisItemZoom (and, for a scene item,
// SetThisItemShift) as globals of the state, bound to the item while it lives; nothing for other
// windows (game/anim/tanithisitem.cpp).
void DefineThisItemFunctions(lua_State* L, LF50::TWindow* window);
