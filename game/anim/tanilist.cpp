// TAniList: passes, slots, predicates and the list record.
#include "game/anim/tanilist.h"

#include <typeinfo>
#include <utility>

#include "core/foundation/tflavour.h"
#include "core/foundation/tlog.h"
#include "game/anim/anifactory.h"
#include "game/anim/tanilua.h"
#include "game/base/tbuffer.h"

using namespace LF50;

namespace {

// Clears a flag of the list when the scope ends.
class TAniListFlagScope {
public:
    explicit TAniListFlagScope(bool& flag) : mFlag(flag) { mFlag = true; }
    ~TAniListFlagScope() { mFlag = false; }
    TAniListFlagScope(const TAniListFlagScope&) = delete;
    TAniListFlagScope& operator=(const TAniListFlagScope&) = delete;

private:
    bool& mFlag;
};

} // namespace

TAniList::TAniList()
    : mCapacity(TFlavour::Current().AniListCapacity()), mSaverRevision(TFlavour::Current().HasSaverAniRevision())
{
}

TAniList::~TAniList()
{
    mAnis.clear();
    mParked.clear();
}

void TAniList::Process(float dt, int pauseClass)
{
    Pass(dt, &pauseClass);
}

void TAniList::Process(float dt)
{
    Pass(dt, nullptr);
}

void TAniList::Pass(float dt, const int* pauseClass)
{
    if (mPaused || mProcessing)
        return;
    {
        TAniListFlagScope processing(mProcessing);
        const uint32_t stopsBefore = TAni::GetStopCount();
        const int count = static_cast<int>(mAnis.size());
        // Whether a slot may need closing up: an empty or stopped one seen, a stop anywhere
        // (the Lua of a later ani can stop an earlier one), or slots appended during the pass.
        bool sweep = false;
        mSlotEmptied = false;
        for (mCurrentIndex = 0; mCurrentIndex < count; ++mCurrentIndex) {
            // Read afresh: the Lua of an earlier ani may have appended, removed or replaced.
            TAni* ani = mAnis[static_cast<size_t>(mCurrentIndex)].get();
            if (ani == nullptr || ani->IsStopped()) {
                sweep = true;
                continue;
            }
            // The saver's actions have no pause class: every pass steps them all.
            if (pauseClass != nullptr && !mSaverRevision && ani->GetPauseClass() != *pauseClass)
                continue;
            // Windows go between frames: a target destroyed since the last step is dropped.
            ani->ForgetDeadTarget();
            if (!ani->Process(dt))
                ani->Stop();
        }
        mCurrentIndex = -1;
        if (sweep || mSlotEmptied || TAni::GetStopCount() != stopsBefore || static_cast<int>(mAnis.size()) != count)
            Sweep();
    }
    mParked.clear();
}

void TAniList::Sweep()
{
    size_t kept = 0;
    for (size_t i = 0; i < mAnis.size(); ++i) {
        if (mAnis[i] == nullptr || mAnis[i]->IsStopped())
            continue;
        if (kept != i)
            mAnis[kept] = std::move(mAnis[i]);
        ++kept;
    }
    // Stopped anis were freed as kept ones moved over them; the tail holds the rest.
    mAnis.resize(kept);
}

bool TAniList::Add(std::unique_ptr<TAni> ani)
{
    if (ani == nullptr || IsFull())
        return false;
    mAnis.push_back(std::move(ani));
    return true;
}

void TAniList::StepAll(float dt)
{
    // Inside a pass (a command's step) the pass owns the slots; otherwise this one does, so that
    // Lua taking anis out cannot free one under its step.
    const bool ownPass = !mProcessing;
    if (ownPass)
        mProcessing = true;
    const size_t count = mAnis.size();
    for (size_t i = 0; i < count && i < mAnis.size(); ++i) {
        TAni* ani = mAnis[i].get();
        if (ani == nullptr || ani->IsSkipMarked())
            continue;
        ani->ForgetDeadTarget();
        ani->Process(dt);
    }
    ClearSkipMarks();
    if (ownPass) {
        mProcessing = false;
        std::erase(mAnis, nullptr);
        mParked.clear();
    }
}

void TAniList::MarkAllSkip()
{
    for (auto& ani : mAnis) {
        if (ani != nullptr)
            ani->SetSkipMark(true);
    }
}

void TAniList::ClearSkipMarks()
{
    for (auto& ani : mAnis) {
        if (ani != nullptr)
            ani->SetSkipMark(false);
    }
}

int TAniList::FindByTarget(const TWindow* window, bool append)
{
    for (size_t i = 0; i < mAnis.size(); ++i) {
        if (mAnis[i] == nullptr || mAnis[i]->GetTarget() == window)
            return static_cast<int>(i);
    }
    if (!append || IsFull())
        return -1;
    mAnis.emplace_back();
    return static_cast<int>(mAnis.size()) - 1;
}

int TAniList::FindAction(const TString& tableName, bool append)
{
    for (size_t i = 0; i < mAnis.size(); ++i) {
        const TAni* ani = mAnis[i].get();
        // The saver's search takes the class itself, not ones derived from it.
        if (ani == nullptr || (mSaverRevision && typeid(*ani) != typeid(TAction)))
            continue;
        const auto* action = dynamic_cast<const TAction*>(ani);
        if (action != nullptr && action->GetTableName() == tableName)
            return static_cast<int>(i);
    }
    if (!append || IsFull())
        return -1;
    mAnis.emplace_back();
    return static_cast<int>(mAnis.size()) - 1;
}

TAni* TAniList::GetAt(int index) const
{
    if (index < 0 || index >= static_cast<int>(mAnis.size()))
        return nullptr;
    return mAnis[static_cast<size_t>(index)].get();
}

void TAniList::SetAt(int index, std::unique_ptr<TAni> ani)
{
    if (index < 0 || index >= static_cast<int>(mAnis.size()))
        return;
    Discard(index);
    mAnis[static_cast<size_t>(index)] = std::move(ani);
}

void TAniList::Discard(int index)
{
    std::unique_ptr<TAni>& slot = mAnis[static_cast<size_t>(index)];
    if (slot == nullptr)
        return;
    if (mProcessing) {
        mParked.push_back(std::move(slot));
        mSlotEmptied = true;
    }
    slot.reset();
}

bool TAniList::StopMatching(const TAniPredicate& predicate)
{
    bool matched = false;
    for (auto& ani : mAnis) {
        if (ani != nullptr && predicate.Matches(*ani)) {
            ani->Stop();
            matched = true;
        }
    }
    return matched;
}

bool TAniList::RemoveMatching(const TAniPredicate& predicate)
{
    bool matched = false;
    for (size_t i = 0; i < mAnis.size(); ++i) {
        if (mAnis[i] != nullptr && predicate.Matches(*mAnis[i])) {
            Discard(static_cast<int>(i));
            matched = true;
        }
    }
    // A pass keeps the slots it counted; outside one the list closes up at once.
    if (matched && !mProcessing)
        std::erase(mAnis, nullptr);
    return matched;
}

TAni* TAniList::FindMatching(const TAniPredicate& predicate) const
{
    for (const auto& ani : mAnis) {
        if (ani != nullptr && predicate.Matches(*ani))
            return ani.get();
    }
    return nullptr;
}

bool TAniList::RemoveByTarget(const TWindow* window)
{
    if (mSaverRevision) {
        for (size_t i = 0; i < mAnis.size(); ++i) {
            if (mAnis[i] != nullptr && mAnis[i]->GetTarget() != window)
                continue;
            Discard(static_cast<int>(i));
            if (!mProcessing)
                mAnis.erase(mAnis.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
        return false;
    }
    TWindowAniPredicate<TAni> predicate;
    predicate.SetWindow(window);
    return RemoveMatching(predicate);
}

void TAniList::Clear()
{
    for (size_t i = 0; i < mAnis.size(); ++i)
        Discard(static_cast<int>(i));
    if (!mProcessing)
        mAnis.clear();
}

void TAniList::Serialize(TBuffer& buffer)
{
    TAniListFlagScope paused(mPaused);
    std::vector<TAni*> saved;
    for (size_t i = 0; i < mAnis.size(); ++i) {
        TAni* ani = mAnis[i].get();
        // The ani whose step saves the game is left out, so a load does not run it again.
        if (ani == nullptr || static_cast<int>(i) == mCurrentIndex || ani->GetSaveName() == nullptr)
            continue;
        saved.push_back(ani);
    }
    buffer.WriteInt(static_cast<int32_t>(saved.size()));
    for (TAni* ani : saved) {
        const TString saveName = ani->GetSaveName();
        buffer.WriteString(saveName);
        if (saveName != TAniFunc::kSaveName)
            ani->Serialize(buffer);
    }
}

void TAniList::Deserialize(TBuffer& buffer)
{
    TAniListFlagScope paused(mPaused);
    const int32_t count = buffer.ReadInt();
    // Every entry takes at least its name's length word.
    if (buffer.HasError() || count < 0 || count > buffer.GetBytesLeft() / 4) {
        buffer.MarkError();
        LogLine(TString::Format("[TAniList::Deserialize] Bad count %d.", static_cast<int>(count)));
        return;
    }
    // Read whole before any joins the list: a damaged record adds none of its actions.
    std::vector<std::unique_ptr<TAni>> read;
    for (int32_t i = 0; i < count; ++i) {
        TString saveName;
        buffer.ReadString(saveName);
        if (buffer.HasError()) {
            LogLine(TString::Format("[TAniList::Deserialize] Short record %d of %d.", static_cast<int>(i),
                                    static_cast<int>(count)));
            return;
        }
        // Function anis are re-created by their scripts.
        if (saveName == TAniFunc::kSaveName)
            continue;
        std::unique_ptr<TAni> ani = GetAniFactory().Create(saveName);
        if (ani == nullptr) {
            buffer.MarkError();
            LogLine(TString::Format("[TAniList::Deserialize] Unknown class \"%s\".", saveName));
            return;
        }
        if (!ani->Deserialize(buffer) || buffer.HasError()) {
            buffer.MarkError();
            LogLine(TString::Format("[TAniList::Deserialize] Bad record of \"%s\".", saveName));
            return;
        }
        read.push_back(std::move(ani));
    }
    // Past a full list the record is read and the ani dropped.
    for (std::unique_ptr<TAni>& ani : read)
        Add(std::move(ani));
}

void AddDelayedCommand(TAniList& list, float delay, const TString& command)
{
    auto ani = std::make_unique<TAniCommand>();
    ani->Setup(delay, command);
    ani->Start();
    if (!list.Add(std::move(ani)))
        LogLine(TString::Format("[AddDelayedCommand] The action list is full; \"%s\" is dropped.", command));
}

bool RemoveDelayedCommands(const TString& command, TAniList& list)
{
    TNamedAniPredicate<TAniCommand> predicate;
    predicate.SetName(command);
    return list.RemoveMatching(predicate);
}
