// Colour arithmetic on several pixels at once (SSE2, the baseline of the target), shared by
// the fast paths and the general pipeline; each helper gives exactly the scalar result.
#pragma once

#include <cstdint>

#include "platform/d3d9/raster_colour.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace D3D9Soft {

// Normal blending either blends the destination alpha or keeps it; kAdd is the additive blend
// (source times its alpha plus the target, every channel alpha included, saturated).
enum class TAlphaRule { kBlend, kKeepDest, kAdd };

// The additive blend of one pixel: round((s sa + d 255) / 255) is d + round(s sa / 255), and
// saturating the sum gives what clamping the product gives.
inline uint32_t AddPixel(uint32_t src, uint32_t dst)
{
    const uint32_t sa = src >> 24;
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c)
        out |= std::min<uint32_t>(Channel(dst, c) + Div255(Channel(src, c) * sa), 255u) << (c * 8);
    return out;
}

// Blending of one pixel by the rule.
inline uint32_t OverPixel(uint32_t src, uint32_t dst, TAlphaRule rule)
{
    if (rule == TAlphaRule::kAdd)
        return AddPixel(src, dst);
    const uint32_t sa = src >> 24;
    if (sa == 0)
        return dst;
    if (sa == 255)
        return rule == TAlphaRule::kBlend ? src : (src & 0x00FFFFFFu) | (dst & 0xFF000000u);
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c)
        out |= Div255(Channel(src, c) * sa + Channel(dst, c) * (255 - sa)) << (c * 8);
    const uint32_t alpha = rule == TAlphaRule::kBlend ? Div255(sa * sa + (dst >> 24) * (255 - sa)) : dst >> 24;
    return out | (alpha << 24);
}

#if defined(__SSE2__)

// round(x / 255) for 16-bit lanes up to 65025: ((x + 128) * 257) >> 16 equals Div255.
inline __m128i Div255Epu16(__m128i x)
{
    return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

inline __m128i ModulateConst16(__m128i texel16, __m128i diffuse16)
{
    return Div255Epu16(_mm_mullo_epi16(texel16, diffuse16));
}

inline __m128i Modulate4(__m128i texels, __m128i diffuse16)
{
    const __m128i zero = _mm_setzero_si128();
    return _mm_packus_epi16(ModulateConst16(_mm_unpacklo_epi8(texels, zero), diffuse16),
                            ModulateConst16(_mm_unpackhi_epi8(texels, zero), diffuse16));
}

// Horizontal step of a bilinear sample: rows holds the left and right column after the
// vertical step; answers four 32-bit channels.
inline __m128i Horizontal(__m128i rows, uint32_t fx)
{
    const __m128i pairs = _mm_unpacklo_epi16(rows, _mm_shuffle_epi32(rows, _MM_SHUFFLE(1, 0, 3, 2)));
    const __m128i weights = _mm_shuffle_epi32(_mm_cvtsi32_si128(static_cast<int>((fx << 16) | (kWeightOne - fx))), 0);
    const __m128i sum = _mm_madd_epi16(pairs, weights);
    return _mm_srli_epi32(_mm_add_epi32(sum, _mm_set1_epi32(1 << (2 * kWeightBits - 1))), 2 * kWeightBits);
}

// Bilinear sample of one texel quad as four 16-bit channels in the low half.
inline __m128i Bilinear16(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, uint32_t fx, uint32_t fy)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_unpacklo_epi8(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(c00)), _mm_cvtsi32_si128(static_cast<int>(c10))), zero);
    const __m128i bottom = _mm_unpacklo_epi8(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(c01)), _mm_cvtsi32_si128(static_cast<int>(c11))), zero);
    const __m128i rows = _mm_add_epi16(_mm_mullo_epi16(top, _mm_set1_epi16(static_cast<short>(kWeightOne - fy))),
                                       _mm_mullo_epi16(bottom, _mm_set1_epi16(static_cast<short>(fy))));
    const __m128i sum = Horizontal(rows, fx);
    return _mm_packs_epi32(sum, sum);
}

// Normal blending of two pixels held as 16-bit channels.
inline __m128i OverHalf(__m128i src16, __m128i dst16)
{
    __m128i alpha = _mm_shufflelo_epi16(src16, _MM_SHUFFLE(3, 3, 3, 3));
    alpha = _mm_shufflehi_epi16(alpha, _MM_SHUFFLE(3, 3, 3, 3));
    const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
    return Div255Epu16(_mm_add_epi16(_mm_mullo_epi16(src16, alpha), _mm_mullo_epi16(dst16, inverse)));
}

// The additive blend of two pixels held as 16-bit channels; the sums (up to 510) saturate
// when packed to bytes.
inline __m128i AddHalf(__m128i src16, __m128i dst16)
{
    __m128i alpha = _mm_shufflelo_epi16(src16, _MM_SHUFFLE(3, 3, 3, 3));
    alpha = _mm_shufflehi_epi16(alpha, _MM_SHUFFLE(3, 3, 3, 3));
    return _mm_add_epi16(Div255Epu16(_mm_mullo_epi16(src16, alpha)), dst16);
}

// OverHalf or AddHalf by the rule (kKeepDest keeps the alpha afterwards).
inline __m128i BlendHalf(__m128i src16, __m128i dst16, TAlphaRule rule)
{
    return rule == TAlphaRule::kAdd ? AddHalf(src16, dst16) : OverHalf(src16, dst16);
}

inline __m128i KeepDestAlpha(__m128i out, __m128i dst)
{
    const __m128i mask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    return _mm_or_si128(_mm_andnot_si128(mask, out), _mm_and_si128(mask, dst));
}

// Blending of two source pixels (16-bit channels, pixel 0 low) over the two destination
// pixels in the low half of dst8 by the rule; the results packed to bytes in the low half.
inline __m128i Over2(__m128i src16, __m128i dst8, TAlphaRule rule)
{
    __m128i out = BlendHalf(src16, _mm_unpacklo_epi8(dst8, _mm_setzero_si128()), rule);
    out = _mm_packus_epi16(out, out);
    return rule == TAlphaRule::kKeepDest ? KeepDestAlpha(out, dst8) : out;
}

// Blending of four pixels by the rule.
inline __m128i Over4(__m128i src, __m128i dst, TAlphaRule rule)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = BlendHalf(_mm_unpacklo_epi8(src, zero), _mm_unpacklo_epi8(dst, zero), rule);
    const __m128i high = BlendHalf(_mm_unpackhi_epi8(src, zero), _mm_unpackhi_epi8(dst, zero), rule);
    const __m128i out = _mm_packus_epi16(low, high);
    return rule == TAlphaRule::kKeepDest ? KeepDestAlpha(out, dst) : out;
}

#endif

} // namespace D3D9Soft
