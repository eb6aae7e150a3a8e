// The process's resident peak (VmHWM), and its reset, so that a run measured in a process that ran
// others before it reads its own peak.
#pragma once

#include <fstream>
#include <string>

namespace WispBench {

// Starts the peak again from what is resident now (Linux: "5" to clear_refs).
inline void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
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
