// The hand-moved engine time of the tests.
#include "tests/support/clocksupport.h"

#include "core/foundation/telapsedtime.h"

namespace WispTest {

TManualClock::TManualClock(int32_t startMs) : mNow(startMs)
{
    LF50::SetElapsedTimeSource([this] { return mNow.load(); });
    mClock = LF50::TClock::Create();
    mClock->Resume();
}

TManualClock::~TManualClock()
{
    LF50::SetElapsedTimeSource({});
}

} // namespace WispTest
