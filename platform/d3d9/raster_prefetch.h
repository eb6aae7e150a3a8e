// Software device: asking for target rows ahead of the rasterizer. Rows of a small primitive are
// short runs a page or more apart, which the hardware's stream prefetch does not follow, so each
// run would wait on its lines.
#pragma once

#include <cstdint>

namespace D3D9Soft {

// Rows longer than this are left to the hardware, which follows a row once it runs on.
constexpr int64_t kPrefetchColumns = 128;

// GCC 12 drops __builtin_prefetch from some loops as dead code; the instruction is asked for
// directly where it exists.
template <typename T>
inline void PrefetchLine(const T* p)
{
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetcht0 %0" : : "m"(*reinterpret_cast<const char*>(p)));
#else
    __builtin_prefetch(p);
#endif
}

// One address in each 64-byte line of four-byte words from lo to hi, hi's line last.
template <typename T>
inline void PrefetchLines(const T* row, int64_t lo, int64_t hi)
{
    static_assert(sizeof(T) == 4, "rows of four-byte words");
    const int lines = static_cast<int>((hi - lo) / 16) + 1;
    for (int line = 0; line < lines; ++line)
        PrefetchLine(row + lo + 16 * line);
    PrefetchLine(row + hi);
}

} // namespace D3D9Soft
