// Thread identity, priorities and the processors a process may use.
#pragma once

#include "platform/win32/win32_types.h"

constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;

// A number unique to the calling thread while it lives (the kernel thread id).
DWORD GetCurrentThreadId();

// Sets the calling thread's scheduling priority. Lowering always works; raising needs
// privileges that a normal user lacks, so it answers FALSE and leaves the priority unchanged.
BOOL SetCurrentThreadPriority(int priority);

// The processors the calling thread may run on (its affinity, which taskset or a container's
// cpuset narrows), not those of the machine; at least 1.
DWORD GetUsableProcessorCount();
