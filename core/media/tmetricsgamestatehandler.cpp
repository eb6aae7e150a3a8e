// The play-metrics handler: block commands, the store's values and the due elapsed blocks.
#include "core/media/tmetricsgamestatehandler.h"

#include <string_view>

#include "core/foundation/tlog.h"

namespace LF50 {

namespace {

// Turns game-state keys into metrics rows through a small state machine: a begin key selects a
// block, add keys fill it and an end key closes it. Outside a block, keys go to the store, where
// they set values and drive stopwatches. A status row is written at its end key, session rows at
// Shutdown, and elapsed rows by FlushDueBlocks, which the handler's entry points call so that play
// time is checked often. Finish must run while WriteRow still exists.
constexpr const char* kBeginElapsed = "begin-elapsed";
// The minute count follows "begin-elapsed" and one separator character.
constexpr int32_t kMinutesStart = 14;
constexpr int32_t kMsPerMinute = 60000;

bool StartsWith(const TString& key, std::string_view prefix)
{
    return key.View().substr(0, prefix.size()) == prefix;
}

} // namespace

TMetricsGameStateHandler::~TMetricsGameStateHandler()
{
    if (!mFinished)
        mStore.WriteTimeFile();
}

void TMetricsGameStateHandler::Finish()
{
    if (mFinished)
        return;
    FlushDueBlocks();
    mStore.WriteTimeFile();
    mFinished = true;
}

bool TMetricsGameStateHandler::OnSetState(const TString& key, const TString& value)
{
    // Runs before the key is handled, so a due row samples the values as they were before this
    // change.
    FlushDueBlocks();
    bool handled = false;
    switch (mState) {
    case EBlockState::kIdle:
        handled = BeginBlock(key, value);
        break;
    case EBlockState::kSkipping:
        if (StartsWith(key, "end-"))
            mState = EBlockState::kIdle;
        break;
    default:
        handled = ProcessBlock(key, value);
        break;
    }
    // While a block is open, even a key ProcessBlock does not know is reported as taken, and it
    // never reaches the store.
    if (handled || mState != EBlockState::kIdle)
        return true;
    StoreKey(key, value);
    return false;
}

bool TMetricsGameStateHandler::BeginBlock(const TString& key, const TString& value)
{
    if (key == "begin-status") {
        mStatusBlock = std::make_unique<TStatusBlock>(value);
        mCurrent = mStatusBlock.get();
        mState = EBlockState::kStatus;
        return true;
    }
    if (key == "begin-session") {
        // Beginning a session block again under the same name reopens the existing entry. Map
        // entries do not move on insertion, so mCurrent stays valid.
        mCurrent = &mSessionBlocks[value];
        mCurrent->SetName(value);
        mState = EBlockState::kSession;
        return true;
    }
    if (StartsWith(key, kBeginElapsed)) {
        BeginElapsed(key, value);
        return true;
    }
    return false;
}

void TMetricsGameStateHandler::BeginElapsed(const TString& key, const TString& value)
{
    // "begin-elapsed-30" gives 30; a key with nothing after the separator gives 0 and is reported
    // as an error.
    const int32_t minutes = key.ByteLength() > kMinutesStart ? key.ToInt(kMinutesStart) : 0;
    if (minutes == 0) {
        mStore.AppendLine("TGlimmerlogHandlerError", {"Incorrect time value in: " + key});
        // No block to fill: its commands are skipped up to its end key.
        mState = EBlockState::kSkipping;
        return;
    }
    // Earlier runs already reached this minute count, so no row is due again: 1,800,000 ms gives
    // 30 and skips a 30-minute block, 1,799,999 ms gives 29 and opens it.
    if (mStore.GetPreviousTotalMs() / kMsPerMinute >= minutes) {
        mState = EBlockState::kSkipping;
        return;
    }
    mCurrent = &mElapsedBlocks[minutes];
    mCurrent->SetName(value);
    mState = EBlockState::kElapsed;
}

bool TMetricsGameStateHandler::ProcessBlock(const TString& key, const TString& value)
{
    if (StartsWith(key, "end-")) {
        // An end key of whatever kind closes the open block, but only a status block is written
        // here; session and elapsed blocks stay in their maps.
        if (mState == EBlockState::kStatus && mStatusBlock != nullptr)
            WriteRow(*mStatusBlock, mStore);
        mStatusBlock.reset();
        mCurrent = nullptr;
        mState = EBlockState::kIdle;
        return true;
    }
    std::shared_ptr<TGameStateValue> added;
    if (key == "add-state")
        added = std::make_shared<TStatusValue>(value);
    else if (key == "add-timer")
        added = std::make_shared<TElapsedTimeValue>(value);
    else if (key == "add-value")
        added = std::make_shared<TConstValue>(value);
    else
        return false;
    // An elapsed block written while still open takes no more values.
    if (mCurrent != nullptr)
        mCurrent->AddValue(std::move(added));
    return true;
}

void TMetricsGameStateHandler::StoreKey(const TString& key, const TString& value)
{
    if (key == "commondatadir")
        return;
    if (key == "userdatadir") {
        if (mStore.SetDataDir(value)) {
            mStore.ReadTimeFile();
            mEnabled = true;
        }
        return;
    }
    if (key == "outputfile") {
        // A refused name leaves mEnabled as it was. The time file's path comes from the data
        // folder, so without one the read does nothing.
        if (mStore.SetOutputFile(value)) {
            mStore.ReadTimeFile();
            mEnabled = true;
        }
        return;
    }
    mStore.SetValue(key, value);
    mStore.StoreValue(key, value);
}

TString TMetricsGameStateHandler::TransformValue(const TString& key, const TString& value)
{
    FlushDueBlocks();
    if (StartsWith(key, "elapsed-time"))
        return mStore.GetElapsedText(key);
    return value;
}

bool TMetricsGameStateHandler::QueryRestartMode()
{
    // The answer is fixed; the query serves as a regular moment to write due blocks even when no
    // key is being set.
    FlushDueBlocks();
    return false;
}

bool TMetricsGameStateHandler::QueryJumpToMenu()
{
    FlushDueBlocks();
    return false;
}

bool TMetricsGameStateHandler::QueryMuteGame()
{
    FlushDueBlocks();
    return false;
}

void TMetricsGameStateHandler::Shutdown()
{
    for (const auto& [name, block] : mSessionBlocks)
        WriteRow(block, mStore);
    TGameStateHandler::Shutdown();
}

void TMetricsGameStateHandler::FlushDueBlocks()
{
    // The map is sorted by minutes, so the loop can stop at the first block not yet due. With
    // blocks at 10 and 30 and a total of 660,000 ms (11 minutes), 10 is written and 30 waits.
    // Until a folder or file is accepted, all of them wait.
    while (mEnabled && !mElapsedBlocks.empty()) {
        const auto first = mElapsedBlocks.begin();
        if (mStore.GetTotalMs() / kMsPerMinute < first->first)
            return;
        // The block may be the one being filled; it is written as it stands.
        if (mCurrent == &first->second)
            mCurrent = nullptr;
        WriteRow(first->second, mStore);
        mElapsedBlocks.erase(first);
    }
}

} // namespace LF50
