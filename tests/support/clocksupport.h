// The engine's elapsed time moved by hand: while a TManualClock lives, the engine reads its time,
// and its own TClock runs on it. The time is atomic, since engine threads (the sound thread) read it;
// make it before any such thread starts.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/foundation/tclock.h"

namespace WispTest {

class TManualClock {
public:
    explicit TManualClock(int32_t startMs = 0);
    ~TManualClock();
    TManualClock(const TManualClock&) = delete;
    TManualClock& operator=(const TManualClock&) = delete;

    // A running clock on this time.
    const std::shared_ptr<LF50::TClock>& Clock() const { return mClock; }
    void Set(int32_t ms) { mNow.store(ms); }
    void Advance(int32_t ms) { mNow.fetch_add(ms); }

private:
    std::atomic<int32_t> mNow;
    std::shared_ptr<LF50::TClock> mClock;
};

} // namespace WispTest
