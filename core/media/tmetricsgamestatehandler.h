// TMetricsGameStateHandler: the game-state handler of play metrics. The game describes rows
// ("blocks") through ordinary game-state keys: a status block is written when it ends, a
// session block at shutdown, an elapsed block once the total play time passes its minute count.
// Every other key feeds the store's values and stopwatches. Keys set while a block is open
// belong to the block and reach no one else. Main thread only.
#pragma once

#include <map>
#include <memory>

#include "core/media/tgamestatehandler.h"
#include "core/media/tmetricsstore.h"
#include "core/media/tstatusblock.h"

namespace LF50 {

class TMetricsGameStateHandler : public TGameStateHandler {
public:
    // Where the handler is in the block commands.
    enum class EBlockState { kIdle, kSession, kStatus, kElapsed, kSkipping };

    TMetricsGameStateHandler() = default;
    // Writes the play-time file unless Finish did.
    ~TMetricsGameStateHandler() override;

    bool OnSetState(const TString& key, const TString& value) override;
    TString TransformValue(const TString& key, const TString& value) override;
    bool QueryRestartMode() override;
    bool QueryJumpToMenu() override;
    bool QueryMuteGame() override;
    // Writes every session block, in name order.
    void Shutdown() override;

protected:
    virtual void WriteRow(const TStatusBlock& block, TMetricsStore& store) = 0;
    // Writes due elapsed blocks and the play-time file, once. A derived destructor calls it:
    // rows cannot be written from this class's destructor, where WriteRow no longer exists.
    void Finish();

private:
    bool BeginBlock(const TString& key, const TString& value);
    void BeginElapsed(const TString& key, const TString& value);
    bool ProcessBlock(const TString& key, const TString& value);
    void StoreKey(const TString& key, const TString& value);
    void FlushDueBlocks();

    TMetricsStore mStore;
    EBlockState mState = EBlockState::kIdle;
    // True once a data folder or output file was accepted.
    bool mEnabled = false;
    bool mFinished = false;
    // The block being filled: the status block itself, or one held in a map below.
    std::unique_ptr<TStatusBlock> mStatusBlock;
    TStatusBlock* mCurrent = nullptr;
    std::map<TString, TStatusBlock> mSessionBlocks;
    std::map<int32_t, TStatusBlock> mElapsedBlocks;
};

} // namespace LF50
