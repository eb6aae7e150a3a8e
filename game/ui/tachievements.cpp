// The achievements registry, the achievement classes, their factory and their Lua functions.
#include "game/ui/tachievements.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "core/foundation/tlog.h"
#include "core/script/luabinding.h"
#include "core/script/tluafunction.h"
#include "core/script/tluatable.h"
#include "core/script/tscript.h"
#include "game/base/tbuffer.h"
#include "game/base/gametext.h"
#include "game/base/uihooks.h"

using namespace LF50;

namespace {

// The names of the events in a description's "events" table, by event id.
constexpr const char* kAchievementEventNames[kGameEventCount] = {
    "MiniGameStarted", "MiniGameEntered", "MiniGameExited", "MiniGameFinished", "MiniGameSkipped", "ISpyStarted",
    "ISpyEntered",     "ISpyExited",      "ISpyFinished",   "ISpyItemFound",    "ISpyHintUsed",
};

// RegisterAchievementsLua turns these into Lua assignments. The values come from the enum itself,
// so scripts and code cannot disagree about a bit.
constexpr struct {
    const char* mName;
    uint32_t mValue;
} kAchievementActionConstants[] = {
    {"kGameEventActionNone", kGameEventActionNone},
    {"kGameEventActionStart", kGameEventActionStart},
    {"kGameEventActionFinish", kGameEventActionFinish},
    {"kGameEventActionFail", kGameEventActionFail},
    {"kGameEventActionReset", kGameEventActionReset},
    {"kGameEventActionPause", kGameEventActionPause},
    {"kGameEventActionUnpause", kGameEventActionUnpause},
    {"kGameEventActionDefault", kGameEventActionDefault},
    {"kGameEventAny", kGameEventAny},
};

// Each constructor tags the table it is given and returns that same table. The tag is the type
// name that BuildFromDescription hands to the factory, so it must match a name registered there.
constexpr const char* kAchievementConstructors =
    "function Achievement(t) t.type = \"Achievement\" return t end\n"
    "function TimedAchievement(t) t.type = \"TimedAchievement\" return t end\n";

// A number truncated toward zero, of which the low 32 bits are kept (NaN 0, saturating).
uint32_t LowWord(double value)
{
    if (std::isnan(value))
        return 0;
    // The largest int64 has no exact double and rounds up to 2^63, so the tests below use >= and
    // <=: a cast of a value outside the range would be undefined.
    const double limit = static_cast<double>(std::numeric_limits<int64_t>::max());
    int64_t whole = 0;
    if (value >= limit)
        whole = std::numeric_limits<int64_t>::max();
    else if (value <= -limit)
        whole = std::numeric_limits<int64_t>::min();
    else
        whole = static_cast<int64_t>(value);
    // Going through 64 bits keeps the low word of negative and large numbers: -1 gives 0xFFFFFFFF
    // and 4294967297 gives 1.
    return static_cast<uint32_t>(static_cast<uint64_t>(whole));
}

// Unlike LowWord this clamps instead of wrapping: 3000000000 becomes 2147483647, and NaN becomes
// 0.
int32_t ToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// The id is the name's position in the table, so "MiniGameFinished" gives 3; an unknown name gives
// -1.
int32_t EventIdOfName(const TString& name)
{
    for (uint32_t id = 0; id < kGameEventCount; ++id) {
        if (name == kAchievementEventNames[id])
            return static_cast<int32_t>(id);
    }
    return -1;
}

// The registry's achievement for a Lua function, or null; a registry already deleted is logged.
TAchievement* FindForLua(const char* function, const TString& id)
{
    // Existing is used rather than Instance, so a late script call does not create the registry
    // anew.
    TAchievementsManager* registry = TAchievementsManager::Existing();
    if (registry == nullptr) {
        LogLine(TString::Format("[%s] The achievements are gone.", function));
        return nullptr;
    }
    return registry->Find(id);
}

// This getter and those below answer an unknown id with an empty text, false or 0 and log nothing,
// so a script cannot tell a missing achievement from one without progress.
TString AchievementGetTextId(TString id)
{
    TAchievement* achievement = FindForLua("Achievement_GetTextId", id);
    return achievement != nullptr ? achievement->GetTextId() : TString();
}

TString AchievementGetText(TString id)
{
    TAchievement* achievement = FindForLua("Achievement_GetText", id);
    return achievement != nullptr ? achievement->GetText() : TString();
}

TString AchievementGetAlertTextId(TString id)
{
    TAchievement* achievement = FindForLua("Achievement_GetAlertTextId", id);
    return achievement != nullptr ? achievement->GetAlertTextId() : TString();
}

TString AchievementGetAlertText(TString id)
{
    TAchievement* achievement = FindForLua("Achievement_GetAlertText", id);
    return achievement != nullptr ? achievement->GetAlertText() : TString();
}

// Fills the placeholders of the script's own text with this achievement's numbers. An unknown id
// gives an empty text, not the text passed in.
TString AchievementFormatText(TString id, TString text)
{
    TAchievement* achievement = FindForLua("Achievement_FormatText", id);
    return achievement != nullptr ? achievement->FormatText(text) : TString();
}

bool AchievementIsCompleted(TString id)
{
    TAchievement* achievement = FindForLua("Achievement_IsCompleted", id);
    return achievement != nullptr && achievement->IsCompleted();
}

bool AchievementIsInProgress(TString id)
{
    TAchievement* achievement = FindForLua("Achievement_IsInProgress", id);
    return achievement != nullptr && achievement->IsInProgress();
}

unsigned int AchievementGetCount(TString id)
{
    TAchievement* achievement = FindForLua("Achievement_GetCount", id);
    return achievement != nullptr ? achievement->GetCount() : 0;
}

unsigned int AchievementGetMaxCount(TString id)
{
    TAchievement* achievement = FindForLua("Achievement_GetMaxCount", id);
    return achievement != nullptr ? achievement->GetMaxCount() : 0;
}

// Moves the count directly, past the event table and the logics, so it works even on a paused or
// inactive achievement. The Lua callbacks run before this returns.
void AchievementIncrement(TString id)
{
    if (TAchievement* achievement = FindForLua("Achievement_Increment", id))
        achievement->Increment();
}

void AchievementSetCompleted(TString id)
{
    if (TAchievement* achievement = FindForLua("Achievement_SetCompleted", id))
        achievement->SetCompleted();
}

void AchievementSendEvent(unsigned int eventId, TString key)
{
    if (eventId >= kGameEventCount)
        return;
    TAchievementsManager* registry = TAchievementsManager::Existing();
    if (registry == nullptr) {
        LogLine("[Achievement_SendEvent] The achievements are gone.");
        return;
    }
    registry->SendEvent(eventId, key);
}

template <class F>
void RegisterAchievementFunction(lua_State* L, const char* name, F function)
{
    // The closure is left on the Lua stack and lua_setfield pops it into the global table, so
    // registering leaves the stack as it was.
    PushLuaClosure(L, function);
    lua_setfield(L, LUA_GLOBALSINDEX, name);
}

} // namespace

// --- TAchievement ---

TAchievement::TAchievement() = default;

TAchievement::~TAchievement() = default;

void TAchievement::ReadFromLua(TLuaTable* table)
{
    if (table == nullptr)
        return;
    mId = table->GetString("id", TString());
    // The starting count comes from the description too, and an achievement without maxCount
    // completes on its first step.
    mCount = LowWord(table->GetNumber("count", 0));
    mMaxCount = LowWord(table->GetNumber("maxCount", 1));
    // Each label defaults to the one read before it in the chain.
    mDefaultTextId = table->GetString("defaultTextId", TString());
    // A description with only defaultTextId shows it in every state. Adding progressTextId changes
    // the progress text and its alert, but neither of the completed ones.
    mProgressTextId = table->GetString("progressTextId", mDefaultTextId);
    mCompletedTextId = table->GetString("completedTextId", mDefaultTextId);
    mAlertProgressTextId = table->GetString("alertProgressTextId", mProgressTextId);
    mAlertCompletedTextId = table->GetString("alertCompletedTextId", mCompletedTextId);
    mOnIncrement = table->GetFunction("onIncrement");
    mOnComplete = table->GetFunction("onComplete");
    // CreateLogic is virtual and takes the subclass's limits, which must be read by now. With
    // globalLogic false no logic is made here; OnEvent then makes one for each key.
    if (table->GetBool("globalLogic", true))
        mGlobalLogic = CreateLogic();
    std::unique_ptr<TLuaTable> events = table->GetTable("events");
    // Without an events table no event reaches the logics, and the count moves only through direct
    // calls such as Achievement_Increment.
    if (events == nullptr)
        return;
    // The key handle stays as Lua gave it: a key converted in place would lose its place.
    std::unique_ptr<TLuaObjectWrapper> key;
    while (std::unique_ptr<TLuaObjectWrapper> value = events->Next(key)) {
        if (key->GetType() != LUA_TSTRING)
            continue;
        const int32_t eventId = EventIdOfName(key->ToString());
        // The value is a sum of action bits, for example 3 for Start and Finish. Names that match
        // no event are passed over silently.
        if (eventId >= 0)
            mEvents[eventId] |= LowWord(value->ToNumber());
    }
}

// The record is count, maximum, a flag with the shared logic's state if there is one, then the
// number of keyed logics and each key with its state. Deserialize must read the same order, and
// its size checks, like the registry's, rest on this layout.
void TAchievement::Serialize(TBuffer& buffer)
{
    buffer.WriteInt(static_cast<int32_t>(mCount));
    buffer.WriteInt(static_cast<int32_t>(mMaxCount));
    buffer.WriteBool(mGlobalLogic != nullptr);
    if (mGlobalLogic != nullptr)
        mGlobalLogic->Serialize(buffer);
    buffer.WriteInt(static_cast<int32_t>(mLogics.size()));
    for (const auto& [key, logic] : mLogics) {
        buffer.WriteString(key);
        logic->Serialize(buffer);
    }
}

bool TAchievement::Deserialize(TBuffer& buffer)
{
    const uint32_t count = static_cast<uint32_t>(buffer.ReadInt());
    const uint32_t maxCount = static_cast<uint32_t>(buffer.ReadInt());
    const bool hasGlobalLogic = buffer.ReadBool();
    if (buffer.HasError())
        return false;
    // The saved maximum replaces the described one. From here on a failure leaves what was already
    // read in place.
    mCount = count;
    mMaxCount = maxCount;
    if (hasGlobalLogic) {
        // The record decides here: if it holds a shared logic that the description did not ask
        // for, one is made so that its bytes can be read.
        if (mGlobalLogic == nullptr)
            mGlobalLogic = CreateLogic();
        if (!mGlobalLogic->Deserialize(buffer))
            return false;
    }
    const int32_t keyed = buffer.ReadInt();
    // A keyed logic takes at least its key's length and two bytes.
    if (buffer.HasError() || keyed < 0 || keyed > buffer.GetBytesLeft() / 6) {
        buffer.MarkError();
        return false;
    }
    for (int32_t i = 0; i < keyed; ++i) {
        TString key;
        buffer.ReadString(key);
        // The logic is filled before it enters the map, so a damaged one is never kept. A logic
        // already under that key is replaced, while keys absent from the record stay.
        std::unique_ptr<TAchievementLogic> logic = CreateLogic();
        if (buffer.HasError() || !logic->Deserialize(buffer))
            return false;
        mLogics[key] = std::move(logic);
    }
    return true;
}

// With a maximum of 3, count 0 gives the default label, 1 and 2 the progress label and 3 the
// completed one. Zero is tested first, so a maximum of 0 also shows the default label.
TString TAchievement::GetTextId() const
{
    if (mCount == 0)
        return mDefaultTextId;
    return mCount < mMaxCount ? mProgressTextId : mCompletedTextId;
}

TString TAchievement::GetText() const
{
    const TString label = GetTextId();
    // FormatText is virtual, so a timed achievement fills in its time placeholders here as well.
    // An empty label is not looked up.
    return label.IsEmpty() ? TString() : FormatText(LookUpGameText(label));
}

TString TAchievement::GetAlertTextId() const
{
    if (mCount == 0)
        return mDefaultTextId;
    return mCount < mMaxCount ? mAlertProgressTextId : mAlertCompletedTextId;
}

TString TAchievement::GetAlertText() const
{
    const TString label = GetAlertTextId();
    return label.IsEmpty() ? TString() : FormatText(LookUpGameText(label));
}

// "<count>/<maxCount>" at 2 of 5 becomes "2/5". The brackets are part of each pattern, so neither
// replacement can touch the other's placeholder.
TString TAchievement::FormatText(const TString& text) const
{
    TString result = text;
    result.Replace("<count>", TString::Format("%d", static_cast<int32_t>(mCount)), TString::kAll);
    result.Replace("<maxCount>", TString::Format("%d", static_cast<int32_t>(mMaxCount)), TString::kAll);
    return result;
}

// Only the count goes back. The logics keep their state and no callback runs, which lets a logic
// call this and still go on to stop itself.
void TAchievement::Reset()
{
    mCount = 0;
}

void TAchievement::Increment()
{
    if (mCount >= mMaxCount)
        return;
    // The count moves before the callback, so a script that asks for it there sees the new value.
    // The last step calls onComplete alone: with a maximum of 2, the first step calls onIncrement
    // and the second onComplete. The callback comes last because it may delete this achievement.
    ++mCount;
    if (mCount == mMaxCount)
        OnComplete();
    else
        OnIncrement();
}

void TAchievement::SetCompleted()
{
    // The test keeps onComplete from running twice. The jump to the maximum runs no onIncrement
    // for the steps it skips.
    if (mCount == mMaxCount)
        return;
    mCount = mMaxCount;
    OnComplete();
}

void TAchievement::OnEvent(uint32_t eventId, const TString& key)
{
    // A completed achievement takes no more events, so not even a Reset action can take its count
    // back.
    if (IsCompleted())
        return;
    const auto found = mEvents.find(static_cast<int32_t>(eventId));
    if (found == mEvents.end())
        return;
    // The shared logic takes the event whatever its key, so steps under different keys add up in
    // one state machine.
    if (mGlobalLogic != nullptr) {
        mGlobalLogic->OnEvent(found->second);
        return;
    }
    // Without a shared logic each key has its own state: a Start under one key does not let a
    // Finish under another count. All of them still raise the same count. The lookup makes an
    // empty slot for a new key, which is filled at once.
    std::unique_ptr<TAchievementLogic>& logic = mLogics[key];
    if (logic == nullptr)
        logic = CreateLogic();
    logic->OnEvent(found->second);
}

void TAchievement::OnIncrement()
{
    CallWithId(mOnIncrement.get());
}

void TAchievement::OnComplete()
{
    CallWithId(mOnComplete.get());
}

std::unique_ptr<TAchievementLogic> TAchievement::CreateLogic()
{
    return std::make_unique<TAchievementLogic>(this);
}

// Looks without creating, unlike OnEvent, and sees only the keyed logics: the shared one is not
// found here.
TAchievementLogic* TAchievement::FindLogic(const TString& key) const
{
    const auto found = mLogics.find(key);
    return found != mLogics.end() ? found->second.get() : nullptr;
}

void TAchievement::CallWithId(const TLuaFunction* callback) const
{
    if (callback == nullptr)
        return;
    // The callback may rebuild the registry and so delete this achievement with its stored
    // function; the copy keeps the function alive until the call returns.
    const TLuaFunction call(*callback);
    LuaPushString(call.GetState(), mId);
    // One argument, the id pushed above, and no results.
    call.Call(1, 0);
}

// --- TTimedAchievement ---

void TTimedAchievement::ReadFromLua(TLuaTable* table)
{
    if (table == nullptr)
        return;
    // The limits are read before the base class runs, because its ReadFromLua calls CreateLogic,
    // which copies them into the shared logic. In the other order that logic would keep the old
    // limits.
    mMaxTime = static_cast<float>(table->GetNumber("maxTime", 0));
    mMaxEventsCount = ToInt32(table->GetNumber("maxEventsCount", mMaxEventsCount));
    TAchievement::ReadFromLua(table);
}

TString TTimedAchievement::FormatText(const TString& text) const
{
    TString result = TAchievement::FormatText(text);
    result.Replace("<seconds>", TString::Format("%.0f", static_cast<double>(mMaxTime)), TString::kAll);
    // Minutes are rounded to a whole number, not cut: 100 seconds give 1.67 and show as 2.
    result.Replace("<minutes>", TString::Format("%.0f", static_cast<double>(mMaxTime) / 60.0), TString::kAll);
    result.Replace("<maxEventsCount>", TString::Format("%d", mMaxEventsCount), TString::kAll);
    return result;
}

std::unique_ptr<TAchievementLogic> TTimedAchievement::CreateLogic()
{
    return std::make_unique<TTimedAchievementLogic>(this, mMaxTime, mMaxEventsCount);
}

// --- TAchievementsFactory ---

TAchievementsFactory::TAchievementsFactory()
{
    // These names are what a description's "type" may hold; BuildFromDescription skips an entry
    // with any other.
    Register<TAchievement>("Achievement");
    Register<TTimedAchievement>("TimedAchievement");
}

// --- TAchievementsManager ---

TAchievementsManager& TAchievementsManager::Instance()
{
    // Makes the registry on first use, so a caller that must not bring it back uses Existing
    // instead.
    return *CreateIfMissing();
}

TAchievementsManager::~TAchievementsManager() = default;

bool TAchievementsManager::Init(const TString& fileName)
{
    // Both go before anything can fail, so a failed Init leaves an empty registry, and a later
    // Rebuild does not bring back the previous description.
    Clear();
    mDescription.reset();
    if (mScript == nullptr) {
        LogLine(TString::Format("[TAchievementsManager::Init] No script to run \"%s\".", fileName));
        return false;
    }
    if (!mScript->RunScriptFile(fileName))
        return false;
    // The file is expected to set a global table "Achievements"; if there is none, Build gets null
    // and returns false.
    return Build(mScript->GetGlobalTable("Achievements"));
}

bool TAchievementsManager::Build(std::unique_ptr<TLuaTable> table)
{
    Clear();
    mDescription = std::move(table);
    if (mDescription == nullptr)
        return false;
    BuildFromDescription();
    return true;
}

// Makes the achievements afresh from the kept description, so counts return to their described
// start and all progress held in the logics is lost.
void TAchievementsManager::Rebuild()
{
    Clear();
    if (mDescription != nullptr)
        BuildFromDescription();
}

void TAchievementsManager::BuildFromDescription()
{
    // This second owner keeps the table alive through the loop even if mDescription is replaced
    // meanwhile.
    const std::shared_ptr<TLuaTable> description = mDescription;
    const TAchievementsFactory factory;
    // The length is read again before each entry: a description may grow the array.
    for (size_t i = 1; i <= description->GetLength(); ++i) {
        std::unique_ptr<TLuaTable> entry = description->GetTable(static_cast<double>(i));
        // An element that is not a table is skipped without ending the loop.
        if (entry == nullptr)
            continue;
        const TString type = entry->GetString("type", "Achievement");
        std::unique_ptr<TAchievement> achievement = factory.Create(type);
        if (achievement == nullptr) {
            LogLine(TString::Format("[TAchievementsManager::Build] Unknown type \"%s\": entry %d skipped.", type,
                                    static_cast<int>(i)));
            continue;
        }
        achievement->ReadFromLua(entry.get());
        const TString id = achievement->GetId();
        // emplace does not overwrite: of two entries with the same id the first stays and the
        // later one is dropped without a log line.
        mAchievements.emplace(id, std::move(achievement));
    }
}

void TAchievementsManager::Clear()
{
    // Emptied before the achievements go, so that nothing finds one being deleted.
    std::map<TString, std::unique_ptr<TAchievement>> achievements = std::move(mAchievements);
    // A moved-from map is only promised to be valid, not empty, so it is cleared explicitly. The
    // old achievements are destroyed when the local map goes out of scope.
    mAchievements.clear();
}

TAchievement* TAchievementsManager::Find(const TString& id) const
{
    const auto found = mAchievements.find(id);
    return found != mAchievements.end() ? found->second.get() : nullptr;
}

void TAchievementsManager::SendEvent(uint32_t eventId, const TString& key)
{
    // The ids are taken first: a callback may rebuild or clear the registry meanwhile.
    std::vector<TString> ids;
    ids.reserve(mAchievements.size());
    for (const auto& entry : mAchievements)
        ids.push_back(entry.first);
    for (const TString& id : ids) {
        // Each id is looked up again just before its turn. An achievement removed by an earlier
        // callback is skipped, one rebuilt under the same id gets the event, and one added under a
        // new id does not.
        if (TAchievement* achievement = Find(id))
            achievement->OnEvent(eventId, key);
    }
}

void TAchievementsManager::Serialize(TBuffer& buffer) const
{
    // Without a description nothing is written, not even a zero count, and Deserialize reads
    // nothing in the same case. Saving and loading must therefore agree on whether a description
    // is present, or the reads that follow would be out of step.
    if (mDescription == nullptr)
        return;
    buffer.WriteInt(static_cast<int32_t>(mAchievements.size()));
    for (const auto& [id, achievement] : mAchievements) {
        buffer.WriteString(id);
        achievement->Serialize(buffer);
    }
}

bool TAchievementsManager::Deserialize(TBuffer& buffer)
{
    if (mDescription == nullptr)
        return true;
    const int32_t count = buffer.ReadInt();
    // An entry takes at least its id's length and a record of 13 bytes.
    if (buffer.HasError() || count < 0 || count > buffer.GetBytesLeft() / 17) {
        LogLine("[TAchievementsManager::Deserialize] Damaged achievements record: nothing read.");
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        TString id;
        buffer.ReadString(id);
        if (buffer.HasError()) {
            LogLine("[TAchievementsManager::Deserialize] Damaged achievements record: the load stops there.");
            return false;
        }
        TAchievement* achievement = Find(id);
        if (achievement == nullptr) {
            LogLine(TString::Format(
                "[TAchievementsManager::Deserialize] Unknown achievement \"%s\": the load stops there.", id));
            // A record carries no size, so an unknown one cannot be stepped over. The entries
            // before it stay loaded, the rest keep their present state, and this does not count as
            // a failure.
            return true;
        }
        if (!achievement->Deserialize(buffer)) {
            LogLine(TString::Format(
                "[TAchievementsManager::Deserialize] Damaged record of \"%s\": the load stops there.", id));
            // The achievements already read keep their loaded values; nothing is rolled back.
            return false;
        }
    }
    return true;
}

void RegisterAchievementsLua(TScript* script, TAchievementsManager& registry)
{
    // Set even when the script is null: Init then finds no script and fails with a log line.
    registry.SetScript(script);
    if (script == nullptr) {
        LogLine("[RegisterAchievementsLua] No script.");
        return;
    }
    lua_State* L = script->GetLuaState();
    RegisterAchievementFunction(L, "Achievement_GetTextId", &AchievementGetTextId);
    RegisterAchievementFunction(L, "Achievement_GetText", &AchievementGetText);
    RegisterAchievementFunction(L, "Achievement_GetAlertTextId", &AchievementGetAlertTextId);
    RegisterAchievementFunction(L, "Achievement_GetAlertText", &AchievementGetAlertText);
    RegisterAchievementFunction(L, "Achievement_FormatText", &AchievementFormatText);
    RegisterAchievementFunction(L, "Achievement_IsCompleted", &AchievementIsCompleted);
    RegisterAchievementFunction(L, "Achievement_IsInProgress", &AchievementIsInProgress);
    RegisterAchievementFunction(L, "Achievement_GetCount", &AchievementGetCount);
    RegisterAchievementFunction(L, "Achievement_GetMaxCount", &AchievementGetMaxCount);
    RegisterAchievementFunction(L, "Achievement_Increment", &AchievementIncrement);
    RegisterAchievementFunction(L, "Achievement_SetCompleted", &AchievementSetCompleted);
    RegisterAchievementFunction(L, "Achievement_SendEvent", &AchievementSendEvent);

    std::string events;
    // Each line reads like "kGameEventMiniGameStarted = 0". The names come from the table that
    // EventIdOfName searches, so constants and event names stay in step.
    for (uint32_t id = 0; id < kGameEventCount; ++id)
        events += std::string("kGameEvent") + kAchievementEventNames[id] + " = " + std::to_string(id) + "\n";
    std::string actions;
    for (const auto& constant : kAchievementActionConstants)
        actions += std::string(constant.mName) + " = " + std::to_string(constant.mValue) + "\n";
    // These globals must exist before Init runs a description that uses the constructors or action
    // constants, so registration comes first.
    script->DoLuaString(events.c_str());
    script->DoLuaString(actions.c_str());
    script->DoLuaString(kAchievementConstructors);
}

void InstallAchievementEventHook()
{
    // The registry is looked up on each event instead of being captured, so the hook holds no
    // pointer that could go stale. If there is none yet, one is made, and having no achievements
    // it ignores the event.
    SetAchievementEventHook(
        [](uint32_t event, const TString& key) { TAchievementsManager::Instance().SendEvent(event, key); });
}
