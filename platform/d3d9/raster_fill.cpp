// Solid fills with 16-byte stores: the head up to the first aligned word, aligned blocks of
// 64 bytes, then the tail. A value whose four bytes are equal goes to memset, which the C
// library tunes for the machine it runs on.
#include "platform/d3d9/raster_fill.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace D3D9Soft {

namespace {

// The fill of one element type; the 16-byte block holds four copies of value's bits.
template <typename T>
void FillBlocks(T* dst, size_t count, T value)
{
    static_assert(sizeof(T) == 4);
    size_t i = 0;
#if defined(__SSE2__)
    for (; i < count && (reinterpret_cast<uintptr_t>(dst + i) & 15) != 0; ++i)
        dst[i] = value;
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const __m128i block = _mm_set1_epi32(static_cast<int>(bits));
    for (; i + 16 <= count; i += 16) {
        __m128i* out = reinterpret_cast<__m128i*>(dst + i);
        _mm_store_si128(out, block);
        _mm_store_si128(out + 1, block);
        _mm_store_si128(out + 2, block);
        _mm_store_si128(out + 3, block);
    }
    for (; i + 4 <= count; i += 4)
        _mm_store_si128(reinterpret_cast<__m128i*>(dst + i), block);
#endif
    for (; i < count; ++i)
        dst[i] = value;
}

} // namespace

void FillWords(uint32_t* dst, size_t count, uint32_t value)
{
    if ((value & 0xFFu) * 0x01010101u == value) {
        std::memset(dst, static_cast<int>(value & 0xFFu), count * sizeof(uint32_t));
        return;
    }
    FillBlocks(dst, count, value);
}

void FillDepth(float* dst, size_t count, float z)
{
    if (z == 0.0f && !std::signbit(z)) {
        std::memset(dst, 0, count * sizeof(float));
        return;
    }
    FillBlocks(dst, count, z);
}

namespace {

template <typename T, typename Fill>
void FillRectOf(T* base, size_t pitch, int left, int top, int right, int bottom, T value, Fill fill)
{
    if (left >= right || top >= bottom)
        return;
    const size_t width = static_cast<size_t>(right - left);
    if (width == pitch) {
        fill(base + static_cast<size_t>(top) * pitch, width * static_cast<size_t>(bottom - top), value);
        return;
    }
    for (int y = top; y < bottom; ++y)
        fill(base + static_cast<size_t>(y) * pitch + left, width, value);
}

} // namespace

void FillRect(uint32_t* pixels, size_t pitch, int left, int top, int right, int bottom, uint32_t value)
{
    FillRectOf(pixels, pitch, left, top, right, bottom, value, FillWords);
}

void FillDepthRect(float* depth, size_t pitch, int left, int top, int right, int bottom, float z)
{
    FillRectOf(depth, pitch, left, top, right, bottom, z, FillDepth);
}

} // namespace D3D9Soft
