// The game's pausable frame timers.
#include "game/base/tgametimer.h"

#include "core/foundation/telapsedtime.h"

// Each timer remembers the application time of its last restart and reports the difference as
// seconds, while one shared list lets a single call pause or resume them all.
bool gGameActive = true;

std::list<TGameTimer*>& GameTimers()
{
    // Never destroyed at exit: see the header.
    static auto* timers = new std::list<TGameTimer*>();
    return *timers;
}

uint32_t GetApplicationTime()
{
    return static_cast<uint32_t>(LF50::GetElapsedTime());
}

TGameTimer::TGameTimer()
{
    GameTimers().push_back(this);
}

TGameTimer::~TGameTimer()
{
    GameTimers().remove(this);
}

float TGameTimer::GetElapsed()
{
    float seconds = 0.0f;
    // The unsigned difference survives the clock's wrap: from 4294967290 to 10 is 16 ms, so 0.016
    // s.
    if (!mPaused && mStarted && gGameActive)
        seconds = static_cast<float>(GetApplicationTime() - mLastTime) / 1000.0f;
    // Without this, a resumed timer would report its whole pause.
    Restart();
    return seconds;
}

void TGameTimer::Restart()
{
    mLastTime = GetApplicationTime();
    mStarted = true;
}

void PauseAllGameTimers(bool paused)
{
    const uint32_t now = GetApplicationTime();
    for (TGameTimer* timer : GameTimers()) {
        timer->mPaused = paused;
        timer->mLastTime = now;
        timer->mStarted = true;
    }
}
