// Unit-step filtered rows on 256-bit vectors. The file is built for the baseline processor; only
// the functions marked for AVX2 use it, and they run only where the processor has it.
#include "platform/d3d9/raster_rows_wide.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// Selects between the vector code and the stub at the end. GCC or Clang is needed because the
// vector code relies on their target attribute and on __builtin_cpu_supports.
#define WISP_WIDE_ROWS 1
#endif

#include <atomic>

namespace D3D9Soft {

namespace {

// Read and written with relaxed order because it guards no other data: a thread that sees a change
// late still draws the same pixels, just by the other route.
std::atomic<bool> gWideRowsAllowed{true};

} // namespace

void AllowWideRows(bool on)
{
    gWideRowsAllowed.store(on, std::memory_order_relaxed);
}

#if defined(WISP_WIDE_ROWS)

namespace {

// Compiles a single function for AVX2 while the rest of the file stays baseline. The small helpers
// need the mark too, since the compiler inlines AVX2 intrinsics only into functions built for that
// target.
#define WISP_WIDE __attribute__((target("avx2")))

WISP_WIDE inline __m256i WideLoad8(const uint32_t* at)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// round(x / 255) for 16-bit lanes, as Div255Epu16.
WISP_WIDE inline __m256i WideDiv255(__m256i x)
{
    // The addition must not wrap, so x may be at most 65407; the products here reach 65025. The
    // rounding turns at the half: 127 gives 255 * 257 >> 16 = 0, and 128 gives 256 * 257 >> 16 =
    // 1.
    return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

// Both inputs hold 0..255 in each 16-bit lane, so the product fits unsigned: 200 * 128 = 25600
// becomes 100.
WISP_WIDE inline __m256i WideModulate(__m256i texel16, __m256i diffuse16)
{
    return WideDiv255(_mm256_mullo_epi16(texel16, diffuse16));
}

// Word 3 of each pixel is its alpha. It is copied over all four words, its own included, so the
// alpha channel is itself multiplied by alpha, as in the scalar blend.
WISP_WIDE inline __m256i WideAlphaOf(__m256i src16)
{
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(src16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

// OverHalf or AddHalf on two pixels in each 128-bit lane.
WISP_WIDE inline __m256i WideBlendHalf(__m256i src16, __m256i dst16, TAlphaRule rule)
{
    const __m256i alpha = WideAlphaOf(src16);
    // The sum is left unsaturated, up to 510, and the caller's pack to bytes clamps it: source 200
    // at alpha 128 gives 100, plus 180 is 280, stored as 255.
    if (rule == TAlphaRule::kAdd)
        return _mm256_add_epi16(WideDiv255(_mm256_mullo_epi16(src16, alpha)), dst16);
    // The two weights add up to 255, so the sum of products stays within 65025. Source 200 at
    // alpha 128 over 100 is 25600 + 12700 = 38300, which rounds to 150.
    const __m256i inverse = _mm256_sub_epi16(_mm256_set1_epi16(255), alpha);
    return WideDiv255(_mm256_add_epi16(_mm256_mullo_epi16(src16, alpha), _mm256_mullo_epi16(dst16, inverse)));
}

// The rows' blend of two texels per lane half, as raster_rows.cpp's Vertical.
WISP_WIDE inline void WideVertical(__m256i top, __m256i bottom, __m256i gy, __m256i fy, __m256i& low, __m256i& high)
{
    const __m256i zero = _mm256_setzero_si256();
    // Unpacking works inside each 128-bit lane, so low holds pixels 0, 1, 4, 5 and high holds 2,
    // 3, 6, 7. The later packs also work by lane and put the eight back in order.
    low = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(top, zero), gy),
                           _mm256_mullo_epi16(_mm256_unpacklo_epi8(bottom, zero), fy));
    high = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(top, zero), gy),
                            _mm256_mullo_epi16(_mm256_unpackhi_epi8(bottom, zero), fy));
}

WISP_WIDE inline __m256i WideHorizontalPairs(__m256i pairs, __m256i weights)
{
    // Each pair is a left and a right column value, already scaled by kWeightOne. The multiply-add
    // reads them as signed, so 255 * kWeightOne must not exceed 32767. Both weightings are removed
    // in one rounded shift, so there is no intermediate rounding.
    return _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_madd_epi16(pairs, weights), _mm256_set1_epi32(1 << (2 * kWeightBits - 1))),
        2 * kWeightBits);
}

template <bool kWhite, bool kShaded, TAlphaRule kRule, bool kOneRow>
WISP_WIDE int WideRowOf(const uint32_t* row0, const uint32_t* row1, uint32_t fy, int64_t u, uint32_t* dst, int count,
                        uint32_t diffuse, const uint32_t* shades)
{
    // The step is exactly one texel, so the fraction is the same at every pixel and one fx serves
    // the row. With u at 2.5 texels, the row starts at texel 2 and fx is half of kWeightOne.
    const uint32_t fx = static_cast<uint32_t>(u >> (kTexelShift - kWeightBits)) & (kWeightOne - 1);
    const uint32_t* top = row0 + (u >> kTexelShift);
    const uint32_t* bottom = row1 + (u >> kTexelShift);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i diffuse16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(diffuse)), zero);
    const __m256i gy = _mm256_set1_epi16(static_cast<short>(kWeightOne - fy));
    const __m256i fyv = _mm256_set1_epi16(static_cast<short>(fy));
    // The left weight sits in the low word and the right weight in the high word, matching the
    // order in which left and right are interleaved below.
    const __m256i weights = _mm256_set1_epi32(static_cast<int>((fx << 16) | (kWeightOne - fx)));
    const __m256i gx = _mm256_set1_epi16(static_cast<short>(kWeightOne - fx));
    const __m256i fxv = _mm256_set1_epi16(static_cast<short>(fx));
    const __m256i half = _mm256_set1_epi16(1 << (kWeightBits - 1));
    const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    // Copying is valid when the result alpha is sure to be 255. Shaded rows are left out because
    // their alpha varies by pixel, the additive rule because it needs the target, and kKeepDest
    // because it must retain the target's alpha.
    const bool opaqueCopies = !kShaded && kRule == TAlphaRule::kBlend && (diffuse >> 24) == 0xFFu;
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        // The second load is shifted by one texel to give the right neighbours. It reads up to
        // top[i + 8], at most top[count], which is the right neighbour of the row's last sample.
        const __m256i t0 = WideLoad8(top + i), t1 = WideLoad8(top + i + 1);
        const __m256i b0 = kOneRow ? t0 : WideLoad8(bottom + i), b1 = kOneRow ? t1 : WideLoad8(bottom + i + 1);
        const __m256i any =
            _mm256_and_si256(_mm256_or_si256(_mm256_or_si256(t0, t1), _mm256_or_si256(b0, b1)), alphaMask);
        // If all contributing texels have zero alpha, the sample's alpha is zero whatever the
        // weights or diffuse, and each of the three rules leaves the target as it is.
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(any, zero)) == -1)
            continue;
        __m256i low, high;
        // With fy zero the vertical step would just multiply by kWeightOne. That factor cancels,
        // so a single shift by kWeightBits with half of kWeightOne added rounds to the same value.
        if constexpr (kOneRow) {
            low = _mm256_srli_epi16(
                _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(t0, zero), gx),
                                                  _mm256_mullo_epi16(_mm256_unpacklo_epi8(t1, zero), fxv)),
                                 half),
                kWeightBits);
            high = _mm256_srli_epi16(
                _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(t0, zero), gx),
                                                  _mm256_mullo_epi16(_mm256_unpackhi_epi8(t1, zero), fxv)),
                                 half),
                kWeightBits);
        } else {
            __m256i left0, left1, right0, right1;
            WideVertical(t0, b0, gy, fyv, left0, left1);
            WideVertical(t1, b1, gy, fyv, right0, right1);
            // Interleaving yields pixels 0 and 4, then 1 and 5; packing by lane restores 0, 1, 4,
            // 5. The values are at most 255, so the signed saturation does not alter them.
            low = _mm256_packs_epi32(WideHorizontalPairs(_mm256_unpacklo_epi16(left0, right0), weights),
                                     WideHorizontalPairs(_mm256_unpackhi_epi16(left0, right0), weights));
            high = _mm256_packs_epi32(WideHorizontalPairs(_mm256_unpacklo_epi16(left1, right1), weights),
                                      WideHorizontalPairs(_mm256_unpackhi_epi16(left1, right1), weights));
        }
        if constexpr (kShaded) {
            // The shades are unpacked the same way as the texels, so each colour meets its own
            // pixel in low and high.
            const __m256i own = WideLoad8(shades + i);
            low = WideModulate(low, _mm256_unpacklo_epi8(own, zero));
            high = WideModulate(high, _mm256_unpackhi_epi8(own, zero));
        } else if constexpr (!kWhite) {
            low = WideModulate(low, diffuse16);
            high = WideModulate(high, diffuse16);
        }
        uint32_t* out8 = dst + i;
        if (opaqueCopies) {
            const __m256i all =
                _mm256_and_si256(_mm256_and_si256(_mm256_and_si256(t0, t1), _mm256_and_si256(b0, b1)), alphaMask);
            // Weights that add up to kWeightOne keep an alpha of 255 at 255, so blending would
            // return the source unchanged and the target need not be read.
            if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(all, alphaMask)) == -1) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out8), _mm256_packus_epi16(low, high));
                continue;
            }
        }
        const __m256i d = WideLoad8(out8);
        __m256i out = _mm256_packus_epi16(WideBlendHalf(low, _mm256_unpacklo_epi8(d, zero), kRule),
                                          WideBlendHalf(high, _mm256_unpackhi_epi8(d, zero), kRule));
        // The blend has also mixed the alpha channel, so the target's alpha is put back from d,
        // loaded before the store.
        if constexpr (kRule == TAlphaRule::kKeepDest)
            out = _mm256_or_si256(_mm256_andnot_si256(alphaMask, out), _mm256_and_si256(alphaMask, d));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out8), out);
    }
    // Skipped transparent groups count as drawn. For a count of 21 this is 16, leaving five pixels
    // to the caller.
    return i;
}

// Turns the run-time rule into a template argument, so the pixel loop carries no test of it.
template <bool kWhite, bool kShaded, bool kOneRow>
int WideRowByRule(const uint32_t* row0, const uint32_t* row1, uint32_t fy, int64_t u, uint32_t* dst, int count,
                  uint32_t diffuse, const uint32_t* shades, TAlphaRule rule)
{
    switch (rule) {
    case TAlphaRule::kAdd:
        return WideRowOf<kWhite, kShaded, TAlphaRule::kAdd, kOneRow>(row0, row1, fy, u, dst, count, diffuse, shades);
    case TAlphaRule::kKeepDest:
        return WideRowOf<kWhite, kShaded, TAlphaRule::kKeepDest, kOneRow>(row0, row1, fy, u, dst, count, diffuse,
                                                                          shades);
    case TAlphaRule::kBlend:
        break;
    }
    return WideRowOf<kWhite, kShaded, TAlphaRule::kBlend, kOneRow>(row0, row1, fy, u, dst, count, diffuse, shades);
}

template <bool kOneRow>
int WideRowByDiffuse(const uint32_t* row0, const uint32_t* row1, uint32_t fy, int64_t u, uint32_t* dst, int count,
                     uint32_t diffuse, const uint32_t* shades, TAlphaRule rule)
{
    // Shades come first because they replace diffuse altogether. White gets its own version
    // because multiplying by 255 and dividing by 255 returns the texel.
    if (shades)
        return WideRowByRule<false, true, kOneRow>(row0, row1, fy, u, dst, count, diffuse, shades, rule);
    if (diffuse == 0xFFFFFFFFu)
        return WideRowByRule<true, false, kOneRow>(row0, row1, fy, u, dst, count, diffuse, shades, rule);
    return WideRowByRule<false, false, kOneRow>(row0, row1, fy, u, dst, count, diffuse, shades, rule);
}

bool WideRowsOnThisProcessor()
{
    // The static local makes the processor query run once, at the first call.
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
}

#undef WISP_WIDE

} // namespace

int BlendUnitStepRowWide(const uint32_t* row0, const uint32_t* row1, uint32_t fy, int64_t u, uint32_t* dst, int count,
                         uint32_t diffuse, const uint32_t* shades, TAlphaRule rule)
{
    if (count < 8 || !gWideRowsAllowed.load(std::memory_order_relaxed) || !WideRowsOnThisProcessor())
        return 0;
    // Passing one row avoids reading row1 at all when its weight is zero.
    if (fy == 0)
        return WideRowByDiffuse<true>(row0, row1, fy, u, dst, count, diffuse, shades, rule);
    return WideRowByDiffuse<false>(row0, row1, fy, u, dst, count, diffuse, shades, rule);
}

#else

// Answering zero sends the whole row to the caller's own steps, so callers need no conditional
// code.
int BlendUnitStepRowWide(const uint32_t*, const uint32_t*, uint32_t, int64_t, uint32_t*, int, uint32_t,
                         const uint32_t*, TAlphaRule)
{
    return 0;
}

#endif

} // namespace D3D9Soft
