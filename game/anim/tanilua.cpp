// TAction, TAniCommand and TAniFunc.
#include "game/anim/tanilua.h"

#include <algorithm>
#include <array>
#include <limits>

#include <lua.hpp>

#include "core/foundation/tflavour.h"
#include "core/foundation/tlog.h"
#include "core/gui/twindow.h"
#include "core/gui/twindowscript.h"
#include "core/script/luaquote.h"
#include "core/script/tkeptchunk.h"
#include "core/script/tluafunction.h"
#include "core/script/tluatable.h"
#include "game/anim/tanilist.h"
#include "game/base/gamecontext.h"
#include "game/base/tbuffer.h"
#include "game/base/windowlookup.h"

using namespace LF50;

namespace {

// Delayed commands repeat the same few texts (a sign that swings back every second and a half):
// their chunks are compiled once and kept, the oldest given up for a new text.
// Never destroyed: a command may still run while the program's statics go.
constexpr size_t kKeptCommandCount = 8;
// mNext is the slot that the next new text overwrites. It walks round the array, so slots are
// given up in the order they were filled, however recently one was used.
struct TKeptCommands {
    std::array<TKeptChunk, kKeptCommandCount> mChunks;
    size_t mNext = 0;
};

// Returns the chunk already kept for the text, or else the slot at mNext, which may still hold an
// earlier text; RunCommand hands that chunk to DoLuaString together with the new text. A hit
// leaves mNext alone: with eight texts kept, a ninth takes slot 0, even if that one ran a moment
// ago.
TKeptChunk& KeptCommandChunk(const TString& command)
{
    static auto* commands = new TKeptCommands();
    for (TKeptChunk& kept : commands->mChunks) {
        if (kept.IsKeptFor(command))
            return kept;
    }
    TKeptChunk& oldest = commands->mChunks[commands->mNext];
    commands->mNext = (commands->mNext + 1) % kKeptCommandCount;
    return oldest;
}

// A step may leave out any of its functions, so null is a normal case here. The call has no
// arguments and asks for no results, so there is nothing to pop afterwards, unlike the onProcess
// call in TAction::Process.
void CallStepFunction(const TLuaFunction* function)
{
    if (function != nullptr)
        function->Call(0, 0);
}

} // namespace

// --- TAction ---

TAction::TAction() = default;
// Defaulted here and not in the header, which only forward-declares TLuaFunction: the unique_ptrs
// in TStep need the complete type to delete it.
TAction::~TAction() = default;

bool TAction::InitFromTable(TLuaTable& table)
{
    TAni::InitFromTable(table);
    const TString name = table.GetString("table", TString());
    if (name.IsEmpty())
        return false;
    // LoadTable comes after the base's reading, so the sum of the step times is the duration that
    // stands.
    return LoadTable(name);
}

// The name is taken before the lookup, so after a failed load the action bears the new name with
// the old steps and duration.
bool TAction::LoadTable(const TString& name)
{
    mTableName = name;
    TScript* script = WindowScript();
    std::unique_ptr<TLuaTable> table = script != nullptr ? script->GetGlobalTable(name) : nullptr;
    if (table == nullptr)
        return false;
    mGameField = TItemLink(FindOnScreen("GameField"));
    mDuration = 0.0f;
    mSteps.clear();
    // The saver keeps a fixed number of steps; the later ones still count in the duration.
    const size_t capacity = mSaverRevision ? TFlavour::Current().ActionStepCapacity() : 0;
    bool dropped = false;
    const size_t count = table->GetLength();
    // Lua arrays count from 1, so the loop includes count itself.
    for (size_t i = 1; i <= count; ++i) {
        std::unique_ptr<TLuaTable> entry = table->GetTable(static_cast<double>(i));
        if (entry == nullptr)
            continue;
        const auto time = static_cast<float>(entry->GetNumber("time", 0.0));
        // Added before the capacity test: with room for 2 steps and times of 1, 2 and 3 seconds,
        // two steps are kept but the duration is 6.
        mDuration += time;
        if (capacity != 0 && mSteps.size() >= capacity) {
            dropped = true;
            continue;
        }
        TStep step;
        step.time = time;
        step.onBegin = entry->GetFunction("onBegin");
        step.onEnd = entry->GetFunction("onEnd");
        step.onProcess = entry->GetFunction("onProcess");
        mSteps.push_back(std::move(step));
    }
    if (dropped)
        LogLine(TString::Format("[TAction::LoadTable] %s has more than %d steps; the rest are left out.", name,
                                static_cast<int>(capacity)));
    return true;
}

void TAction::PublishStepTime(float t) const
{
    // A window of another kind that bears the name gets no "time".
    if (auto* game = dynamic_cast<TGameContext*>(mGameField.Get()))
        game->SetLuaNumber("time", t);
}

// Walks the steps from the first, with start as each one's beginning on the action's time line,
// and stops at the first step still running. One long pass can therefore end a step and begin the
// next. With steps of 1 and 2 seconds, step 0 current and 1.5 elapsed, step 0 gets onProcess with
// 1 and then onEnd, and step 1 gets onBegin and onProcess with 0.5.
bool TAction::Process(float dt)
{
    TAni::Process(dt);
    const bool done = mStopped;
    float start = 0.0f;
    const auto count = static_cast<int32_t>(mSteps.size());
    for (int32_t i = 0; i < count; ++i) {
        const TStep& step = mSteps[static_cast<size_t>(i)];
        // The index starts at -1, so the first pass begins step 0. It moves on before onBegin is
        // called, so a script that asks for the current step there already gets the new one.
        if (mCurrentStep < i) {
            ++mCurrentStep;
            CallStepFunction(step.onBegin.get());
        }
        const float local = mElapsed - start;
        // Has to come before the continue below: steps already passed still shift the beginning of
        // the later ones.
        start += step.time;
        if (mCurrentStep > i)
            continue;
        if (step.onProcess != nullptr) {
            // Capped so that a late pass hands the script the step's full time and never more.
            const float t = std::min(local, step.time);
            if (mGameField)
                PublishStepTime(t);
            lua_State* L = step.onProcess->GetState();
            lua_pushnumber(L, t);
            lua_pushnumber(L, step.time);
            // A failed call leaves the two arguments on the stack; without this pop it would grow
            // with every failing pass.
            if (step.onProcess->Call(2, 0) < 0)
                lua_pop(L, 2);
        }
        // done ends the remaining steps once the base has stopped the action, even if rounding in
        // the summed starts leaves local slightly short of step.time.
        if (step.time <= local || done) {
            CallStepFunction(step.onEnd.get());
            continue;
        }
        break;
    }
    return true;
}

void TAction::SkipToStepEnd()
{
    if (mSteps.empty()) {
        mElapsed = 0.0f;
        return;
    }
    // An action that has not begun (-1) counts as being in step 0. With steps of 1, 2 and 3
    // seconds and step 1 current, mElapsed becomes 3.
    const int32_t last = std::clamp(mCurrentStep, 0, static_cast<int32_t>(mSteps.size()) - 1);
    float end = 0.0f;
    for (int32_t i = 0; i <= last; ++i)
        end += mSteps[static_cast<size_t>(i)].time;
    mElapsed = end;
}

// Deserialize reads in this same order: version, current step, table name, then the base's part.
bool TAction::Serialize(TBuffer& buffer)
{
    buffer.WriteInt(kAniRecordVersion);
    buffer.WriteInt(mCurrentStep);
    buffer.WriteString(mTableName);
    return TAni::Serialize(buffer);
}

bool TAction::Deserialize(TBuffer& buffer)
{
    buffer.ReadInt();
    const int32_t current = buffer.ReadInt();
    TString name;
    buffer.ReadString(name);
    if (buffer.HasError() || !TAni::Deserialize(buffer))
        return false;
    // The table gives the steps and the duration again; the record the timing and the step.
    const float elapsed = mElapsed;
    const float progress = mProgress;
    // The result is not needed: if the table is gone the action keeps the steps it has, and the
    // clamp below fits the saved index to them.
    LoadTable(name);
    mElapsed = elapsed;
    mProgress = progress;
    // A table that has become shorter gives its last step: a saved 5 with 3 steps becomes 2. With
    // no steps both bounds are -1.
    mCurrentStep = std::clamp(current, -1, static_cast<int32_t>(mSteps.size()) - 1);
    return true;
}

// --- TAniCommand ---

void TAniCommand::Setup(float delay, const TString& command)
{
    mDuration = delay < 0.0f ? 0.0f : delay;
    BindTarget(nullptr);
    mCommand = command;
}

bool TAniCommand::InitFromTable(TLuaTable& table)
{
    TAni::InitFromTable(table);
    const auto time = static_cast<float>(table.GetNumber("time", 0.0));
    // Runs after the base's reading, so that the delay and the null target set by Setup win over
    // whatever the base took from the table.
    Setup(time, table.GetString("command", TString()));
    return true;
}

bool TAniCommand::Process(float dt)
{
    if (!mSaverRevision) {
        TAni::Process(dt);
        if (mStopped)
            RunCommand();
        return true;
    }
    // Remembered so that the command runs only in the pass that turns mStopped from false to true;
    // a later pass of a stopped command does nothing.
    const bool wasStopped = mStopped;
    TAni::Process(dt);
    if (!mStopped || wasStopped)
        return true;
    // The actions already in the active scene's list are marked, so that stepping the ones the
    // command starts by its lateness does not step them twice.
    TGameContext* game = GetGameContext();
    TAniList* marked = game != nullptr ? game->GetActiveSceneAnis() : nullptr;
    if (marked != nullptr)
        marked->MarkAllSkip();
    // Taken before the command runs, since that may park this action. With a delay of 1.5 seconds
    // and 1.6 elapsed, late is 0.1, and the actions the command starts are stepped by that 0.1 as
    // if they had begun on time.
    const float late = mElapsed - mDuration;
    RunCommand();
    // The command may have switched scenes (and parked this action): look the list up again.
    game = GetGameContext();
    TAniList* active = game != nullptr ? game->GetActiveSceneAnis() : nullptr;
    // Only the list marked above may be stepped: in another scene's list the actions were not
    // marked by this pass, and each would move by the lateness.
    if (active != nullptr && active == marked) {
        // With no lateness there is nothing to catch up, but the marks still have to come off.
        if (late > 0.0f)
            active->StepAll(late);
        else
            active->ClearSkipMarks();
    }
    return true;
}

void TAniCommand::RunCommand()
{
    if (mCommand.IsEmpty())
        return;
    if (TScript* script = WindowScript())
        script->DoLuaString(mCommand, KeptCommandChunk(mCommand));
}

// The two layouts differ in order: with the saver revision the base's part comes last, otherwise
// first. Deserialize tests the same flag in the same places, so both must be changed together.
bool TAniCommand::Serialize(TBuffer& buffer)
{
    if (!mSaverRevision)
        TAni::Serialize(buffer);
    buffer.WriteInt(kAniRecordVersion);
    buffer.WriteString(mCommand);
    return mSaverRevision ? TAni::Serialize(buffer) : true;
}

bool TAniCommand::Deserialize(TBuffer& buffer)
{
    if (!mSaverRevision && !TAni::Deserialize(buffer))
        return false;
    buffer.ReadInt();
    TString command;
    buffer.ReadString(command);
    if (buffer.HasError() || (mSaverRevision && !TAni::Deserialize(buffer)))
        return false;
    // Set only after the whole record has been read, so a broken record leaves the earlier command
    // in place.
    mCommand = command;
    BindTarget(nullptr);
    return true;
}

// --- TAniFunc ---

TAniFunc::TAniFunc()
{
    mDuration = -1.0f;
}

TAniFunc::~TAniFunc() = default;

void TAniFunc::Setup(TWindow* window, std::unique_ptr<TLuaFunction> function)
{
    BindTarget(window);
    mFunction = std::move(function);
}

bool TAniFunc::InitFromTable(TLuaTable& table)
{
    TAni::InitFromTable(table);
    std::unique_ptr<TLuaFunction> function = table.GetFunction("func");
    if (function == nullptr)
        return false;
    mFunction = std::move(function);
    return true;
}

bool TAniFunc::Process(float dt)
{
    if (mTarget == nullptr)
        return false;
    // Comes before the test for an active window, so the ani's time runs on while the window is
    // inactive and the function later sees elapsed jump ahead.
    TAni::Process(dt);
    if (!mTarget->IsActive() || mFunction == nullptr)
        return true;
    // thisItem is one global shared by all function anis, so it is set again right before each
    // call. QuoteForLua turns the name into a Lua string, so a quote mark in it cannot break the
    // text.
    if (TScript* script = WindowScript())
        script->DoLuaString(TString::FromView("thisItem=" + QuoteForLua(mTarget->GetName())));
    lua_State* L = mFunction->GetState();
    // Defined anew each pass for the same reason: the names are globals of the state, and another
    // ani's pass may have bound them to its own item.
    DefineThisItemFunctions(L, mTarget);
    lua_pushnumber(L, mElapsed);
    lua_pushnumber(L, dt);
    if (mFunction->Call(2, 1) < 0) {
        // Takes the two arguments off after a failed call. The ani stays and tries again in the
        // next pass.
        lua_pop(L, 2);
        return true;
    }
    // Only a real false stops the ani. lua_toboolean also gives 0 for nil, so without the type
    // test a function that returns nothing would end after one pass; a returned 0 keeps it running
    // too.
    const bool stop = lua_isboolean(L, -1) && lua_toboolean(L, -1) == 0;
    lua_pop(L, 1);
    return !stop;
}

bool TAniFunc::Serialize(TBuffer& buffer)
{
    // The saver's function actions have no record at all.
    if (mSaverRevision)
        return false;
    buffer.WriteInt(kAniRecordVersion);
    return TAni::Serialize(buffer);
}

bool TAniFunc::Deserialize(TBuffer& buffer)
{
    if (mSaverRevision)
        return false;
    buffer.ReadInt();
    if (buffer.HasError())
        return false;
    return TAni::Deserialize(buffer);
}
