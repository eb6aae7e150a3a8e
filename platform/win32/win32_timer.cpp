// Multimedia timer and sleeping over std::chrono's steady clock.
#include "platform/win32/win32_timer.h"

#include <chrono>
#include <thread>

// Maps the Windows timer calls onto the standard chrono and thread facilities, keeping no state.
DWORD timeGetTime()
{
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    // Keeps the low 32 bits, so the count wraps after about 49.7 days.
    return static_cast<DWORD>(ms);
}

UINT timeBeginPeriod(UINT)
{
    return 0;
}

UINT timeEndPeriod(UINT)
{
    return 0;
}

void Sleep(DWORD milliseconds)
{
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
