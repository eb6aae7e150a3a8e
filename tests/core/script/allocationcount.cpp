// The counting global operator new and delete of this test program.
#include "tests/core/script/allocationcount.h"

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

namespace LF50Test {

long LiveAllocations()
{
    return gLive.load(std::memory_order_relaxed);
}

} // namespace LF50Test
