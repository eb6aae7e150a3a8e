// The engine's elapsed milliseconds, the time base of animation tasks and clocks.

// By default it is the multimedia timer measured from the first reading; the platform object
// and tests install their own source.
#pragma once

#include <cstdint>
#include <functional>

namespace LF50 {

// Milliseconds on the engine's time base (wraps like the 32-bit Windows timer).
int32_t GetElapsedTime();

// Replaces the time base; an empty function restores the timer. Main thread only, and not
// while tasks are being run.
void SetElapsedTimeSource(std::function<int32_t()> source);

} // namespace LF50
