// Storage of the software device's surfaces. Large surfaces go on 2 MB pages where the system
// allows them: every row of a frame lies a small page apart from the next, so a triangle's
// short runs down a column of rows would otherwise miss the TLB on each row, for the target and
// again for the depth buffer.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace D3D9Soft {

// Bytes from which storage is aligned to and padded to whole large pages.
constexpr size_t kLargePage = size_t(2) << 20;

void* AllocateSurfaceStorage(size_t bytes); // throws std::bad_alloc
void FreeSurfaceStorage(void* storage, size_t bytes);

template <typename T>
struct TSurfaceAllocator {
    using value_type = T;

    TSurfaceAllocator() = default;
    template <typename U>
    TSurfaceAllocator(const TSurfaceAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t n)
    {
        if (n > static_cast<size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        return static_cast<T*>(AllocateSurfaceStorage(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept { FreeSurfaceStorage(p, n * sizeof(T)); }

    template <typename U>
    bool operator==(const TSurfaceAllocator<U>&) const noexcept
    {
        return true;
    }
};

template <typename T>
using TSurfaceVector = std::vector<T, TSurfaceAllocator<T>>;

} // namespace D3D9Soft
