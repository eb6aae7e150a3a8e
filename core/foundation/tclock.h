// TClock: the pausable millisecond clock on the engine's elapsed time.

// Modal windows and the game hand one to their animation tasks to freeze them. Held through
// shared pointers; main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/ttypeprotocol.h"

namespace LF50 {

class TClock : public TTypedObject, public std::enable_shared_from_this<TClock> {
public:
    LF50_CLASS_PROTOCOL

    // A new clock: paused, never started, reading 0.
    static std::shared_ptr<TClock> Create();
    ~TClock() override = default;

    // Starts the clock. The first Resume starts it at 0; a later one continues from where
    // the clock was paused. Nothing happens while it runs.
    virtual void Resume();
    // Freezes the time; answers true (changing nothing) when it was already paused.
    virtual bool Pause();
    bool IsPaused() const { return mPaused; }
    // Back to 0 and paused.
    virtual void Reset();
    // The time in ms: the frozen time while paused, else counting from the last SetTime.
    virtual int32_t GetTime() const;
    virtual void SetTime(int32_t ms);

protected:
    TClock() = default;

private:
    bool mPaused = true;
    bool mStarted = false;
    int32_t mBase = 0;        // elapsed ms when the time was last set
    int32_t mStartValue = 0;  // the time set then
    int32_t mFrozenTime = 0;  // the time shown while paused
    int32_t mPausedTotal = 0; // ms spent paused since the time was last set
};

} // namespace LF50
