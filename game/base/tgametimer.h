// TGameTimer: the game's pausable frame timer in float seconds, on the application time (the
// engine's elapsed milliseconds), with the process-wide list of every live timer so that the
// activation event can pause and resume them all at once. The list is never destroyed, so a timer
// that outlives the program's static destructors (one in an object a static holds) still leaves
// it. Main thread only.
#pragma once

#include <cstdint>
#include <list>

class TGameTimer {
public:
    // Not started, not paused; joins GameTimers().
    TGameTimer();
    // Leaves GameTimers().
    ~TGameTimer();
    TGameTimer(const TGameTimer&) = delete;
    TGameTimer& operator=(const TGameTimer&) = delete;

    // Seconds since the previous call (or the last PauseAllGameTimers); 0 when not started,
    // paused or while the game is inactive. Restarts the timer in every case.
    float GetElapsed();
    // Starts measuring from now, dropping what the timer would report.
    void Restart();

    // A paused timer reports 0 until unpaused; the game window's own clock pauses this way
    // while its modal is covered.
    void SetPaused(bool paused) { mPaused = paused; }
    bool IsPaused() const { return mPaused; }
    bool IsStarted() const { return mStarted; }

private:
    friend void PauseAllGameTimers(bool paused);

    // Application time at the last restart; differences wrap modulo 2^32.
    uint32_t mLastTime = 0;
    // A flag, not a positive time: after 24.8 days the time turns negative as a signed value.
    bool mStarted = false;
    bool mPaused = false;
};

// Every live timer, in creation order.
std::list<TGameTimer*>& GameTimers();
// False while the application is inactive (set by the game's system-event hook).
extern bool gGameActive;

// Sets every timer's paused flag and restarts every timer, on one reading of the time.
void PauseAllGameTimers(bool paused);
// The application time in milliseconds (wraps modulo 2^32).
uint32_t GetApplicationTime();
