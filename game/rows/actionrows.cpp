// The quake, built from delayed commands on the main scene's list, and the start, stop and skip of
// the scripted actions.
#include "game/rows/actionrows.h"

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>

#include "core/foundation/tlog.h"
#include "core/foundation/tstringformat.h"
#include "core/script/luaquote.h"
#include "core/script/tluatable.h"
#include "core/script/tscript.h"
#include "game/anim/anifactory.h"
#include "game/anim/tanilua.h"
#include "game/base/gamemath.h"
#include "game/core/gamescenes.h"
#include "game/core/tgame.h"
#include "game/rows/geometryrows.h"
#include "game/rows/itemlookuprows.h"

using namespace LF50;

namespace {

// The active scene's list, else the main scene's below the game window; null when neither.
TAniList* ActionList(TGame& game)
{
    // The list is picked afresh at each call, so an action started on the main scene's list is not
    // found by a later stop or skip made while another scene with its own list is active.
    TAniList* list = GetActiveSceneAniList();
    return list != nullptr ? list : GetMainSceneAniList(&game);
}

TAniList* GlobalActionList(TGame& game)
{
    TGameThread* thread = game.GetGameThread();
    return thread != nullptr ? &thread->GetGlobalAnis() : nullptr;
}

bool HasGlobalTable(TScript* script, const TString& name)
{
    return script != nullptr && script->GetGlobalTable(name) != nullptr;
}

// A running action of that name stays and answers false; a stopped one gives its place to the
// new one.
bool StartActionOnList(const TString& name, TAniList& list)
{
    // A negative slot means no action of that name. GetAt is asked even then, so this relies on it
    // answering null for such a slot.
    const int slot = list.FindAction(name, false);
    if (const TAni* current = list.GetAt(slot); current != nullptr && !current->IsStopped())
        return false;
    auto action = std::make_unique<TAction>();
    action->LoadTable(name);
    action->Start();
    // A new name is appended, which a full list can refuse. A stopped action's slot is reused
    // instead, so restarting an action needs no free place.
    if (slot < 0) {
        if (!list.Add(std::move(action))) {
            LogLine(TString::Format("[StartAction] The action list is full; %s is dropped.", name));
            return false;
        }
    } else
        list.SetAt(slot, std::move(action));
    return true;
}

// The text runs as Lua and comes back into RowStartAniQuakeMove, so the order of the numbers must
// match that function's parameters. The name must already be quoted. "%f" keeps six decimals, so a
// t of 1/30 returns as 0.033333.
TString QuakeMoveCommand(const std::string& quoted, float x0, float y0, float amplitude, float rate, float t,
                         float duration)
{
    return TString::Format("StartAniQuakeMove(%s, %f, %f, %f, %f, %f, %f)", quoted.c_str(), x0, y0, amplitude, rate, t,
                           duration);
}

// The numbers a quake writes into its commands: "%f" makes "inf" or "nan" of the others, which
// the command's Lua then fails to read.
bool QuakeNumbersFinite(std::initializer_list<float> numbers)
{
    for (float number : numbers) {
        if (!std::isfinite(number))
            return false;
    }
    return true;
}

} // namespace

bool RowStartAniQuake(TGame& game, TString name, float amplitude, float rate, float duration)
{
    // Written as !(rate > 0) so that a NaN rate is refused along with zero and negative ones.
    if (GetMainSceneAniList(&game) == nullptr || !(rate > 0.0f))
        return false;
    const std::string quoted = QuoteForLua(name);
    // Single precision, in this order: the schedule scripts were timed against.
    const float fifteenth = duration / 15.0f;
    // With duration 15 and rate 10, a fifteenth is 1 s, a step 0.1 s and the shaking 11 s.
    const float step = 1.0f / rate;
    const float shaking = 11.0f * duration / 15.0f;
    // The resting place is read once and travels inside the commands as plain numbers, so every
    // shaking step is measured from it and not from where the last step left the item.
    const float x = RowGetItemPos(game, name, 0);
    const float y = RowGetItemPos(game, name, 1);
    // Checked before the item is touched or anything is queued, so a refused quake changes
    // nothing. The last sum is the latest delay used below, with the fade-in at its longest:
    // finite parts could still add up to infinity.
    if (!QuakeNumbersFinite(
            {amplitude, rate, duration, fifteenth, step, shaking, x, y, shaking + 2.0f * fifteenth + step})) {
        LogLine(TString::Format("[TGame::StartAniQuake] %s does not shake: its numbers are not finite.", name));
        return false;
    }
    float fadeIn = 0.0f;
    // A hidden item first appears over one fifteenth, and the zoom and the first shaking step wait
    // for that. For a shown item the wait stays 0.
    if (!RowIsItemShown(game, name)) {
        fadeIn = fifteenth;
        game.AppearItem(name, fifteenth);
    }
    game.DelayedCommand(fadeIn, TString::Format("StartAniZoom(%s, %f, %f)", quoted.c_str(), 1.005f, fifteenth));
    // Only the first shaking step is queued here, at t = 0. Each step queues its successor until
    // the shaking time is used up.
    game.DelayedCommand(fifteenth + fadeIn, QuakeMoveCommand(quoted, x, y, amplitude, rate, 0.0f, shaking));
    game.DelayedCommand(shaking - step, TString::Format("StartAniMoveTo(%s, %f, %f, %f)", quoted.c_str(), x, y, step));
    game.DelayedCommand(shaking + (fifteenth + fadeIn) + step,
                        TString::Format("DisappearItem(%s, %f)", quoted.c_str(), fadeIn));
    return true;
}

void RowStartAniQuakeMove(TGame& game, TString name, float x0, float y0, float amplitude, float rate, float t,
                          float duration)
{
    // A rate of 0 or less has no steps (a negative one would requeue without end).
    if (!(rate > 0.0f))
        return;
    const float step = 1.0f / rate;
    // The chain ends here: with 11 s and steps of 0.1 s, nothing moves or is queued once t reaches
    // about 10.9. An infinite rate passes the test above but is caught here, as its step of 0
    // would never advance t.
    if (duration - step <= t || !QuakeNumbersFinite({x0, y0, amplitude, rate, t + step, duration}))
        return;
    const float direction = static_cast<float>(GameRand() % 360) * kPiF / 180.0f;
    // Half a sine wave: no offset at t = 0, the full amplitude halfway (t = 5.5 of 11) and back
    // towards none at the end. The direction is drawn anew for each step.
    const float radius = amplitude * std::sin(kPiF * t / duration);
    RowSetItemPos(game, name, x0 + radius * std::sin(direction), y0 - radius * std::cos(direction));
    game.DelayedCommand(step, QuakeMoveCommand(QuoteForLua(name), x0, y0, amplitude, rate, t + step, duration));
}

bool RowStartAction(TGame& game, TString name)
{
    if (!HasGlobalTable(game.GetScript(), name))
        return false;
    TAniList* list = ActionList(game);
    return list != nullptr && StartActionOnList(name, *list);
}

bool RowStartGlobalAction(TGame& game, TString name)
{
    if (!HasGlobalTable(game.GetScript(), name))
        return false;
    TAniList* list = GlobalActionList(game);
    return list != nullptr && StartActionOnList(name, *list);
}

bool RowStopAction(TGame& game, TString name)
{
    TAniList* list = ActionList(game);
    if (list == nullptr)
        return false;
    // The stopped action keeps its slot, where a later start replaces it. The answer is true even
    // when no action has that name.
    if (TAni* action = list->GetAt(list->FindAction(name, false)))
        action->Stop();
    return true;
}

bool RowStopGlobalAction(TGame& game, TString name)
{
    // Unlike RowStopAction, this answers true even when there is no list.
    if (TAniList* list = GlobalActionList(game)) {
        if (TAni* action = list->GetAt(list->FindAction(name, false)))
            action->Stop();
    }
    return true;
}

bool RowSkipSection(TGame& game, TString name)
{
    if (!HasGlobalTable(game.GetScript(), name))
        return false;
    TAniList* list = ActionList(game);
    if (list == nullptr)
        return false;
    // A list can hold other kinds of ani, so the cast picks out actions only. It also passes a
    // null from GetAt through as null.
    if (auto* action = dynamic_cast<TAction*>(list->GetAt(list->FindAction(name, false))))
        action->SkipToStepEnd();
    return true;
}

void RowSceneDelayedCommand(TGame&, float delay, TString command)
{
    QueueDelayedCommand(GetActiveSceneAniList(), delay, command);
}

bool RowRemoveDelayedCommand(TGame& game, TString command)
{
    TAniList* list = GetMainSceneAniList(&game);
    return list != nullptr && RemoveDelayedCommands(command, *list);
}

bool RowRemoveSceneDelayedCommand(TGame&, TString command)
{
    TAniList* list = GetActiveSceneAniList();
    return list != nullptr && RemoveDelayedCommands(command, *list);
}

void RowDelayedCommand(TGame& game, float delay, TString command)
{
    game.DelayedCommand(delay, command);
}

void RowClearDelayedCommands(TGame&)
{
}
