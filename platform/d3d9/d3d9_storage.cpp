/*
 * Takes small blocks from operator new and those of kLargePage or more from aligned_alloc. The
 * byte count alone picks the path, so freeing needs the count that was allocated.
 */
#include "platform/d3d9/d3d9_storage.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace D3D9Soft {

void* AllocateSurfaceStorage(size_t bytes)
{
    if (bytes < kLargePage)
        return ::operator new(bytes);
    // aligned_alloc wants a multiple of the alignment: 5 MB becomes 6 MB.
    const size_t padded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    void* storage = std::aligned_alloc(kLargePage, padded);
    if (!storage)
        throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // only advice: without large pages the storage works as it is
    madvise(storage, padded, MADV_HUGEPAGE);
#endif
    return storage;
}

void FreeSurfaceStorage(void* storage, size_t bytes)
{
    if (bytes < kLargePage)
        ::operator delete(storage);
    else
        std::free(storage);
}

} // namespace D3D9Soft
