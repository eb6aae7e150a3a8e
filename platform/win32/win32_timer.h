// Multimedia timer and sleeping: milliseconds of a monotonic clock.
#pragma once

#include "platform/win32/win32_types.h"

// Milliseconds since an arbitrary start, from a monotonic clock; wraps like the Windows timer.
DWORD timeGetTime();
// Requests a timer resolution; a monotonic clock needs none, so both only answer success.
UINT timeBeginPeriod(UINT periodMs);
UINT timeEndPeriod(UINT periodMs);
// Suspends the calling thread for at least the given milliseconds (0 yields the processor).
void Sleep(DWORD milliseconds);
