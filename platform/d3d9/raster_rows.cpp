// Filtered texture rows. At one texel a pixel the horizontal weight of every sample is the same,
// so four pixels take whole-register loads of their texels; magnified, a texel's blend of the two
// rows is worked out once and serves every pixel that lands beside it.
#include "platform/d3d9/raster_rows.h"

#include <algorithm>

#include "platform/d3d9/raster_colour.h"
#include "platform/d3d9/raster_rows_wide.h"

namespace D3D9Soft {

namespace {

#if defined(__SSE2__)

inline __m128i Load4(const uint32_t* at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// The rows' blend of two texels each (16-bit channels): low half first, high half second.
inline void Vertical(__m128i top, __m128i bottom, __m128i gy, __m128i fy, __m128i& low, __m128i& high)
{
    const __m128i zero = _mm_setzero_si128();
    low = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(top, zero), gy),
                        _mm_mullo_epi16(_mm_unpacklo_epi8(bottom, zero), fy));
    high = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(top, zero), gy),
                         _mm_mullo_epi16(_mm_unpackhi_epi8(bottom, zero), fy));
}

// The horizontal step of one pixel from its (left, right) channel pairs: four 32-bit channels.
inline __m128i HorizontalPairs(__m128i pairs, __m128i weights)
{
    return _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, weights), _mm_set1_epi32(1 << (2 * kWeightBits - 1))),
                          2 * kWeightBits);
}

inline __m128i WeightsOf(uint32_t fx)
{
    return _mm_set1_epi32(static_cast<int>((fx << 16) | (kWeightOne - fx)));
}

#endif

// kShaded: each pixel is multiplied with its own diffuse colour, shades[i], instead of diffuse.
// kOneRow: fy is 0, so the second row weighs nothing: it is neither read nor blended (the first
// row's channels times the whole weight are what the blend down the rows gives).
template <bool kWhite, bool kShaded, TAlphaRule kRule, bool kOneRow>
void BlendUnitStepRowOf(const uint32_t* row0, const uint32_t* row1, uint32_t fy, int64_t u, uint32_t* dst, int count,
                        uint32_t diffuse, const uint32_t* shades)
{
    const uint32_t fx = static_cast<uint32_t>(u >> (kTexelShift - kWeightBits)) & (kWeightOne - 1);
    const uint32_t* top = row0 + (u >> kTexelShift);
    const uint32_t* bottom = row1 + (u >> kTexelShift);
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i diffuse16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(diffuse)), zero);
    const __m128i gy = _mm_set1_epi16(static_cast<short>(kWeightOne - fy));
    const __m128i fyv = _mm_set1_epi16(static_cast<short>(fy));
    const __m128i weights = WeightsOf(fx);
    const __m128i gx = _mm_set1_epi16(static_cast<short>(kWeightOne - fx));
    const __m128i fxv = _mm_set1_epi16(static_cast<short>(fx));
    const __m128i half = _mm_set1_epi16(1 << (kWeightBits - 1));
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    // Copying opaque samples is exact only when the diffuse colour keeps them opaque.
    const bool opaqueCopies = !kShaded && kRule == TAlphaRule::kBlend && (diffuse >> 24) == 0xFFu;
    // Eight pixels at a time where the processor can, four at a time from where that ends.
    if (count >= 8)
        i = BlendUnitStepRowWide(row0, row1, fy, u, dst, count, diffuse, shades, kRule);
    // Four pixels from texels t[0 .. 4] and b[0 .. 4] of the two rows, shades s, target d.
    const auto four = [&](const uint32_t* t, const uint32_t* b, const uint32_t* s, uint32_t* d4) {
        const __m128i t0 = Load4(t), t1 = Load4(t + 1);
        const __m128i b0 = kOneRow ? t0 : Load4(b), b1 = kOneRow ? t1 : Load4(b + 1);
        // Game images are mostly clear or opaque: four pixels whose texels are all clear leave
        // the target as it is; all opaque ones replace it.
        const __m128i any = _mm_and_si128(_mm_or_si128(_mm_or_si128(t0, t1), _mm_or_si128(b0, b1)), alphaMask);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, zero)) == 0xFFFF)
            return;
        __m128i low, high;
        if constexpr (kOneRow) {
            // The two-row step over a row that weighs the whole 128: (128 (t gx + t' fx) + 2^13) >> 14
            // is (t gx + t' fx + 64) >> 7, whose sums fit 16 bits, eight channels at a time.
            low = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t0, zero), gx),
                                                             _mm_mullo_epi16(_mm_unpacklo_epi8(t1, zero), fxv)),
                                               half),
                                 kWeightBits);
            high = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(t0, zero), gx),
                                                              _mm_mullo_epi16(_mm_unpackhi_epi8(t1, zero), fxv)),
                                                half),
                                  kWeightBits);
        } else {
            __m128i left0, left1, right0, right1;
            Vertical(t0, b0, gy, fyv, left0, left1);
            Vertical(t1, b1, gy, fyv, right0, right1);
            low = _mm_packs_epi32(HorizontalPairs(_mm_unpacklo_epi16(left0, right0), weights),
                                  HorizontalPairs(_mm_unpackhi_epi16(left0, right0), weights));
            high = _mm_packs_epi32(HorizontalPairs(_mm_unpacklo_epi16(left1, right1), weights),
                                   HorizontalPairs(_mm_unpackhi_epi16(left1, right1), weights));
        }
        if constexpr (kShaded) {
            const __m128i own = Load4(s);
            low = ModulateConst16(low, _mm_unpacklo_epi8(own, zero));
            high = ModulateConst16(high, _mm_unpackhi_epi8(own, zero));
        } else if constexpr (!kWhite) {
            low = ModulateConst16(low, diffuse16);
            high = ModulateConst16(high, diffuse16);
        }
        if (opaqueCopies) {
            const __m128i all = _mm_and_si128(_mm_and_si128(_mm_and_si128(t0, t1), _mm_and_si128(b0, b1)), alphaMask);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(all, alphaMask)) == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d4), _mm_packus_epi16(low, high));
                return;
            }
        }
        const __m128i d = Load4(d4);
        __m128i out = _mm_packus_epi16(BlendHalf(low, _mm_unpacklo_epi8(d, zero), kRule),
                                       BlendHalf(high, _mm_unpackhi_epi8(d, zero), kRule));
        if constexpr (kRule == TAlphaRule::kKeepDest)
            out = KeepDestAlpha(out, d);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d4), out);
    };
    for (; i + 4 <= count; i += 4)
        four(top + i, bottom + i, kShaded ? shades + i : nullptr, dst + i);
    // The last one to three pixels as a four of their own, on copies padded with clear texels:
    // short runs (a shaded mesh's cells) would spend much of their time one pixel at a time.
    if (const int rest = count - i; rest > 0) {
        uint32_t t[5] = {}, b[5] = {}, s[4] = {}, d[4] = {};
        // Word by word, one to three of them: the compiler turned the loops that did this into
        // calls to copy, which cost more than the copies.
        const auto some = [rest](uint32_t* to, const uint32_t* from, int extra) {
            to[0] = from[0];
            if (rest + extra > 1)
                to[1] = from[1];
            if (rest + extra > 2)
                to[2] = from[2];
            if (rest + extra > 3)
                to[3] = from[3];
        };
        // extra 1: the texels reach one past the last pixel.
        some(t, top + i, 1);
        if constexpr (!kOneRow)
            some(b, bottom + i, 1);
        if constexpr (kShaded)
            some(s, shades + i, 0);
        some(d, dst + i, 0);
        four(t, b, s, d);
        some(dst + i, d, 0);
        i = count;
    }
#endif
    for (; i < count; ++i) {
        const uint32_t texel = BilinearMix(top[i], top[i + 1], bottom[i], bottom[i + 1], fx, fy);
        const uint32_t src = kShaded ? Modulate(texel, shades[i]) : kWhite ? texel : Modulate(texel, diffuse);
        dst[i] = OverPixel(src, dst[i], kRule);
    }
}

// The row's blend with the diffuse colour or white, by the rule, over one row or two.
template <TAlphaRule kRule, bool kOneRow>
void OneOrTwoRows(bool white, const uint32_t* row0, const uint32_t* row1, uint32_t fy, int64_t u, uint32_t* dst,
                  int count, uint32_t diffuse)
{
    if (white)
        BlendUnitStepRowOf<true, false, kRule, kOneRow>(row0, row1, fy, u, dst, count, diffuse, nullptr);
    else
        BlendUnitStepRowOf<false, false, kRule, kOneRow>(row0, row1, fy, u, dst, count, diffuse, nullptr);
}

#if defined(__SSE2__)

// Pixels of a magnified row at a time: their texels, blended down the rows, fit the stack.
constexpr int kMagnifiedChunk = 256;

// Pixels i .. i + n - 1 of a magnified row; their samples span at most n + 1 texels.
void CopyMagnifiedChunk(const uint32_t* row0, const uint32_t* row1, uint32_t fy, int64_t u, int64_t du, uint32_t* dst,
                        int n, uint32_t diffuse)
{
    const int64_t base = u >> kTexelShift;
    const int span = static_cast<int>(((u + du * (n - 1)) >> kTexelShift) - base) + 1;
    const uint32_t* top = row0 + base;
    const uint32_t* bottom = row1 + base;
    const __m128i gy = _mm_set1_epi16(static_cast<short>(kWeightOne - fy));
    const __m128i fyv = _mm_set1_epi16(static_cast<short>(fy));
    // pairs[t]: texel t and texel t + 1 blended down the rows, channel by channel side by side,
    // as the horizontal step's products take them.
    __m128i pairs[kMagnifiedChunk + 4];
    int t = 0;
    for (; t + 4 <= span; t += 4) {
        __m128i left0, left1, right0, right1;
        Vertical(Load4(top + t), Load4(bottom + t), gy, fyv, left0, left1);
        Vertical(Load4(top + t + 1), Load4(bottom + t + 1), gy, fyv, right0, right1);
        pairs[t] = _mm_unpacklo_epi16(left0, right0);
        pairs[t + 1] = _mm_unpackhi_epi16(left0, right0);
        pairs[t + 2] = _mm_unpacklo_epi16(left1, right1);
        pairs[t + 3] = _mm_unpackhi_epi16(left1, right1);
    }
    for (; t < span; ++t) {
        const __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + t));
        const __m128i twoBelow = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom + t));
        __m128i both, unused;
        Vertical(two, twoBelow, gy, fyv, both, unused);
        pairs[t] = _mm_unpacklo_epi16(both, _mm_srli_si128(both, 8));
    }
    const bool white = diffuse == 0xFFFFFFFFu;
    const __m128i diffuse16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(diffuse)), _mm_setzero_si128());
    auto sample = [&](int64_t su) {
        const uint32_t fx = static_cast<uint32_t>(su >> (kTexelShift - kWeightBits)) & (kWeightOne - 1);
        return HorizontalPairs(pairs[(su >> kTexelShift) - base], WeightsOf(fx));
    };
    int i = 0;
    for (; i + 2 <= n; i += 2, u += 2 * du) {
        __m128i src16 = _mm_packs_epi32(sample(u), sample(u + du));
        if (!white)
            src16 = ModulateConst16(src16, diffuse16);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(src16, src16));
    }
    if (i < n) {
        __m128i src16 = _mm_packs_epi32(sample(u), sample(u));
        if (!white)
            src16 = ModulateConst16(src16, diffuse16);
        dst[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(src16, src16)));
    }
}

#endif

} // namespace

void BlendUnitStepRow(const uint32_t* row0, const uint32_t* row1, uint32_t fy, int64_t u, uint32_t* dst, int count,
                      uint32_t diffuse, TAlphaRule rule)
{
    const bool white = diffuse == 0xFFFFFFFFu;
    if (fy == 0) {
        if (rule == TAlphaRule::kAdd)
            OneOrTwoRows<TAlphaRule::kAdd, true>(white, row0, row1, fy, u, dst, count, diffuse);
        else if (rule == TAlphaRule::kBlend)
            OneOrTwoRows<TAlphaRule::kBlend, true>(white, row0, row1, fy, u, dst, count, diffuse);
        else
            OneOrTwoRows<TAlphaRule::kKeepDest, true>(white, row0, row1, fy, u, dst, count, diffuse);
    } else {
        if (rule == TAlphaRule::kAdd)
            OneOrTwoRows<TAlphaRule::kAdd, false>(white, row0, row1, fy, u, dst, count, diffuse);
        else if (rule == TAlphaRule::kBlend)
            OneOrTwoRows<TAlphaRule::kBlend, false>(white, row0, row1, fy, u, dst, count, diffuse);
        else
            OneOrTwoRows<TAlphaRule::kKeepDest, false>(white, row0, row1, fy, u, dst, count, diffuse);
    }
}

void BlendUnitStepRowShaded(const uint32_t* row0, const uint32_t* row1, uint32_t fy, int64_t u, uint32_t* dst,
                            int count, const uint32_t* shades, TAlphaRule rule)
{
    if (fy == 0) {
        if (rule == TAlphaRule::kAdd)
            BlendUnitStepRowOf<false, true, TAlphaRule::kAdd, true>(row0, row1, fy, u, dst, count, 0, shades);
        else if (rule == TAlphaRule::kBlend)
            BlendUnitStepRowOf<false, true, TAlphaRule::kBlend, true>(row0, row1, fy, u, dst, count, 0, shades);
        else
            BlendUnitStepRowOf<false, true, TAlphaRule::kKeepDest, true>(row0, row1, fy, u, dst, count, 0, shades);
    } else if (rule == TAlphaRule::kAdd) {
        BlendUnitStepRowOf<false, true, TAlphaRule::kAdd, false>(row0, row1, fy, u, dst, count, 0, shades);
    } else if (rule == TAlphaRule::kBlend) {
        BlendUnitStepRowOf<false, true, TAlphaRule::kBlend, false>(row0, row1, fy, u, dst, count, 0, shades);
    } else {
        BlendUnitStepRowOf<false, true, TAlphaRule::kKeepDest, false>(row0, row1, fy, u, dst, count, 0, shades);
    }
}

void CopyMagnifiedRow(const uint32_t* row0, const uint32_t* row1, uint32_t fy, int64_t u, int64_t du, uint32_t* dst,
                      int count, uint32_t diffuse)
{
#if defined(__SSE2__)
    for (int i = 0; i < count; i += kMagnifiedChunk)
        CopyMagnifiedChunk(row0, row1, fy, u + du * i, du, dst + i, std::min(kMagnifiedChunk, count - i), diffuse);
#else
    for (int i = 0; i < count; ++i, u += du) {
        const int64_t x = u >> kTexelShift;
        const uint32_t fx = static_cast<uint32_t>(u >> (kTexelShift - kWeightBits)) & (kWeightOne - 1);
        dst[i] = Modulate(BilinearMix(row0[x], row0[x + 1], row1[x], row1[x + 1], fx, fy), diffuse);
    }
#endif
}

} // namespace D3D9Soft
