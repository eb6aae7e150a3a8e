// Fibers over Boost.Context with guard-paged stacks of reserved address space; every switch is announced to the
// sanitizers so that they follow the code from one stack to the other.
#include "platform/win32/win32_fiber.h"
#include "platform/win32/win32_fiberunwind.h"

#include <algorithm>
#include <new>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

#include <boost/context/stack_context.hpp>

#if defined(__SANITIZE_ADDRESS__)
#define WISP_FIBER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WISP_FIBER_ASAN 1
#endif
#endif
// ThreadSanitizer builds compile this file without instrumentation (see platform/CMakeLists.txt),
// so the build switch tells that the annotations are needed.
#if defined(__SANITIZE_THREAD__) || defined(WISP_SANITIZE_thread)
#define WISP_FIBER_TSAN 1
#endif

#if defined(WISP_FIBER_ASAN)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif
#if defined(WISP_FIBER_TSAN)
#include <sanitizer/tsan_interface.h>
#endif

namespace ctx = boost::context;

namespace {

std::size_t PageBytes()
{
    const long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<std::size_t>(page) : 4096;
}

// A stack of reserved address space with a guard page below it: pages are committed only as
// the fiber touches them, so a large stack costs what it uses. Reports where it lies so that
// the sanitizers can be told.
class TReservedStack {
public:
    TReservedStack(std::size_t bytes, ctx::stack_context* allocated) : mBytes(bytes), mAllocated(allocated) {}

    ctx::stack_context allocate()
    {
        const std::size_t total = mBytes + PageBytes();
        void* base = ::mmap(nullptr, total, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
        if (base == MAP_FAILED)
            throw std::bad_alloc();
        if (::mprotect(base, PageBytes(), PROT_NONE) != 0) {
            ::munmap(base, total);
            throw std::bad_alloc();
        }
        ctx::stack_context stack;
        stack.size = total;
        stack.sp = static_cast<char*>(base) + total;
        *mAllocated = stack;
        return stack;
    }
    void deallocate(ctx::stack_context& stack) noexcept
    {
        char* base = static_cast<char*>(stack.sp) - stack.size;
#if defined(WISP_FIBER_ASAN)
        // The frames that switched away for the last time never ran their epilogues, so their
        // redzones stay marked; the address sanitizer does not clear them on munmap, and the
        // next mapping at these addresses (a stack or any storage) would report false faults.
        __asan_unpoison_memory_region(base, stack.size);
#endif
        ::munmap(base, stack.size);
    }

private:
    std::size_t mBytes;
    ctx::stack_context* mAllocated;
};

// The announcements of one switch: Begin before leaving a stack, End on arrival.
inline void BeginSwitch([[maybe_unused]] void** fakeStack, [[maybe_unused]] const void* bottom,
                        [[maybe_unused]] std::size_t size)
{
#if defined(WISP_FIBER_ASAN)
    __sanitizer_start_switch_fiber(fakeStack, bottom, size);
#endif
}

inline void EndSwitch([[maybe_unused]] void* fakeStack, [[maybe_unused]] const void** fromBottom,
                      [[maybe_unused]] std::size_t* fromSize)
{
#if defined(WISP_FIBER_ASAN)
    __sanitizer_finish_switch_fiber(fakeStack, fromBottom, fromSize);
#endif
}

inline void SwitchThreadContext([[maybe_unused]] void* tsanFiber)
{
#if defined(WISP_FIBER_TSAN)
    __tsan_switch_to_fiber(tsanFiber, 0);
#endif
}

} // namespace

TFiber::TFiber(TEntry entry, void* param) : mEntry(entry), mParam(param) {}

std::unique_ptr<TFiber> TFiber::Create(std::size_t stackBytes, TEntry entry, void* param)
{
    const std::size_t page = PageBytes();
    const std::size_t bytes = (std::max(stackBytes, kMinStackBytes) + page - 1) / page * page;

    if (!entry)
        return nullptr;
    std::unique_ptr<TFiber> fiber(new (std::nothrow) TFiber(entry, param));
    if (!fiber)
        return nullptr;
    ctx::stack_context stack{};
    try {
        TFiber* self = fiber.get();
        fiber->mContext = ctx::fiber(std::allocator_arg, TReservedStack(bytes, &stack),
                                     [self](ctx::fiber&& caller) { return self->Run(std::move(caller)); });
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // The allocation holds a guard page below the usable stack.
    fiber->mStackBottom = static_cast<const char*>(stack.sp) - stack.size + page;
    fiber->mStackBytes = stack.size - page;
#if defined(WISP_FIBER_TSAN)
    fiber->mTsanFiber = __tsan_create_fiber(0);
#endif
    return fiber;
}

TFiber::~TFiber()
{
    if (mContext && !mRunning) {
        // Started or not, the fiber is resumed once more and leaves its entry for good; a
        // suspended one unwinds from Suspend. When Run returns, the stack is freed.
        mCancelled = true;
        Resume();
    }
#if defined(WISP_FIBER_TSAN)
    if (mTsanFiber)
        __tsan_destroy_fiber(mTsanFiber);
#endif
}

bool TFiber::Resume()
{
    if (mRunning || !mContext)
        return false;
    mRunning = true;
    void* fakeStack = nullptr;
    BeginSwitch(&fakeStack, mStackBottom, mStackBytes);
#if defined(WISP_FIBER_TSAN)
    mTsanCaller = __tsan_get_current_fiber();
#endif
    SwitchThreadContext(mTsanFiber);
    mContext = std::move(mContext).resume();
    EndSwitch(fakeStack, nullptr, nullptr);
    mRunning = false;
    return true;
}

void TFiber::Suspend()
{
    BeginSwitch(&mFakeStack, mCallerBottom, mCallerSize);
    SwitchThreadContext(mTsanCaller);
    mCaller = std::move(mCaller).resume();
    EndSwitch(mFakeStack, &mCallerBottom, &mCallerSize);
    if (mCancelled)
        throw TFiberUnwind{};
}

ctx::fiber TFiber::Run(ctx::fiber&& caller)
{
    mCaller = std::move(caller);
    EndSwitch(nullptr, &mCallerBottom, &mCallerSize);
    if (!mCancelled) {
        try {
            mEntry(mParam);
        } catch (const TFiberUnwind&) {
            // Destroyed while suspended: the stack is unwound, nothing more runs here.
        }
    }
    mFinished = true;
    // Leaving for good: the sanitizers drop this stack's records.
    BeginSwitch(nullptr, mCallerBottom, mCallerSize);
    SwitchThreadContext(mTsanCaller);
    return std::move(mCaller);
}
