// Test support for threads: a scope that holds the calling thread to a few of the processors it
// may use, as taskset holds a program.
#pragma once

#include <sched.h>

namespace WispTest {

// Holds the calling thread (and the threads it starts meanwhile) to the first `count` processors
// it may use, for its scope; nothing when fewer are allowed (IsPinned answers false).
class TProcessorPin {
public:
    explicit TProcessorPin(int count);
    ~TProcessorPin();
    TProcessorPin(const TProcessorPin&) = delete;
    TProcessorPin& operator=(const TProcessorPin&) = delete;

    bool IsPinned() const { return mPinned; }

private:
    cpu_set_t mSaved;
    bool mPinned = false;
};

} // namespace WispTest
