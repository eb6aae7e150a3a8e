// Test support for threads.
#include "tests/support/threadsupport.h"

namespace WispTest {

TProcessorPin::TProcessorPin(int count)
{
    CPU_ZERO(&mSaved);
    // Leaving here keeps mPinned false, so the destructor changes nothing.
    if (sched_getaffinity(0, sizeof(mSaved), &mSaved) != 0 || CPU_COUNT(&mSaved) < count)
        return;
    cpu_set_t some;
    CPU_ZERO(&some);
    // Takes the lowest allowed numbers: with processors 2, 3 and 5 allowed and a count of 2, it
    // picks 2 and 3.
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
        if (CPU_ISSET(cpu, &mSaved)) {
            CPU_SET(cpu, &some);
            ++taken;
        }
    }
    mPinned = sched_setaffinity(0, sizeof(some), &some) == 0;
}

TProcessorPin::~TProcessorPin()
{
    if (mPinned)
        sched_setaffinity(0, sizeof(mSaved), &mSaved);
}

} // namespace WispTest
