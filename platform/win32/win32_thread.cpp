// Thread identity and priorities on Linux: a thread's priority is its own nice value.
#include "platform/win32/win32_thread.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

// Asks the Linux kernel directly for the thread id, the nice value and the affinity mask, and
// answers in Win32 terms; the functions share no state.
DWORD GetCurrentThreadId()
{
    return static_cast<DWORD>(::syscall(SYS_gettid));
}

BOOL SetCurrentThreadPriority(int priority)
{
    int nice = 0;
    switch (priority) {
    case THREAD_PRIORITY_LOWEST: nice = 19; break;
    case THREAD_PRIORITY_BELOW_NORMAL: nice = 5; break;
    case THREAD_PRIORITY_NORMAL: nice = 0; break;
    case THREAD_PRIORITY_ABOVE_NORMAL: nice = -5; break;
    default: nice = 19; break;
    }
    // Linux keeps a nice value per thread, so PRIO_PROCESS with a thread id changes the calling
    // thread alone; the process id would address only the main thread.
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    return ::setpriority(PRIO_PROCESS, tid, nice) == 0 ? TRUE : FALSE;
}

DWORD GetUsableProcessorCount()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    int count = ::sched_getaffinity(0, sizeof(allowed), &allowed) == 0 ? CPU_COUNT(&allowed) : 0;
    if (count <= 0)
        count = static_cast<int>(std::thread::hardware_concurrency());
    return count > 1 ? static_cast<DWORD>(count) : 1;
}
