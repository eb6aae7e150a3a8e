// Heap use: a counting global operator new, or the sanitizer's own figure.
#include "tests/core/script/allocationcount.h"

#if defined(__SANITIZE_ADDRESS__)

#include <cstddef>

// The sanitizer runtime's figure (its allocator header is not installed with every compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();

namespace WispTest {

long HeapInUse()
{
    return static_cast<long>(__sanitizer_get_current_allocated_bytes());
}

} // namespace WispTest

#else

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> gLive{0};

void* Allocate(std::size_t size)
{
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        throw std::bad_alloc();
    gLive.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void Free(void* block) noexcept
{
    if (block == nullptr)
        return;
    gLive.fetch_sub(1, std::memory_order_relaxed);
    std::free(block);
}

} // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* block) noexcept { Free(block); }
void operator delete[](void* block) noexcept { Free(block); }
void operator delete(void* block, std::size_t) noexcept { Free(block); }
void operator delete[](void* block, std::size_t) noexcept { Free(block); }

namespace WispTest {

long HeapInUse()
{
    return gLive.load(std::memory_order_relaxed);
}

} // namespace WispTest

#endif
