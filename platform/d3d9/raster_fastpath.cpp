// Fused fast paths of the pixel stage for 2D drawing: textured runs blended with normal
// alpha (with or without keeping the destination alpha) or added by their alpha, opaque
// texel-exact copies and solid fills. Each gives exactly the pixels of the general path.
#include "platform/d3d9/raster_fastpath.h"

#include <algorithm>
#include <cstring>

#include "platform/d3d9/raster_colour.h"
#include "platform/d3d9/raster_fill.h"
#include "platform/d3d9/raster_prefetch.h"
#include "platform/d3d9/raster_rows.h"
#include "platform/d3d9/raster_simd.h"
#include "platform/d3d9/raster_span.h"
#include "platform/d3d9/raster_stage.h"

namespace D3D9Soft {

namespace {

// Texture coordinates beyond this (in 16.16 texels) leave the fast paths' 32-bit range.
constexpr int64_t kFastCoordLimit = int64_t(1) << 30;

bool IsOver(const TPixelState& s)
{
    return s.blend && s.srcColour == TBlendFactor::kSrcAlpha && s.destColour == TBlendFactor::kInvSrcAlpha &&
           s.colourBlendOp == TBlendOp::kAdd;
}

// The alpha test only drops pixels of alpha 0, which normal blending leaves unchanged anyway.
bool AlphaTestIsNoOpForOver(const TPixelState& s)
{
    if (!s.alphaTest)
        return true;
    return (s.alphaFunc == TCompare::kGreaterEqual && s.alphaRef <= 1) ||
           (s.alphaFunc == TCompare::kGreater && s.alphaRef == 0) || s.alphaFunc == TCompare::kAlways;
}

// Source times its alpha added to the target, alpha included (alpha 0 adds nothing, so the
// alpha test of the normal blend is a no-op here too).
bool IsAdditive(const TPixelState& s)
{
    return s.blend && s.srcColour == TBlendFactor::kSrcAlpha && s.destColour == TBlendFactor::kOne &&
           s.colourBlendOp == TBlendOp::kAdd && s.srcAlpha == TBlendFactor::kSrcAlpha &&
           s.destAlpha == TBlendFactor::kOne && s.alphaBlendOp == TBlendOp::kAdd;
}

// The blend rule of a blending fast path.
TAlphaRule RuleOf(TFastPath fast)
{
    if (fast == TFastPath::kAdd)
        return TAlphaRule::kAdd;
    return fast == TFastPath::kOver ? TAlphaRule::kBlend : TAlphaRule::kKeepDest;
}

bool IsOpaqueWrite(const TPixelState& s)
{
    if (s.alphaTest && s.alphaFunc != TCompare::kAlways)
        return false;
    if (!s.blend)
        return true;
    return s.srcColour == TBlendFactor::kOne && s.destColour == TBlendFactor::kZero &&
           s.colourBlendOp == TBlendOp::kAdd && s.srcAlpha == TBlendFactor::kOne &&
           s.destAlpha == TBlendFactor::kZero && s.alphaBlendOp == TBlendOp::kAdd;
}

// The texture stage applied to a texel with a constant diffuse colour, when it reduces to
// texel x diffuse (white diffuse: the texel itself).
bool TextureTimesDiffuse(const TPixelState& s)
{
    const bool colourOk = s.colourOp == TStageOp::kModulate || s.colourOp == TStageOp::kTexture;
    const bool alphaOk = s.alphaOp == TStageOp::kModulate || s.alphaOp == TStageOp::kTexture;
    return s.textured && colourOk && alphaOk;
}

// The diffuse colour each channel of the texel is multiplied with (255: kept).
uint32_t EffectiveDiffuse(const TPixelState& s, uint32_t diffuse)
{
    uint32_t rgb = s.colourOp == TStageOp::kModulate ? diffuse & 0x00FFFFFFu : 0x00FFFFFFu;
    uint32_t a = s.alphaOp == TStageOp::kModulate ? diffuse & 0xFF000000u : 0xFF000000u;
    return rgb | a;
}

// Sample of the texture at (u, v) with clamp addressing on both axes.
template <bool kLinear>
struct TClampSampler {
    const uint32_t* texels;
    int pitch;
    int maxX, maxY;

    uint32_t Point(int64_t u, int64_t v) const
    {
        const int x = std::clamp<int>(static_cast<int>((u + kHalfTexel) >> kTexelShift), 0, maxX);
        const int y = std::clamp<int>(static_cast<int>((v + kHalfTexel) >> kTexelShift), 0, maxY);
        return texels[static_cast<int64_t>(y) * pitch + x];
    }

    // The four texels and weights of a bilinear sample.
    void Quad(int64_t u, int64_t v, uint32_t quad[4], uint32_t& fx, uint32_t& fy) const
    {
        const int ix = static_cast<int>(u >> kTexelShift), iy = static_cast<int>(v >> kTexelShift);
        fx = static_cast<uint32_t>(u >> (kTexelShift - kWeightBits)) & (kWeightOne - 1);
        fy = static_cast<uint32_t>(v >> (kTexelShift - kWeightBits)) & (kWeightOne - 1);
        const int x0 = std::clamp(ix, 0, maxX), x1 = std::clamp(ix + 1, 0, maxX);
        const uint32_t* row0 = texels + static_cast<int64_t>(std::clamp(iy, 0, maxY)) * pitch;
        const uint32_t* row1 = texels + static_cast<int64_t>(std::clamp(iy + 1, 0, maxY)) * pitch;
        quad[0] = row0[x0];
        quad[1] = row0[x1];
        quad[2] = row1[x0];
        quad[3] = row1[x1];
    }
};

// Normal blending of a textured run, texels clamped, diffuse constant.
template <bool kLinear>
void BlendRun(const TClampSampler<kLinear>& sampler, const TAffineRun& run, uint32_t diffuse, TAlphaRule rule,
              uint32_t* dst, int count)
{
    const bool white = diffuse == 0xFFFFFFFFu;
    int64_t u = run.u, v = run.v;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i diffuse16 =
        _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(diffuse)), zero); // both pixels' lanes
    auto sample16 = [&](int64_t su, int64_t sv) {
        __m128i texel;
        if constexpr (kLinear) {
            uint32_t quad[4], fx, fy;
            sampler.Quad(su, sv, quad, fx, fy);
            texel = Bilinear16(quad[0], quad[1], quad[2], quad[3], fx, fy);
        } else {
            texel = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(sampler.Point(su, sv))), zero);
        }
        return white ? texel : ModulateConst16(texel, diffuse16);
    };
    int i = 0;
    if constexpr (kLinear) {
        // Pairs whose texels are all clear leave the target as it is; all opaque ones (under
        // a diffuse alpha that keeps them opaque) replace it.
        const bool opaqueCopies = rule == TAlphaRule::kBlend && (diffuse >> 24) == 0xFFu;
        for (; i + 2 <= count; i += 2, u += 2 * run.du, v += 2 * run.dv) {
            uint32_t quad0[4], quad1[4], fx0, fy0, fx1, fy1;
            sampler.Quad(u, v, quad0, fx0, fy0);
            sampler.Quad(u + run.du, v + run.dv, quad1, fx1, fy1);
            const uint32_t any = quad0[0] | quad0[1] | quad0[2] | quad0[3] | quad1[0] | quad1[1] | quad1[2] | quad1[3];
            if ((any >> 24) == 0)
                continue;
            __m128i src16 = _mm_unpacklo_epi64(Bilinear16(quad0[0], quad0[1], quad0[2], quad0[3], fx0, fy0),
                                               Bilinear16(quad1[0], quad1[1], quad1[2], quad1[3], fx1, fy1));
            if (!white)
                src16 = ModulateConst16(src16, diffuse16);
            const uint32_t all = quad0[0] & quad0[1] & quad0[2] & quad0[3] & quad1[0] & quad1[1] & quad1[2] & quad1[3];
            if (opaqueCopies && (all >> 24) == 0xFFu) {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(src16, src16));
                continue;
            }
            const __m128i d = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst + i));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), Over2(src16, d, rule));
        }
    }
    for (; i + 2 <= count; i += 2, u += 2 * run.du, v += 2 * run.dv) {
        const __m128i src16 = _mm_unpacklo_epi64(sample16(u, v), sample16(u + run.du, v + run.dv));
        const __m128i d = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst + i));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), Over2(src16, d, rule));
    }
    for (; i < count; ++i, u += run.du, v += run.dv) {
        const __m128i s = sample16(u, v);
        const uint32_t src = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(s, s)));
        dst[i] = OverPixel(src, dst[i], rule);
    }
#else
    for (int i = 0; i < count; ++i, u += run.du, v += run.dv) {
        uint32_t texel;
        if constexpr (kLinear) {
            uint32_t quad[4], fx, fy;
            sampler.Quad(u, v, quad, fx, fy);
            texel = BilinearMix(quad[0], quad[1], quad[2], quad[3], fx, fy);
        } else {
            texel = sampler.Point(u, v);
        }
        dst[i] = OverPixel(white ? texel : Modulate(texel, diffuse), dst[i], rule);
    }
#endif
}

// Normal blending of a run of consecutive texels (a texel-exact 1:1 row).
template <bool kWhite, TAlphaRule kRule>
void BlendTexelRowOf(const uint32_t* src, uint32_t* dst, int count, uint32_t diffuse)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i diffuse16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(diffuse)), zero);
    for (; i + 4 <= count; i += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        if constexpr (!kWhite)
            s = Modulate4(s, diffuse16);
        // Runs of opaque or clear texels are common in game images: copy or skip them.
        const __m128i alpha = _mm_and_si128(s, alphaMask);
        if (kRule == TAlphaRule::kBlend && _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaMask)) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
            continue;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xFFFF)
            continue;
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), Over4(s, d, kRule));
    }
#endif
    for (; i < count; ++i)
        dst[i] = OverPixel(kWhite ? src[i] : Modulate(src[i], diffuse), dst[i], kRule);
}

using TTexelRowBlend = void (*)(const uint32_t* src, uint32_t* dst, int count, uint32_t diffuse);

// The texel-row blend for a diffuse colour and alpha rule, chosen once for many rows.
TTexelRowBlend TexelRowBlendOf(uint32_t diffuse, TAlphaRule rule)
{
    const bool white = diffuse == 0xFFFFFFFFu;
    if (rule == TAlphaRule::kAdd)
        return white ? BlendTexelRowOf<true, TAlphaRule::kAdd> : BlendTexelRowOf<false, TAlphaRule::kAdd>;
    if (rule == TAlphaRule::kBlend)
        return white ? BlendTexelRowOf<true, TAlphaRule::kBlend> : BlendTexelRowOf<false, TAlphaRule::kBlend>;
    return white ? BlendTexelRowOf<true, TAlphaRule::kKeepDest> : BlendTexelRowOf<false, TAlphaRule::kKeepDest>;
}

void BlendTexelRow(const uint32_t* src, uint32_t* dst, int count, uint32_t diffuse, TAlphaRule rule)
{
    TexelRowBlendOf(diffuse, rule)(src, dst, count, diffuse);
}

// Normal blending of a bilinear run along texture rows row0 and row1 (weight fy), where
// every sample and its right neighbour lie inside the rows; u and du fit 32 bits there.
template <bool kWhite, TAlphaRule kRule>
void BlendBilinearRowOf(const uint32_t* row0, const uint32_t* row1, uint32_t fy, int32_t u, int32_t du,
                        uint32_t* dst, int count, uint32_t diffuse)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i diffuse16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(diffuse)), zero);
    const __m128i topWeight = _mm_set1_epi16(static_cast<short>(kWeightOne - fy));
    const __m128i bottomWeight = _mm_set1_epi16(static_cast<short>(fy));
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    // Copying opaque samples is exact only when the diffuse colour keeps them opaque.
    const bool opaqueCopies = kRule == TAlphaRule::kBlend && (diffuse >> 24) == 0xFFu;
    auto sample = [&](__m128i topTexels, __m128i bottomTexels, int32_t su) {
        const uint32_t fx = static_cast<uint32_t>(su >> (kTexelShift - kWeightBits)) & (kWeightOne - 1);
        const __m128i top = _mm_unpacklo_epi8(topTexels, zero);
        const __m128i bottom = _mm_unpacklo_epi8(bottomTexels, zero);
        const __m128i rows = _mm_add_epi16(_mm_mullo_epi16(top, topWeight), _mm_mullo_epi16(bottom, bottomWeight));
        return Horizontal(rows, fx);
    };
    auto load = [](const uint32_t* at) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)); };
    // Checks that fail back off (up to 16 pairs), so that content without such runs pays little.
    int unchecked = 0, backoff = 1;
    for (; i + 2 <= count; i += 2, u += 2 * du) {
        const int32_t x0 = u >> kTexelShift, x1 = (u + du) >> kTexelShift;
        const __m128i top0 = load(row0 + x0), bottom0 = load(row1 + x0);
        const __m128i top1 = load(row0 + x1), bottom1 = load(row1 + x1);
        // Game images are mostly clear or opaque: skip a pair whose eight texels are all
        // clear (blending leaves the target as it is), copy one whose texels are all opaque.
        bool opaque = false;
        if (unchecked > 0) {
            --unchecked;
        } else {
            const __m128i any = _mm_and_si128(
                _mm_or_si128(_mm_or_si128(top0, bottom0), _mm_or_si128(top1, bottom1)), alphaMask);
            if ((_mm_movemask_epi8(_mm_cmpeq_epi32(any, zero)) & 0xFF) == 0xFF) {
                backoff = 1;
                continue;
            }
            if (opaqueCopies) {
                const __m128i all = _mm_and_si128(
                    _mm_and_si128(_mm_and_si128(top0, bottom0), _mm_and_si128(top1, bottom1)), alphaMask);
                opaque = (_mm_movemask_epi8(_mm_cmpeq_epi32(all, alphaMask)) & 0xFF) == 0xFF;
            }
            if (opaque) {
                backoff = 1;
            } else {
                unchecked = backoff;
                backoff = std::min(backoff * 2, 16);
            }
        }
        __m128i src16 = _mm_packs_epi32(sample(top0, bottom0, u), sample(top1, bottom1, u + du));
        if constexpr (!kWhite)
            src16 = ModulateConst16(src16, diffuse16);
        if (opaque) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(src16, src16));
            continue;
        }
        const __m128i d = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst + i));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), Over2(src16, d, kRule));
    }
#endif
    for (; i < count; ++i, u += du) {
        const int32_t x = u >> kTexelShift;
        const uint32_t fx = static_cast<uint32_t>(u >> (kTexelShift - kWeightBits)) & (kWeightOne - 1);
        const uint32_t texel = BilinearMix(row0[x], row0[x + 1], row1[x], row1[x + 1], fx, fy);
        dst[i] = OverPixel(kWhite ? texel : Modulate(texel, diffuse), dst[i], kRule);
    }
}

void BlendBilinearRow(const uint32_t* row0, const uint32_t* row1, uint32_t fy, int64_t u, int64_t du, uint32_t* dst,
                      int count, uint32_t diffuse, TAlphaRule rule)
{
    const int32_t u32 = static_cast<int32_t>(u), du32 = static_cast<int32_t>(du);
    const bool white = diffuse == 0xFFFFFFFFu;
    if (rule == TAlphaRule::kAdd) {
        if (white)
            BlendBilinearRowOf<true, TAlphaRule::kAdd>(row0, row1, fy, u32, du32, dst, count, diffuse);
        else
            BlendBilinearRowOf<false, TAlphaRule::kAdd>(row0, row1, fy, u32, du32, dst, count, diffuse);
    } else if (rule == TAlphaRule::kBlend) {
        if (white)
            BlendBilinearRowOf<true, TAlphaRule::kBlend>(row0, row1, fy, u32, du32, dst, count, diffuse);
        else
            BlendBilinearRowOf<false, TAlphaRule::kBlend>(row0, row1, fy, u32, du32, dst, count, diffuse);
    } else {
        if (white)
            BlendBilinearRowOf<true, TAlphaRule::kKeepDest>(row0, row1, fy, u32, du32, dst, count, diffuse);
        else
            BlendBilinearRowOf<false, TAlphaRule::kKeepDest>(row0, row1, fy, u32, du32, dst, count, diffuse);
    }
}

// Filtered samples of a run along texture rows row0 and row1 (weight fy), times the diffuse
// colour, written over the target; every sample and its right neighbour lie inside the rows.
void CopyBilinearRow(const uint32_t* row0, const uint32_t* row1, uint32_t fy, int64_t u64, int64_t du64,
                     uint32_t* dst, int count, uint32_t diffuse)
{
    int32_t u = static_cast<int32_t>(u64);
    const int32_t du = static_cast<int32_t>(du64);
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i diffuse16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(diffuse)), zero);
    const __m128i topWeight = _mm_set1_epi16(static_cast<short>(kWeightOne - fy));
    const __m128i bottomWeight = _mm_set1_epi16(static_cast<short>(fy));
    const bool white = diffuse == 0xFFFFFFFFu;
    auto sample = [&](int32_t su) {
        const int32_t x = su >> kTexelShift;
        const uint32_t fx = static_cast<uint32_t>(su >> (kTexelShift - kWeightBits)) & (kWeightOne - 1);
        const __m128i top = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row0 + x)), zero);
        const __m128i bottom = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row1 + x)), zero);
        const __m128i rows = _mm_add_epi16(_mm_mullo_epi16(top, topWeight), _mm_mullo_epi16(bottom, bottomWeight));
        return Horizontal(rows, fx);
    };
    for (; i + 2 <= count; i += 2, u += 2 * du) {
        __m128i src16 = _mm_packs_epi32(sample(u), sample(u + du));
        if (!white)
            src16 = ModulateConst16(src16, diffuse16);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(src16, src16));
    }
#endif
    for (; i < count; ++i, u += du) {
        const int32_t x = u >> kTexelShift;
        const uint32_t fx = static_cast<uint32_t>(u >> (kTexelShift - kWeightBits)) & (kWeightOne - 1);
        dst[i] = Modulate(BilinearMix(row0[x], row0[x + 1], row1[x], row1[x + 1], fx, fy), diffuse);
    }
}

// The run positions [first, last) whose texel index (u + i du) >> 16 lies in [lo, hi].
void IndexRange(int64_t u, int64_t du, int64_t lo, int64_t hi, int count, int& first, int& last)
{
    const int64_t low = lo << kTexelShift, high = (hi + 1) << kTexelShift; // u in [low, high)
    int64_t a = 0, b = count;
    if (du == int64_t(1) << kTexelShift) {
        // A texel a pixel (most rows): the same bounds by shifts instead of divisions.
        a = low - u + du - 1 >= du ? (low - u + du - 1) >> kTexelShift : 0;
        b = std::min<int64_t>(b, high - u > 0 ? (high - u + du - 1) >> kTexelShift : 0);
    } else if (du == 0) {
        if (u < low || u >= high)
            b = 0;
    } else if (du > 0) {
        a = std::max<int64_t>(a, (low - u + du - 1) / du > 0 ? (low - u + du - 1) / du : 0);
        b = std::min<int64_t>(b, high - u > 0 ? (high - u + du - 1) / du : 0);
    } else {
        const int64_t step = -du;
        a = std::max<int64_t>(a, u - (high - 1) > 0 ? (u - (high - 1) + step - 1) / step : 0);
        b = std::min<int64_t>(b, u - low >= 0 ? (u - low) / step + 1 : 0);
    }
    first = static_cast<int>(std::clamp<int64_t>(a, 0, count));
    last = static_cast<int>(std::clamp<int64_t>(b, first, count));
}

bool InFastRange(const TAffineRun& run, int count)
{
    const int64_t endU = run.u + run.du * count, endV = run.v + run.dv * count;
    // One step past either end must still fit 32 bits.
    return std::max({std::abs(run.u), std::abs(run.v), std::abs(endU), std::abs(endV)}) < kFastCoordLimit &&
           std::max(std::abs(run.du), std::abs(run.dv)) < kFastCoordLimit / 2;
}

// A texel-exact 1:1 run: every pixel lands on the next texel centre of one texture row.
bool IsTexelExactRow(const TAffineRun& run, bool linear)
{
    if (run.du != (int64_t(1) << kTexelShift) || run.dv != 0)
        return false;
    return !linear || ((run.u & 0xFFFF) == 0 && (run.v & 0xFFFF) == 0);
}

} // namespace

bool ReplacesDestination(const TPixelState& s, bool opaqueDiffuse)
{
    if (s.depthTest || s.writeMask != 0xFFFFFFFFu)
        return false;
    bool opaqueSource = false;
    switch (s.alphaOp) {
    case TStageOp::kTexture: opaqueSource = s.textured && s.textureOpaque; break;
    case TStageOp::kModulate: opaqueSource = s.textured && s.textureOpaque && opaqueDiffuse; break;
    case TStageOp::kDiffuse: opaqueSource = opaqueDiffuse; break;
    default: break;
    }
    if (s.alphaTest && s.alphaFunc != TCompare::kAlways) {
        // Only an opaque source that passes its test everywhere covers every pixel.
        if (!opaqueSource)
            return false;
        switch (s.alphaFunc) {
        case TCompare::kGreaterEqual: break;
        case TCompare::kGreater:
        case TCompare::kNotEqual:
            if (s.alphaRef == 255)
                return false;
            break;
        case TCompare::kEqual:
        case TCompare::kLessEqual:
            if (s.alphaRef != 255)
                return false;
            break;
        default: return false;
        }
    }
    const bool replace = s.srcColour == TBlendFactor::kOne && s.destColour == TBlendFactor::kZero &&
                         s.colourBlendOp == TBlendOp::kAdd && s.srcAlpha == TBlendFactor::kOne &&
                         s.destAlpha == TBlendFactor::kZero && s.alphaBlendOp == TBlendOp::kAdd;
    if (!s.blend || replace)
        return true;
    // Normal blending of alpha 255 keeps nothing of the destination, alpha included.
    const bool alphaOver = s.alphaBlendOp == TBlendOp::kAdd &&
                           ((s.srcAlpha == TBlendFactor::kSrcAlpha && s.destAlpha == TBlendFactor::kInvSrcAlpha) ||
                            (s.srcAlpha == TBlendFactor::kOne && s.destAlpha == TBlendFactor::kZero));
    return opaqueSource && IsOver(s) && alphaOver;
}

TFastPath ClassifyFastPath(const TPixelState& state)
{
    if (state.depthTest || state.depthWrite || state.writeMask != 0xFFFFFFFFu)
        return TFastPath::kNone;
    if (!state.textured) {
        const bool diffuseOnly = state.colourOp == TStageOp::kDiffuse && state.alphaOp == TStageOp::kDiffuse;
        return diffuseOnly && IsOpaqueWrite(state) ? TFastPath::kFill : TFastPath::kNone;
    }
    if (!TextureTimesDiffuse(state) || state.addressU != TAddress::kClamp || state.addressV != TAddress::kClamp)
        return TFastPath::kNone;
    if (IsOpaqueWrite(state))
        return TFastPath::kCopy;
    if (IsAdditive(state))
        return AlphaTestIsNoOpForOver(state) ? TFastPath::kAdd : TFastPath::kNone;
    if (!IsOver(state) || !AlphaTestIsNoOpForOver(state) || state.alphaBlendOp != TBlendOp::kAdd)
        return TFastPath::kNone;
    if (state.srcAlpha == TBlendFactor::kSrcAlpha && state.destAlpha == TBlendFactor::kInvSrcAlpha)
        return TFastPath::kOver;
    if (state.srcAlpha == TBlendFactor::kZero && state.destAlpha == TBlendFactor::kOne)
        return TFastPath::kOverKeepAlpha;
    return TFastPath::kNone;
}

namespace {

// The blend of a texture row over the target, for kOver, kOverKeepAlpha and kAdd.
bool ShadeOverFast(const TPixelState& state, const TAffineRun& run, bool linear, uint32_t diffuse, uint32_t* dst,
                   int count)
{
    const TTextureView& tex = state.texture;
    const TClampSampler<true> linearSampler{tex.texels, tex.pitch, tex.width - 1, tex.height - 1};
    const TClampSampler<false> pointSampler{tex.texels, tex.pitch, tex.width - 1, tex.height - 1};
    const TAlphaRule rule = RuleOf(state.fast);
    if (run.dv == 0 && (linear || run.du == (int64_t(1) << kTexelShift))) {
        // Along one texture row: the middle of the run needs no clamping; its ends may.
        int first, last;
        TAffineRun edge = run;
        if (linear) {
            IndexRange(run.u, run.du, 0, tex.width - 2, count, first, last);
            const int64_t iy = run.v >> kTexelShift;
            const uint32_t fy = static_cast<uint32_t>(run.v >> (kTexelShift - kWeightBits)) & (kWeightOne - 1);
            const uint32_t* row0 = tex.texels + std::clamp<int64_t>(iy, 0, tex.height - 1) * tex.pitch;
            const uint32_t* row1 = tex.texels + std::clamp<int64_t>(iy + 1, 0, tex.height - 1) * tex.pitch;
            if (run.du == (int64_t(1) << kTexelShift))
                BlendUnitStepRow(row0, row1, fy, run.u + run.du * first, dst + first, last - first, diffuse, rule);
            else
                BlendBilinearRow(row0, row1, fy, run.u + run.du * first, run.du, dst + first, last - first, diffuse,
                                 rule);
            if (first > 0)
                BlendRun(linearSampler, run, diffuse, rule, dst, first);
            edge.u = run.u + run.du * last;
            if (last < count)
                BlendRun(linearSampler, edge, diffuse, rule, dst + last, count - last);
        } else {
            const int64_t tx = (run.u + kHalfTexel) >> kTexelShift;
            const int64_t ty = std::clamp<int64_t>((run.v + kHalfTexel) >> kTexelShift, 0, tex.height - 1);
            first = static_cast<int>(std::clamp<int64_t>(-tx, 0, count));
            last = static_cast<int>(std::clamp<int64_t>(tex.width - tx, first, count));
            BlendTexelRow(tex.texels + ty * tex.pitch + tx + first, dst + first, last - first, diffuse, rule);
            if (first > 0)
                BlendRun(pointSampler, run, diffuse, rule, dst, first);
            edge.u = run.u + run.du * last;
            if (last < count)
                BlendRun(pointSampler, edge, diffuse, rule, dst + last, count - last);
        }
        return true;
    }
    if (linear)
        BlendRun(linearSampler, run, diffuse, rule, dst, count);
    else
        BlendRun(pointSampler, run, diffuse, rule, dst, count);
    return true;
}

} // namespace

namespace {

// The fast path of one affine run whose start and steps are set up; false leaves the run to the
// general path.
bool ShadeAffineFast(const TPixelState& state, const TGradients& g, const TAffineRun& run, uint32_t* dst, int count)
{
    if (!InFastRange(run, count))
        return false;
    const TTextureView& tex = state.texture;
    const uint32_t diffuse = EffectiveDiffuse(state, g.colour);
    bool linear = g.linear;
    if (IsTexelExactRow(run, linear))
        linear = false; // every bilinear weight is 0: the same as point sampling

    const TClampSampler<true> linearSampler{tex.texels, tex.pitch, tex.width - 1, tex.height - 1};
    // Normal blending of an opaque texture under an opaque diffuse writes the source as it is:
    // the copy serves it where it can, the blend below where it cannot.
    const bool copy = state.fast == TFastPath::kCopy;
    if (copy || (state.fast == TFastPath::kOver && state.textureOpaque && (diffuse >> 24) == 0xFF)) {
        if (IsTexelExactRow(run, g.linear) && diffuse == 0xFFFFFFFFu) {
            const int64_t tx = (run.u + kHalfTexel) >> kTexelShift, ty = (run.v + kHalfTexel) >> kTexelShift;
            if (tx < 0 || ty < 0 || ty >= tex.height || tx + count > tex.width)
                return copy ? false : ShadeOverFast(state, run, linear, diffuse, dst, count);
            std::memcpy(dst, tex.texels + ty * tex.pitch + tx, static_cast<size_t>(count) * sizeof(uint32_t));
            return true;
        }
        if (!linear || run.dv != 0)
            return copy ? false : ShadeOverFast(state, run, linear, diffuse, dst, count);
        // A scaled row: the filtered samples replace the target; only the ends need clamping.
        int first, last;
        IndexRange(run.u, run.du, 0, tex.width - 2, count, first, last);
        const int64_t iy = run.v >> kTexelShift;
        const uint32_t fy = static_cast<uint32_t>(run.v >> (kTexelShift - kWeightBits)) & (kWeightOne - 1);
        const uint32_t* row0 = tex.texels + std::clamp<int64_t>(iy, 0, tex.height - 1) * tex.pitch;
        const uint32_t* row1 = tex.texels + std::clamp<int64_t>(iy + 1, 0, tex.height - 1) * tex.pitch;
        // Stretched two pixels a texel or more, a texel's blend down the rows pays for itself.
        if (run.du > 0 && run.du <= (int64_t(1) << (kTexelShift - 1)))
            CopyMagnifiedRow(row0, row1, fy, run.u + run.du * first, run.du, dst + first, last - first, diffuse);
        else
            CopyBilinearRow(row0, row1, fy, run.u + run.du * first, run.du, dst + first, last - first, diffuse);
        auto copyClamped = [&](int from, int to) {
            for (int i = from; i < to; ++i) {
                uint32_t quad[4], fx, fyClamped;
                linearSampler.Quad(run.u + run.du * i, run.v, quad, fx, fyClamped);
                dst[i] = Modulate(BilinearMix(quad[0], quad[1], quad[2], quad[3], fx, fyClamped), diffuse);
            }
        };
        copyClamped(0, first);
        copyClamped(last, count);
        return true;
    }

    return ShadeOverFast(state, run, linear, diffuse, dst, count);
}


} // namespace

bool ShadeSpanFast(const TPixelState& state, const TRasterTarget& target, const TGradients& g, int x, int y,
                   int count)
{
    uint32_t* dst = target.pixels + static_cast<int64_t>(y) * target.pitch + x;
    if (state.fast == TFastPath::kFill) {
        FillWords(dst, static_cast<size_t>(count), g.colour);
        return true;
    }
    TAffineRun run;
    SetUpAffineRun(state, g, x, y, run);
    return ShadeAffineFast(state, g, run, dst, count);
}

namespace {

// The diffuse colours of count pixels whose alpha alone changes along the run (alpha + i step,
// 16.16) over the colour channels rgb, as EffectiveDiffuse gives them. Four at a time in 32-bit
// lanes where every value of the run fits them: the saturating packs clamp as ClampChannel does.
void AlphaShades(const TPixelState& state, uint32_t rgb, int64_t alpha, int64_t step, int count, uint32_t* shades)
{
    const uint32_t colour = EffectiveDiffuse(state, rgb) & 0x00FFFFFFu;
    if (state.alphaOp != TStageOp::kModulate) {
        std::fill_n(shades, count, colour | 0xFF000000u);
        return;
    }
    int i = 0;
#if defined(__SSE2__)
    constexpr int64_t kLaneLimit = int64_t(1) << 30;
    const int64_t end = alpha + step * count;
    if (alpha > -kLaneLimit && alpha < kLaneLimit && end > -kLaneLimit && end < kLaneLimit) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i rgb4 = _mm_set1_epi32(static_cast<int>(colour));
        const __m128i step4 = _mm_set1_epi32(static_cast<int>(4 * step));
        // Lanes wrap past the run's end, where no value is used.
        __m128i value = _mm_setr_epi32(static_cast<int>(alpha + 0x8000), static_cast<int>(alpha + step + 0x8000),
                                       static_cast<int>(alpha + 2 * step + 0x8000),
                                       static_cast<int>(alpha + 3 * step + 0x8000));
        for (; i + 4 <= count; i += 4, value = _mm_add_epi32(value, step4)) {
            const __m128i shifted = _mm_srai_epi32(value, 16);
            const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(shifted, shifted), zero);
            const __m128i alpha24 = _mm_unpacklo_epi16(zero, _mm_unpacklo_epi8(zero, bytes));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(shades + i), _mm_or_si128(alpha24, rgb4));
        }
    }
#endif
    for (; i < count; ++i)
        shades[i] = colour | ClampChannel(alpha + step * i) << 24;
}

} // namespace

bool ShadeShadedSpanFast(const TPixelState& state, const TRasterTarget& target, const TGradients& g, int x, int y,
                         int count)
{
    if ((state.fast != TFastPath::kOver && state.fast != TFastPath::kOverKeepAlpha && state.fast != TFastPath::kAdd) ||
        !g.linear)
        return false;
    TAffineRun run;
    SetUpAffineRun(state, g, x, y, run);
    if (run.du != (int64_t(1) << kTexelShift) || run.dv != 0 || !InFastRange(run, count))
        return false;
    const TTextureView& tex = state.texture;
    const TClampSampler<true> sampler{tex.texels, tex.pitch, tex.width - 1, tex.height - 1};
    const TAlphaRule rule = RuleOf(state.fast);
    // Pixel i samples texel (u >> 16) + i and its right neighbour: the middle of the run, where
    // both lie inside the row, needs no clamping.
    const int64_t column = run.u >> kTexelShift;
    const int first = static_cast<int>(std::clamp<int64_t>(-column, 0, count));
    const int last = static_cast<int>(std::clamp<int64_t>(tex.width - 1 - column, first, count));
    const int64_t iy = run.v >> kTexelShift;
    const uint32_t fy = static_cast<uint32_t>(run.v >> (kTexelShift - kWeightBits)) & (kWeightOne - 1);
    const uint32_t* row0 = tex.texels + std::clamp<int64_t>(iy, 0, tex.height - 1) * tex.pitch;
    const uint32_t* row1 = tex.texels + std::clamp<int64_t>(iy + 1, 0, tex.height - 1) * tex.pitch;
    uint32_t* dst = target.pixels + static_cast<int64_t>(y) * target.pitch + x;
    // Each pixel's diffuse colour as the block pipeline steps it (colour + i dcolour, summed
    // step by step: integers, so the same), a chunk of the run at a time. A fade changes alpha
    // alone: the colour channels are then worked out once.
    const bool alphaOnly = run.dcolour[kBlue] == 0 && run.dcolour[kGreen] == 0 && run.dcolour[kRed] == 0;
    const uint32_t rgb = Pack(ClampChannel(run.colour[kBlue]), ClampChannel(run.colour[kGreen]),
                              ClampChannel(run.colour[kRed]), 0);
    constexpr int kChunk = 256;
    uint32_t shades[kChunk];
    int64_t colour[4] = {run.colour[0], run.colour[1], run.colour[2], run.colour[3]};
    for (int from = 0; from < count; from += kChunk) {
        const int to = std::min(count, from + kChunk);
        if (alphaOnly) {
            AlphaShades(state, rgb, colour[kAlpha], run.dcolour[kAlpha], to - from, shades);
            colour[kAlpha] += run.dcolour[kAlpha] * (to - from);
        } else {
            for (int i = from; i < to; ++i) {
                const uint32_t diffuse = Pack(ClampChannel(colour[kBlue]), ClampChannel(colour[kGreen]),
                                              ClampChannel(colour[kRed]), ClampChannel(colour[kAlpha]));
                shades[i - from] = EffectiveDiffuse(state, diffuse);
                for (int c = 0; c < 4; ++c)
                    colour[c] += run.dcolour[c];
            }
        }
        // The middle of the run reads whole rows; its ends may need their texels clamped.
        const int lo = std::clamp(first, from, to), hi = std::clamp(last, lo, to);
        const auto clamped = [&](int a, int b) {
            for (int i = a; i < b; ++i) {
                uint32_t quad[4], fx, fyClamped;
                sampler.Quad(run.u + run.du * i, run.v, quad, fx, fyClamped);
                const uint32_t texel = BilinearMix(quad[0], quad[1], quad[2], quad[3], fx, fyClamped);
                dst[i] = OverPixel(Modulate(texel, shades[i - from]), dst[i], rule);
            }
        };
        clamped(from, lo);
        if (hi > lo)
            BlendUnitStepRowShaded(row0, row1, fy, run.u + run.du * lo, dst + lo, hi - lo, shades + (lo - from), rule);
        clamped(hi, to);
    }
    return true;
}

void ShadeRowsFast(const TPixelState& state, const TRasterTarget& target, const TGradients& g, int x, int y0, int y1,
                   int count, TSpanShader fallback)
{
    if (count <= 0)
        return;
    if (state.fast == TFastPath::kFill) {
        for (int y = y0; y < y1; ++y)
            FillWords(target.pixels + static_cast<int64_t>(y) * target.pitch + x, static_cast<size_t>(count), g.colour);
        return;
    }
    // The steps along a row are those of every row; each row's start is worked out as
    // SetUpAffineRun does, so that the rows are those of ShadeSpanFast one by one.
    const TTextureView& tex = state.texture;
    const double texW = tex.width, texH = tex.height, fx = x - g.ox;
    TAffineRun run{};
    run.du = ToFixed(g.dx[kAttrU] * texW);
    run.dv = ToFixed(g.dx[kAttrV] * texH);
    const uint32_t diffuse = EffectiveDiffuse(state, g.colour);
    const bool stepsByTexel = run.du == (int64_t(1) << kTexelShift) && run.dv == 0;
    // Texel-exact rows: copied where ShadeAffineFast copies them, else blended as it blends them.
    const bool copies = diffuse == 0xFFFFFFFFu && (state.fast == TFastPath::kCopy ||
                                                   (state.fast == TFastPath::kOver && state.textureOpaque));
    const bool blends = state.fast != TFastPath::kCopy;
    const TTexelRowBlend blend =
        TexelRowBlendOf(diffuse, RuleOf(state.fast));
    const bool prefetch = count <= kPrefetchColumns;
    // Without a change down the rows (a screen rectangle's texture lies square to it), the row
    // term adds a zero, and every row starts at the same u.
    const bool sameU = g.dy[kAttrU] == 0.0;
    if (sameU)
        run.u = ToFixed(At(g, kAttrU, fx, y0 - g.oy) * texW - 0.5);
    for (int y = y0; y < y1; ++y) {
        const double fy = y - g.oy;
        if (!sameU)
            run.u = ToFixed(At(g, kAttrU, fx, fy) * texW - 0.5);
        run.v = ToFixed(At(g, kAttrV, fx, fy) * texH - 0.5);
        uint32_t* dst = target.pixels + static_cast<int64_t>(y) * target.pitch + x;
        if (prefetch && y + 2 < y1)
            PrefetchLines(dst + 2 * static_cast<int64_t>(target.pitch), 0, count - 1);
        if (stepsByTexel && ((run.u | run.v) & 0xFFFF) == 0 && (copies || blends)) {
            const int64_t tx = run.u >> kTexelShift, ty = run.v >> kTexelShift;
            if (tx >= 0 && ty >= 0 && ty < tex.height && tx + count <= tex.width) {
                const uint32_t* src = tex.texels + ty * tex.pitch + tx;
                if (copies)
                    std::memcpy(dst, src, static_cast<size_t>(count) * sizeof(uint32_t));
                else
                    blend(src, dst, count, diffuse);
                continue;
            }
        }
        if (!ShadeAffineFast(state, g, run, dst, count))
            fallback(state, target, g, x, y, count);
    }
}

} // namespace D3D9Soft
