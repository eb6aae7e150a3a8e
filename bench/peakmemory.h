// The process's resident peak (VmHWM), and its reset, so that a run measured in a process that ran
// others before it reads its own peak.
#pragma once

#include <malloc.h>

#include <fstream>
#include <string>

namespace WispBench {

// Starts the peak again from what is resident now (Linux: "5" to clear_refs).
inline void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Before a run that starts a program: the memory the runs before it freed goes back to the system
// first, so that what the allocator kept of theirs is not counted as this run's.
inline void ResetPeakMemoryForANewRun()
{
    malloc_trim(0);
    ResetPeakMemory();
}

// The peak since the start or the last reset, in MiB; 0 when the system does not tell it.
inline double PeakMemoryMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0.0;
}

} // namespace WispBench
