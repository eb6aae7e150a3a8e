// CPU time of the whole process, every thread it runs: the draw workers' share counts too, which a
// benchmark's own CPU column (the calling thread's) leaves out.
#pragma once

#include <ctime>

namespace WispBench {

inline double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

} // namespace WispBench
