// Fibers: cooperative machine stacks of their own on the calling thread (Boost.Context,
// guard-paged stacks), with the switches annotated for AddressSanitizer and ThreadSanitizer.
#pragma once

#include <cstddef>
#include <memory>

#include <boost/context/fiber.hpp>

// A fiber runs one entry function on its own stack. It is resumed from outside (the thread's
// own stack or another fiber) and runs until it suspends itself or its entry returns; it then
// continues where it was left at its next resume. Fibers belong to the thread that creates
// them and are never switched from another thread.
class TFiber {
public:
    // The fiber's body. It may run C frames (Lua) and C++ frames; see the destructor for what
    // happens to them when a suspended fiber is destroyed.
    using TEntry = void (*)(void* param);

    // No fiber stack is smaller than this: sizes chosen for 32-bit frames are too small here.
    static constexpr std::size_t kMinStackBytes = 256 * 1024;

    // Makes a fiber, not yet started, that will run entry(param) on a stack of at least
    // stackBytes (never below kMinStackBytes, rounded up to whole pages, plus a guard page
    // below it). The stack's address space is reserved at once and its pages committed as they
    // are touched; null when it cannot be reserved. Each stack takes two memory mappings.
    static std::unique_ptr<TFiber> Create(std::size_t stackBytes, TEntry entry, void* param);

    // Frees the stack. A fiber suspended inside its entry is first unwound from the point where
    // it suspended, by an exception of this layer: its C++ objects are destroyed (C frames are
    // passed over), so they must not reach data that is already gone, and no code on the fiber
    // may catch everything without throwing it on. Must not be called while the fiber is
    // running or has resumed another fiber that has not yet suspended.
    ~TFiber();
    TFiber(const TFiber&) = delete;
    TFiber& operator=(const TFiber&) = delete;

    // Runs the fiber until it suspends or its entry returns; false (and nothing happens) when
    // it is running already or has finished.
    bool Resume();
    // Called on this fiber: switches back to the context that resumed it, and returns when the
    // fiber is resumed again.
    void Suspend();

    bool IsRunning() const { return mRunning; }
    bool IsFinished() const { return mFinished; }
    // Bytes of the stack, without its guard page.
    std::size_t StackBytes() const { return mStackBytes; }

private:
    TFiber(TEntry entry, void* param);
    boost::context::fiber Run(boost::context::fiber&& caller);

    TEntry mEntry;
    void* mParam;
    boost::context::fiber mContext;  // the fiber while it is not running
    boost::context::fiber mCaller;   // the resumer while the fiber runs
    bool mRunning = false;
    bool mFinished = false;
    bool mCancelled = false;         // set by the destructor: leave the entry for good
    std::size_t mStackBytes = 0;

    // Sanitizer bookkeeping: the fiber's usable stack, where to switch back to, and the
    // per-context records the sanitizers keep.
    const void* mStackBottom = nullptr;
    const void* mCallerBottom = nullptr;
    std::size_t mCallerSize = 0;
    void* mFakeStack = nullptr;
    void* mTsanFiber = nullptr;
    void* mTsanCaller = nullptr;
};
