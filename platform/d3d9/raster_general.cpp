// The block pipeline of the pixel stage. Every step repeats the reference path's arithmetic
// (the same fixed-point steps, the same rounding) so that affine pixels are identical; the speed
// comes from choosing addressing, filter, texture stage and blend once per run and from doing
// four pixels at a time where SSE2 allows. Perspective runs take the exact expressions every 32
// pixels (16 where the curve bends more) and step affinely in between where that stays within a
// small bound of them.
#include "platform/d3d9/raster_general.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "platform/d3d9/raster_prefetch.h"
#include "platform/d3d9/raster_simd.h"
#include "platform/d3d9/raster_span.h"
#include "platform/d3d9/raster_stage.h"

namespace D3D9Soft {

namespace {
constexpr int kBlock = 64;
} // namespace

struct TPipelineBlock {
    int64_t u[kBlock], v[kBlock];
    uint32_t texel[kBlock];
    uint32_t diffuse[kBlock];
    uint32_t colour[kBlock];
    uint8_t keep[kBlock + 3]; // room to clear a padded block's last marks with one fixed-size store
};

namespace {

using TBlock = TPipelineBlock;

bool IsPowerOfTwo(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

// One texture axis: the texel index of any integer coordinate; powers of two take a mask
// instead of a division.
template <TAddress kMode>
struct TAxis {
    int n;
    bool powerOfTwo;

    int operator()(int64_t i) const
    {
        if constexpr (kMode == TAddress::kClamp) {
            return AddressClamp(i, n);
        } else if constexpr (kMode == TAddress::kWrap) {
            return powerOfTwo ? static_cast<int>(i & (n - 1)) : AddressWrap(i, n);
        } else {
            if (!powerOfTwo)
                return AddressMirror(i, n);
            const int64_t m = i & (2 * static_cast<int64_t>(n) - 1);
            return static_cast<int>(m < n ? m : 2 * static_cast<int64_t>(n) - 1 - m);
        }
    }
};

using TSampler = void (*)(const TTextureView& tex, const int64_t* u, const int64_t* v, int n, uint32_t* out);

#if defined(__SSE2__)

// The low 32 bits of four fixed-point coordinates as four lanes; `fits` tells whether every
// coordinate is that 32-bit value (sign included).
inline __m128i Low32(const int64_t* coordinates, bool& fits)
{
    const __m128 a = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(coordinates)));
    const __m128 b = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(coordinates + 2)));
    const __m128i low = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i high = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    fits = _mm_movemask_epi8(_mm_cmpeq_epi32(high, _mm_srai_epi32(low, 31))) == 0xFFFF;
    return low;
}

// Texel indices of four integer coordinates on an axis of n texels, for the modes that need no
// division: clamp (coordinates within 32 bits), wrap and mirror over a power of two (only the
// low bits of a coordinate count there).
template <TAddress kMode>
inline __m128i Address4(__m128i i, int n)
{
    if constexpr (kMode == TAddress::kClamp) {
        i = _mm_and_si128(i, _mm_cmpgt_epi32(i, _mm_setzero_si128()));
        const __m128i last = _mm_set1_epi32(n - 1);
        const __m128i over = _mm_cmpgt_epi32(i, last);
        return _mm_or_si128(_mm_andnot_si128(over, i), _mm_and_si128(over, last));
    } else if constexpr (kMode == TAddress::kWrap) {
        return _mm_and_si128(i, _mm_set1_epi32(n - 1));
    } else {
        // within a period of 2n, the second half counts back: 2n - 1 - m is m with every bit flipped
        const __m128i period = _mm_set1_epi32(2 * n - 1);
        const __m128i m = _mm_and_si128(i, period);
        const __m128i back = _mm_cmpeq_epi32(_mm_and_si128(m, _mm_set1_epi32(n)), _mm_set1_epi32(n));
        return _mm_xor_si128(m, _mm_and_si128(back, period));
    }
}

// First and second texel index of four pixels on one axis (the texel at or before each
// coordinate and the next), four at a time where the mode and the coordinates allow.
template <TAddress kMode, class TAxisOf>
inline void Indices4(const TAxisOf& axis, __m128i low, bool fits, const int64_t* coordinates, __m128i& first,
                     __m128i& second)
{
    const bool vector = kMode == TAddress::kClamp ? fits : axis.powerOfTwo;
    if (vector) {
        const __m128i i = _mm_srai_epi32(low, kTexelShift);
        first = Address4<kMode>(i, axis.n);
        second = Address4<kMode>(_mm_add_epi32(i, _mm_set1_epi32(1)), axis.n);
        return;
    }
    alignas(16) int32_t a[4], b[4];
    for (int j = 0; j < 4; ++j) {
        const int64_t i = coordinates[j] >> kTexelShift;
        a[j] = axis(i);
        b[j] = axis(i + 1);
    }
    first = _mm_load_si128(reinterpret_cast<const __m128i*>(a));
    second = _mm_load_si128(reinterpret_cast<const __m128i*>(b));
}

// Four texels at the given word offsets, pixel 0 in the low lane.
inline __m128i Gather4(const uint32_t* texels, const int32_t* at)
{
    const __m128i a = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(texels[at[0]])),
                                         _mm_cvtsi32_si128(static_cast<int>(texels[at[1]])));
    const __m128i b = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(texels[at[2]])),
                                         _mm_cvtsi32_si128(static_cast<int>(texels[at[3]])));
    return _mm_unpacklo_epi64(a, b);
}

// The texels at four word offsets (non-negative, one a lane) and those after them, pixel 0 in
// the low lanes. The offsets leave the register two at a time rather than through memory.
inline void Gather4Pairs(const uint32_t* texels, __m128i at, __m128i& first, __m128i& second)
{
    const auto low = static_cast<uint64_t>(_mm_cvtsi128_si64(at));
    const auto high = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(at, at)));
    const uint32_t offsets[4] = {static_cast<uint32_t>(low), static_cast<uint32_t>(low >> 32),
                                 static_cast<uint32_t>(high), static_cast<uint32_t>(high >> 32)};
    auto pair = [&](int j) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + offsets[j])); };
    // first0 second0 first1 second1 -> first0 first1 second0 second1
    const __m128i a = _mm_shuffle_epi32(_mm_unpacklo_epi64(pair(0), pair(1)), _MM_SHUFFLE(3, 1, 2, 0));
    const __m128i b = _mm_shuffle_epi32(_mm_unpacklo_epi64(pair(2), pair(3)), _MM_SHUFFLE(3, 1, 2, 0));
    first = _mm_unpacklo_epi64(a, b);
    second = _mm_unpackhi_epi64(a, b);
}

// Bilinear of two pixels (16-bit channels, pixel 0 low) with the arithmetic of BilinearMix:
// the vertical step in 16 bits (at most 255 x 128), the horizontal as pairs of products.
inline __m128i Bilinear2(__m128i c00, __m128i c10, __m128i c01, __m128i c11, __m128i fy, __m128i wx0, __m128i wx1)
{
    const __m128i gy = _mm_sub_epi16(_mm_set1_epi16(kWeightOne), fy);
    const __m128i left = _mm_add_epi16(_mm_mullo_epi16(c00, gy), _mm_mullo_epi16(c01, fy));
    const __m128i right = _mm_add_epi16(_mm_mullo_epi16(c10, gy), _mm_mullo_epi16(c11, fy));
    const __m128i round = _mm_set1_epi32(1 << (2 * kWeightBits - 1));
    const __m128i p0 = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(left, right), wx0), round),
                                      2 * kWeightBits);
    const __m128i p1 = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(left, right), wx1), round),
                                      2 * kWeightBits);
    return _mm_packs_epi32(p0, p1);
}

// Bilinear samples four pixels at a time: texel indices and weights worked out for four lanes
// (see Indices4), the sixteen texels fetched one at a time, the weighting done for four.
// Answers how many pixels it sampled (a multiple of four; none for a texture too large for
// 16-bit row products).
template <TAddress kU, TAddress kV>
int SampleLinear4(const TTextureView& tex, const TAxis<kU>& axisU, const TAxis<kV>& axisV, const int64_t* u,
                  const int64_t* v, int n, uint32_t* out)
{
    if (tex.pitch >= 32768 || tex.height >= 32768)
        return 0;
    const __m128i zero = _mm_setzero_si128();
    const __m128i pitch = _mm_set1_epi32(tex.pitch);
    const __m128i weightMask = _mm_set1_epi32(kWeightOne - 1);
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        bool fitsU, fitsV;
        const __m128i lowU = Low32(u + k, fitsU), lowV = Low32(v + k, fitsV);
        __m128i x0, x1, y0, y1;
        Indices4<kU>(axisU, lowU, fitsU, u + k, x0, x1);
        Indices4<kV>(axisV, lowV, fitsV, v + k, y0, y1);
        // rows as word offsets: y < 2^15 and the pitch too, so one 16-bit product each
        const __m128i row0 = _mm_madd_epi16(y0, pitch), row1 = _mm_madd_epi16(y1, pitch);
        const __m128i top = _mm_add_epi32(row0, x0), bottom = _mm_add_epi32(row1, x0);
        __m128i c00, c10, c01, c11;
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(x1, _mm_add_epi32(x0, _mm_set1_epi32(1)))) == 0xFFFF) {
            // each pixel's right texels follow its left ones: one 8-byte load a row
            Gather4Pairs(tex.texels, top, c00, c10);
            Gather4Pairs(tex.texels, bottom, c01, c11);
        } else {
            alignas(16) int32_t at[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(at), top);
            _mm_store_si128(reinterpret_cast<__m128i*>(at + 8), bottom);
            _mm_store_si128(reinterpret_cast<__m128i*>(at + 4), _mm_add_epi32(row0, x1));
            _mm_store_si128(reinterpret_cast<__m128i*>(at + 12), _mm_add_epi32(row1, x1));
            c00 = Gather4(tex.texels, at);
            c10 = Gather4(tex.texels, at + 4);
            c01 = Gather4(tex.texels, at + 8);
            c11 = Gather4(tex.texels, at + 12);
        }

        const __m128i fx = _mm_and_si128(_mm_srli_epi32(lowU, kTexelShift - kWeightBits), weightMask);
        const __m128i fy = _mm_and_si128(_mm_srli_epi32(lowV, kTexelShift - kWeightBits), weightMask);
        // fy of each pixel in its four channel lanes: pixels 0 and 1, then 2 and 3
        const __m128i fyPairs = _mm_unpacklo_epi16(_mm_packs_epi32(fy, fy), _mm_packs_epi32(fy, fy));
        const __m128i fyLow = _mm_unpacklo_epi32(fyPairs, fyPairs), fyHigh = _mm_unpackhi_epi32(fyPairs, fyPairs);
        // (1 - fx, fx) of each pixel as one 32-bit lane
        const __m128i wx = _mm_or_si128(_mm_slli_epi32(fx, 16), _mm_sub_epi32(_mm_set1_epi32(kWeightOne), fx));
        const __m128i low = Bilinear2(_mm_unpacklo_epi8(c00, zero), _mm_unpacklo_epi8(c10, zero),
                                      _mm_unpacklo_epi8(c01, zero), _mm_unpacklo_epi8(c11, zero), fyLow,
                                      _mm_shuffle_epi32(wx, _MM_SHUFFLE(0, 0, 0, 0)),
                                      _mm_shuffle_epi32(wx, _MM_SHUFFLE(1, 1, 1, 1)));
        const __m128i high = Bilinear2(_mm_unpackhi_epi8(c00, zero), _mm_unpackhi_epi8(c10, zero),
                                       _mm_unpackhi_epi8(c01, zero), _mm_unpackhi_epi8(c11, zero), fyHigh,
                                       _mm_shuffle_epi32(wx, _MM_SHUFFLE(2, 2, 2, 2)),
                                       _mm_shuffle_epi32(wx, _MM_SHUFFLE(3, 3, 3, 3)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(low, high));
    }
    return k;
}

#endif

template <TAddress kU, TAddress kV, bool kLinear>
void SampleBlock(const TTextureView& tex, const int64_t* u, const int64_t* v, int n, uint32_t* out)
{
    const TAxis<kU> axisU{tex.width, IsPowerOfTwo(tex.width)};
    const TAxis<kV> axisV{tex.height, IsPowerOfTwo(tex.height)};
    int k = 0;
#if defined(__SSE2__)
    if constexpr (kLinear) {
        k = SampleLinear4(tex, axisU, axisV, u, v, n, out);
        // the last one to three pixels as four, the last repeated
        if (k > 0 && k < n) {
            int64_t tailU[4], tailV[4];
            uint32_t tail[4];
            for (int j = 0; j < 4; ++j) {
                tailU[j] = u[std::min(k + j, n - 1)];
                tailV[j] = v[std::min(k + j, n - 1)];
            }
            SampleLinear4(tex, axisU, axisV, tailU, tailV, 4, tail);
            std::memcpy(out + k, tail, static_cast<size_t>(n - k) * sizeof(uint32_t));
            return;
        }
    }
#endif
    for (; k < n; ++k) {
        if constexpr (kLinear) {
            const int64_t ix = u[k] >> kTexelShift, iy = v[k] >> kTexelShift;
            const uint32_t fx = static_cast<uint32_t>(u[k] >> (kTexelShift - kWeightBits)) & (kWeightOne - 1);
            const uint32_t fy = static_cast<uint32_t>(v[k] >> (kTexelShift - kWeightBits)) & (kWeightOne - 1);
            const int x0 = axisU(ix), x1 = axisU(ix + 1);
            const uint32_t* row0 = tex.texels + static_cast<int64_t>(axisV(iy)) * tex.pitch;
            const uint32_t* row1 = tex.texels + static_cast<int64_t>(axisV(iy + 1)) * tex.pitch;
#if defined(__SSE2__)
            const __m128i s = Bilinear16(row0[x0], row0[x1], row1[x0], row1[x1], fx, fy);
            out[k] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(s, s)));
#else
            out[k] = BilinearMix(row0[x0], row0[x1], row1[x0], row1[x1], fx, fy);
#endif
        } else {
            const int x = axisU((u[k] + kHalfTexel) >> kTexelShift);
            const int y = axisV((v[k] + kHalfTexel) >> kTexelShift);
            out[k] = tex.texels[static_cast<int64_t>(y) * tex.pitch + x];
        }
    }
}

template <TAddress kU, TAddress kV>
TSampler SamplerOf(bool linear)
{
    return linear ? SampleBlock<kU, kV, true> : SampleBlock<kU, kV, false>;
}

template <TAddress kU>
TSampler SamplerOfV(TAddress v, bool linear)
{
    switch (v) {
    case TAddress::kWrap:
        return SamplerOf<kU, TAddress::kWrap>(linear);
    case TAddress::kMirror:
        return SamplerOf<kU, TAddress::kMirror>(linear);
    case TAddress::kClamp:
        break;
    }
    return SamplerOf<kU, TAddress::kClamp>(linear);
}

TSampler ChooseSampler(TAddress u, TAddress v, bool linear)
{
    switch (u) {
    case TAddress::kWrap:
        return SamplerOfV<TAddress::kWrap>(v, linear);
    case TAddress::kMirror:
        return SamplerOfV<TAddress::kMirror>(v, linear);
    case TAddress::kClamp:
        break;
    }
    return SamplerOfV<TAddress::kClamp>(v, linear);
}

// How the blend stage treats a run: the common forms have a four-pixel path.
enum class TBlendKind { kNone, kOver, kOverKeepAlpha, kAdd, kOther };

TBlendKind ClassifyBlend(const TPixelState& s)
{
    if (!s.blend)
        return TBlendKind::kNone;
    if (s.colourBlendOp != TBlendOp::kAdd || s.alphaBlendOp != TBlendOp::kAdd)
        return TBlendKind::kOther;
    if (s.srcColour == TBlendFactor::kSrcAlpha && s.destColour == TBlendFactor::kInvSrcAlpha) {
        if (s.srcAlpha == TBlendFactor::kSrcAlpha && s.destAlpha == TBlendFactor::kInvSrcAlpha)
            return TBlendKind::kOver;
        if (s.srcAlpha == TBlendFactor::kZero && s.destAlpha == TBlendFactor::kOne)
            return TBlendKind::kOverKeepAlpha;
    }
    if (s.srcColour == TBlendFactor::kOne && s.destColour == TBlendFactor::kOne && s.srcAlpha == TBlendFactor::kOne &&
        s.destAlpha == TBlendFactor::kOne)
        return TBlendKind::kAdd;
    // source x 1 + target x 0 is the source itself
    if (s.srcColour == TBlendFactor::kOne && s.destColour == TBlendFactor::kZero && s.srcAlpha == TBlendFactor::kOne &&
        s.destAlpha == TBlendFactor::kZero)
        return TBlendKind::kNone;
    return TBlendKind::kOther;
}

void AffineBlock(const TGradients& g, const TAffineRun& run, int first, int n, TBlock& b, bool coordinates)
{
    if (coordinates) {
        for (int k = 0; k < n; ++k) {
            b.u[k] = run.u + run.du * (first + k);
            b.v[k] = run.v + run.dv * (first + k);
        }
    }
    if (!g.constantColour) {
        for (int k = 0; k < n; ++k) {
            const int i = first + k;
            b.diffuse[k] = Pack(ClampChannel(run.colour[kBlue] + run.dcolour[kBlue] * i),
                                ClampChannel(run.colour[kGreen] + run.dcolour[kGreen] * i),
                                ClampChannel(run.colour[kRed] + run.dcolour[kRed] * i),
                                ClampChannel(run.colour[kAlpha] + run.dcolour[kAlpha] * i));
        }
    }
}

// One pixel of a perspective block: the reference path's expressions, one division.
inline void PerspectivePixel(const TPixelState& state, const TGradients& g, const TRunStart& r, int i, int k, TBlock& b)
{
    const double* start = r.start;
    const double q = start[kAttrQ] + g.dx[kAttrQ] * i;
    const double w = q != 0.0 ? 1.0 / q : 0.0;
    if (!g.constantColour) {
        uint32_t channels[4];
        for (int c = 0; c < 4; ++c)
            channels[c] = ClampChannel(ToFixed((start[kAttrB + c] + g.dx[kAttrB + c] * i) * w));
        b.diffuse[k] = Pack(channels[kBlue], channels[kGreen], channels[kRed], channels[kAlpha]);
    }
    if (state.textured) {
        const double u = (start[kAttrU] + g.dx[kAttrU] * i) * w;
        const double v = (start[kAttrV] + g.dx[kAttrV] * i) * w;
        b.u[k] = ToFixed(u * r.texSize[0] - 0.5);
        b.v[k] = ToFixed(v * r.texSize[1] - 0.5);
    }
}

#if defined(__SSE2__)

// ToFixed of two values as 32-bit lanes (in the low half), rounding half away from zero as the
// scalar does; false when a value lies beyond 2^14 (in units), which the scalar then takes.
inline bool ToFixed2(__m128d value, __m128i& fixed)
{
    const __m128d scaled = _mm_and_pd(_mm_mul_pd(value, _mm_set1_pd(65536.0)), _mm_cmpord_pd(value, value));
    const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), scaled);
    if (_mm_movemask_pd(_mm_cmplt_pd(magnitude, _mm_set1_pd(1073741824.0))) != 3)
        return false;
    const __m128d half = _mm_set1_pd(0.5);
    const __m128i up = _mm_cvttpd_epi32(_mm_add_pd(scaled, half));
    const __m128i down = _mm_sub_epi32(_mm_setzero_si128(), _mm_cvttpd_epi32(_mm_sub_pd(half, scaled)));
    const __m128i nonNegative =
        _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpge_pd(scaled, _mm_setzero_pd())), _MM_SHUFFLE(3, 3, 2, 0));
    fixed = _mm_or_si128(_mm_and_si128(nonNegative, up), _mm_andnot_si128(nonNegative, down));
    return true;
}

// Pixels i and i + 1 of a perspective block at k and k + 1; false leaves both to the scalar.
inline bool PerspectivePair(const TPixelState& state, const TGradients& g, const TRunStart& r, int i, int k, TBlock& b)
{
    const double* start = r.start;
    const __m128d index = _mm_set_pd(i + 1, i);
    auto plane = [&](int attr) {
        return _mm_add_pd(_mm_set1_pd(start[attr]), _mm_mul_pd(_mm_set1_pd(g.dx[attr]), index));
    };
    const __m128d q = plane(kAttrQ);
    const __m128d w = _mm_and_pd(_mm_div_pd(_mm_set1_pd(1.0), q), _mm_cmpneq_pd(q, _mm_setzero_pd()));
    __m128i u = _mm_setzero_si128(), v = u;
    if (state.textured) {
        const __m128d half = _mm_set1_pd(0.5);
        if (!ToFixed2(_mm_sub_pd(_mm_mul_pd(_mm_mul_pd(plane(kAttrU), w), _mm_set1_pd(r.texSize[0])), half), u) ||
            !ToFixed2(_mm_sub_pd(_mm_mul_pd(_mm_mul_pd(plane(kAttrV), w), _mm_set1_pd(r.texSize[1])), half), v))
            return false;
    }
    if (!g.constantColour) {
        __m128i channels[4];
        for (int c = 0; c < 4; ++c) {
            if (!ToFixed2(_mm_mul_pd(plane(kAttrB + c), w), channels[c]))
                return false;
            channels[c] = _mm_srai_epi32(_mm_add_epi32(channels[c], _mm_set1_epi32(0x8000)), 16);
        }
        const __m128i bg = _mm_unpacklo_epi32(channels[kBlue], channels[kGreen]);
        const __m128i ra = _mm_unpacklo_epi32(channels[kRed], channels[kAlpha]);
        const __m128i words = _mm_packs_epi32(_mm_unpacklo_epi64(bg, ra), _mm_unpackhi_epi64(bg, ra));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(b.diffuse + k), _mm_packus_epi16(words, words));
    }
    if (state.textured) {
        b.u[k] = _mm_cvtsi128_si32(u);
        b.u[k + 1] = _mm_cvtsi128_si32(_mm_shuffle_epi32(u, _MM_SHUFFLE(1, 1, 1, 1)));
        b.v[k] = _mm_cvtsi128_si32(v);
        b.v[k + 1] = _mm_cvtsi128_si32(_mm_shuffle_epi32(v, _MM_SHUFFLE(1, 1, 1, 1)));
    }
    return true;
}

#endif

// The knot at run index i, whose q and w (1 / q, or 0 where q is) are given. Always inline: as
// a call, every knot went back through memory, and a short run makes two of them.
// The knot is written field by field where it is kept: built apart and copied, its copy read
// two fields at a time from their separate stores and waited for them.
[[gnu::always_inline]] inline void KnotWith(const TPixelState& state, const TGradients& g, const TRunStart& r, int i,
                                            double q, double w, TKnot& knot)
{
    const double* start = r.start;
    knot.q = q;
    if (g.constantColour)
        std::fill(knot.colour, knot.colour + 4, 0);
    if (!state.textured)
        knot.u = knot.v = 0;
#if defined(__SSE2__)
    // Attribute pairs side by side (B G, R A, U V), with the scalar's operations in its order;
    // a value beyond the lanes' range leaves the knot to the scalar below.
    const __m128d index = _mm_set1_pd(i), ww = _mm_set1_pd(w);
    auto plane = [&](int attr) {
        return _mm_mul_pd(_mm_add_pd(_mm_loadu_pd(start + attr), _mm_mul_pd(_mm_loadu_pd(g.dx + attr), index)), ww);
    };
    bool done = true;
    if (!g.constantColour) {
        __m128i bg, ra;
        if (ToFixed2(plane(kAttrB), bg) && ToFixed2(plane(kAttrR), ra)) {
            alignas(16) int32_t lanes[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes), _mm_unpacklo_epi64(bg, ra));
            for (int c = 0; c < 4; ++c)
                knot.colour[c] = lanes[c];
        } else {
            done = false;
        }
    }
    if (state.textured && done) {
        __m128i uv;
        const __m128d size = _mm_loadu_pd(r.texSize);
        if (ToFixed2(_mm_sub_pd(_mm_mul_pd(plane(kAttrU), size), _mm_set1_pd(0.5)), uv)) {
            knot.u = _mm_cvtsi128_si32(uv);
            knot.v = _mm_cvtsi128_si32(_mm_shuffle_epi32(uv, _MM_SHUFFLE(1, 1, 1, 1)));
        } else {
            done = false;
        }
    }
    if (done)
        return;
#endif
    if (!g.constantColour)
        for (int c = 0; c < 4; ++c)
            knot.colour[c] = ToFixed((start[kAttrB + c] + g.dx[kAttrB + c] * i) * w);
    if (state.textured) {
        knot.u = ToFixed((start[kAttrU] + g.dx[kAttrU] * i) * w * r.texSize[0] - 0.5);
        knot.v = ToFixed((start[kAttrV] + g.dx[kAttrV] * i) * w * r.texSize[1] - 0.5);
    }
}

void KnotAt(const TPixelState& state, const TGradients& g, const TRunStart& r, int i, TKnot& knot)
{
    const double q = r.start[kAttrQ] + g.dx[kAttrQ] * i;
    KnotWith(state, g, r, i, q, q != 0.0 ? 1.0 / q : 0.0, knot);
}

// Knots at run indices i0 and i1, their divisions side by side. The indices come as values: read
// as a pair from two separate stores, they waited for the stores to reach the cache.
[[gnu::always_inline]] inline void KnotPair(const TPixelState& state, const TGradients& g, const TRunStart& r,
                                            int i0, int i1, TKnot& k0, TKnot& k1)
{
#if defined(__SSE2__)
    const double q0 = r.start[kAttrQ] + g.dx[kAttrQ] * i0;
    const double q1 = r.start[kAttrQ] + g.dx[kAttrQ] * i1;
    const __m128d q = _mm_set_pd(q1, q0);
    const __m128d w = _mm_and_pd(_mm_div_pd(_mm_set1_pd(1.0), q), _mm_cmpneq_pd(q, _mm_setzero_pd()));
    KnotWith(state, g, r, i0, q0, _mm_cvtsd_f64(w), k0);
    KnotWith(state, g, r, i1, q1, _mm_cvtsd_f64(_mm_unpackhi_pd(w, w)), k1);
#else
    KnotAt(state, g, r, i0, k0);
    KnotAt(state, g, r, i1, k1);
#endif
}

// Pixels between two knots step affinely. For a value a/q sampled at the knots, the straight
// line misses the true curve by at most |change of the value| x |q1 - q0| / (4 min(q0, q1))
// (q of one sign), so that bound decides whether a piece may step: texel coordinates stay
// within 1/16 texel and colours within half a unit of the exact per-pixel values.
// Pieces start 32 pixels long and are halved where the bound fails.
constexpr int kLongPiece = 32;
constexpr int kPiece = 16;
constexpr double kTexelError = 65536.0 / 16.0; // in fixed-point texel units
constexpr double kColourError = 65536.0 / 2.0; // in fixed-point channel units

bool MayStep(const TPixelState& state, const TGradients& g, const TKnot& a, const TKnot& b)
{
    if (!(a.q > 0.0 && b.q > 0.0) && !(a.q < 0.0 && b.q < 0.0))
        return false;
    // change x bend > error, as change x |dq| > error x 4 min(q0, q1): no division
    const double dq = std::abs(b.q - a.q), room = 4.0 * std::min(std::abs(a.q), std::abs(b.q));
    if (state.textured &&
        (static_cast<double>(std::max(std::abs(b.u - a.u), std::abs(b.v - a.v))) * dq > kTexelError * room))
        return false;
    if (!g.constantColour)
        for (int c = 0; c < 4; ++c)
            if (static_cast<double>(std::abs(b.colour[c] - a.colour[c])) * dq > kColourError * room)
                return false;
    return true;
}

// (to - from) / m as integer division does it (towards zero), by a double division, which is
// exact here: the difference is below 2^48 and m at most a block, so the rounded quotient never
// reaches the next integer. The integer divide was a sixth of a stepped piece's time.
#if defined(__SSE2__)
inline void StepPair(const int64_t* to, const int64_t* from, __m128d m, int64_t* step)
{
    const __m128d difference = _mm_set_pd(static_cast<double>(to[1] - from[1]), static_cast<double>(to[0] - from[0]));
    const __m128d quotient = _mm_div_pd(difference, m);
    step[0] = static_cast<int64_t>(_mm_cvtsd_f64(quotient));
    step[1] = static_cast<int64_t>(_mm_cvtsd_f64(_mm_unpackhi_pd(quotient, quotient)));
}
#endif

// Pixels k .. k + m - 1 of the block from the knot `from` towards the knot `to` m pixels on.
void StepPiece(const TPixelState& state, const TGradients& g, const TKnot& from, const TKnot& to, int k, int m,
               TBlock& b)
{
    if (state.textured) {
#if defined(__SSE2__)
        int64_t d[2];
        const int64_t uvTo[2] = {to.u, to.v}, uvFrom[2] = {from.u, from.v};
        StepPair(uvTo, uvFrom, _mm_set1_pd(m), d);
        const int64_t du = d[0], dv = d[1];
#else
        const int64_t du = (to.u - from.u) / m, dv = (to.v - from.v) / m;
#endif
        int j = 0;
#if defined(__SSE2__)
        // u and v two pixels at a time; sums of whole steps equal the products. An odd last
        // pixel goes with them where the block has room: what lies past the piece is written
        // again by the next piece, or lies past the run.
        const int pairs = k + m + 1 <= kBlock ? m + 1 : m;
        __m128i u = _mm_set_epi64x(from.u + du, from.u), v = _mm_set_epi64x(from.v + dv, from.v);
        const __m128i du2 = _mm_set1_epi64x(2 * du), dv2 = _mm_set1_epi64x(2 * dv);
        for (; j + 2 <= pairs; j += 2) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(b.u + k + j), u);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(b.v + k + j), v);
            u = _mm_add_epi64(u, du2);
            v = _mm_add_epi64(v, dv2);
        }
#endif
        for (; j < m; ++j) {
            b.u[k + j] = from.u + du * j;
            b.v[k + j] = from.v + dv * j;
        }
    }
    if (!g.constantColour) {
        int64_t dc[4];
#if defined(__SSE2__)
        StepPair(to.colour, from.colour, _mm_set1_pd(m), dc);
        StepPair(to.colour + 2, from.colour + 2, _mm_set1_pd(m), dc + 2);
#else
        for (int c = 0; c < 4; ++c)
            dc[c] = (to.colour[c] - from.colour[c]) / m;
#endif
        int j = 0;
#if defined(__SSE2__)
        // One pixel's channels in four 32-bit lanes when both knots fit; the saturating packs
        // clamp to 0 .. 255 as ClampChannel does. Every value lies between the knots.
        constexpr int64_t kLaneLimit = int64_t(1) << 29;
        bool fits = true;
        for (int c = 0; c < 4; ++c)
            fits = fits && std::abs(from.colour[c]) < kLaneLimit && std::abs(to.colour[c]) < kLaneLimit;
        if (fits) {
            // as for u and v, the last one to three pixels go with a whole four where there is room
            const int fours = k + ((m + 3) & ~3) <= kBlock ? (m + 3) & ~3 : m;
            const __m128i step = _mm_set_epi32(static_cast<int>(dc[kAlpha]), static_cast<int>(dc[kRed]),
                                               static_cast<int>(dc[kGreen]), static_cast<int>(dc[kBlue]));
            const __m128i step4 = _mm_slli_epi32(step, 2);
            __m128i p0 = _mm_add_epi32(
                _mm_set_epi32(static_cast<int>(from.colour[kAlpha]), static_cast<int>(from.colour[kRed]),
                              static_cast<int>(from.colour[kGreen]), static_cast<int>(from.colour[kBlue])),
                _mm_set1_epi32(0x8000));
            __m128i p1 = _mm_add_epi32(p0, step);
            __m128i p2 = _mm_add_epi32(p1, step);
            __m128i p3 = _mm_add_epi32(p2, step);
            for (; j + 4 <= fours; j += 4) {
                const __m128i low = _mm_packs_epi32(_mm_srai_epi32(p0, 16), _mm_srai_epi32(p1, 16));
                const __m128i high = _mm_packs_epi32(_mm_srai_epi32(p2, 16), _mm_srai_epi32(p3, 16));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(b.diffuse + k + j), _mm_packus_epi16(low, high));
                p0 = _mm_add_epi32(p0, step4);
                p1 = _mm_add_epi32(p1, step4);
                p2 = _mm_add_epi32(p2, step4);
                p3 = _mm_add_epi32(p3, step4);
            }
        }
#endif
        for (; j < m; ++j)
            b.diffuse[k + j] = Pack(
                ClampChannel(from.colour[kBlue] + dc[kBlue] * j), ClampChannel(from.colour[kGreen] + dc[kGreen] * j),
                ClampChannel(from.colour[kRed] + dc[kRed] * j), ClampChannel(from.colour[kAlpha] + dc[kAlpha] * j));
    }
}

// Pixels k .. k + m - 1 of the block, at run index first + k onwards, one division each.
void ExactPixels(const TPixelState& state, const TGradients& g, const TRunStart& r, int first, int k, int m, TBlock& b)
{
    const int end = k + m;
#if defined(__SSE2__)
    for (; k + 2 <= end; k += 2) {
        if (!PerspectivePair(state, g, r, first + k, k, b)) {
            PerspectivePixel(state, g, r, first + k, k, b);
            PerspectivePixel(state, g, r, first + k + 1, k + 1, b);
        }
    }
#endif
    for (; k < end; ++k)
        PerspectivePixel(state, g, r, first + k, k, b);
}

// One piece of a perspective block from the knot `a` (at run index first + k) to the knot `b`
// m pixels on: stepped when the bound allows, else halved once at a knot between, else exact.
void PerspectivePiece(const TPixelState& state, const TGradients& g, const TRunStart& r, int first, int k, int m,
                      const TKnot& a, const TKnot& b, TBlock& block)
{
    if (MayStep(state, g, a, b)) {
        StepPiece(state, g, a, b, k, m, block);
        return;
    }
    if (m > kPiece) {
        const int half = m / 2;
        TKnot middle;
        KnotAt(state, g, r, first + k + half, middle);
        PerspectivePiece(state, g, r, first, k, half, a, middle, block);
        PerspectivePiece(state, g, r, first, k + half, m - half, middle, b, block);
        return;
    }
    ExactPixels(state, g, r, first, k, m, block);
}

// Pixels first .. first + n - 1 of the run; `knot` holds the exact values at first (made here
// for the run's first block) and is left at first + n for the next block. A block has one or two
// pieces, whose end indices go to the knots as values (see KnotPair).
void PerspectiveBlock(const TPixelState& state, const TGradients& g, const TRunStart& r, int first, int n,
                      TKnot& knot, TBlock& b)
{
    static_assert(kBlock == 2 * kLongPiece);
    const bool two = n > kLongPiece;
    const int middle = first + std::min(n, kLongPiece), end = first + n;
    TKnot knots[2];
    if (first == 0) {
        KnotPair(state, g, r, 0, middle, knot, knots[0]);
        if (two)
            KnotAt(state, g, r, end, knots[1]);
    } else if (two) {
        KnotPair(state, g, r, middle, end, knots[0], knots[1]);
    } else {
        KnotAt(state, g, r, end, knots[0]);
    }
    PerspectivePiece(state, g, r, first, 0, middle - first, knot, knots[0], b);
    if (two)
        PerspectivePiece(state, g, r, first, kLongPiece, n - kLongPiece, knots[0], knots[1], b);
    knot = knots[two ? 1 : 0];
}

// Channel-wise texel x diffuse of a block, four pixels at a time.
void ModulateBlock(const uint32_t* x, const uint32_t* y, int n, uint32_t* out)
{
    int k = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; k + 4 <= n; k += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + k));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + k));
        const __m128i low = ModulateConst16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(d, zero));
        const __m128i high = ModulateConst16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(d, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(low, high));
    }
#endif
    for (; k < n; ++k)
        out[k] = Modulate(x[k], y[k]);
}

void CombineBlock(const TPixelState& state, TBlock& b, int n)
{
    if (state.colourOp == TStageOp::kModulate && state.alphaOp == TStageOp::kModulate) {
        ModulateBlock(b.texel, b.diffuse, n, b.colour);
        return;
    }
    if (state.colourOp == TStageOp::kTexture && state.alphaOp == TStageOp::kTexture) {
        std::memcpy(b.colour, b.texel, static_cast<size_t>(n) * sizeof(uint32_t));
        return;
    }
    if (state.colourOp == TStageOp::kDiffuse && state.alphaOp == TStageOp::kDiffuse) {
        std::memcpy(b.colour, b.diffuse, static_cast<size_t>(n) * sizeof(uint32_t));
        return;
    }
    for (int k = 0; k < n; ++k)
        b.colour[k] = Combine(state, b.texel[k], b.diffuse[k]);
}

// The alpha and depth tests, each compiled for one comparison (and the depth test for writing
// or not) and picked once per run. Depth is compared as the buffer holds it, a float, four
// pixels at a time; the float of each pixel is the reference path's: its depth worked out in
// double, clamped, then rounded once.
using TAlphaTest = void (*)(const uint32_t* colour, uint32_t reference, int n, uint8_t* keep);
using TDepthTest = void (*)(double z0, double dz, int first, int n, float* depth, uint8_t* keep);

#if defined(__SSE2__)

// Four lane masks (each 0 or all ones) as four keep bytes of 0 or 1.
inline void StoreKeep4(uint8_t* keep, __m128i mask)
{
    const __m128i bytes = _mm_and_si128(_mm_packs_epi16(_mm_packs_epi32(mask, mask), mask), _mm_set1_epi8(1));
    const uint32_t word = static_cast<uint32_t>(_mm_cvtsi128_si32(bytes));
    std::memcpy(keep, &word, sizeof word);
}

// Four keep bytes as lane masks.
inline __m128i LoadKeep4(const uint8_t* keep)
{
    uint32_t word;
    std::memcpy(&word, keep, sizeof word);
    const __m128i zero = _mm_setzero_si128();
    const __m128i lanes = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(word)), zero), zero);
    return _mm_cmpgt_epi32(lanes, zero);
}

// Alphas (0 .. 255 in 32-bit lanes) against the reference; signed compares are exact there.
template <TCompare kFunc>
inline __m128i AlphaMask4(__m128i alpha, __m128i reference)
{
    const __m128i ones = _mm_set1_epi32(-1);
    if constexpr (kFunc == TCompare::kNever)
        return _mm_setzero_si128();
    else if constexpr (kFunc == TCompare::kLess)
        return _mm_cmplt_epi32(alpha, reference);
    else if constexpr (kFunc == TCompare::kEqual)
        return _mm_cmpeq_epi32(alpha, reference);
    else if constexpr (kFunc == TCompare::kLessEqual)
        return _mm_xor_si128(_mm_cmpgt_epi32(alpha, reference), ones);
    else if constexpr (kFunc == TCompare::kGreater)
        return _mm_cmpgt_epi32(alpha, reference);
    else if constexpr (kFunc == TCompare::kNotEqual)
        return _mm_xor_si128(_mm_cmpeq_epi32(alpha, reference), ones);
    else if constexpr (kFunc == TCompare::kGreaterEqual)
        return _mm_xor_si128(_mm_cmplt_epi32(alpha, reference), ones);
    else
        return ones;
}

// The float compares treat an unordered pair as the scalar operators do.
template <TCompare kFunc>
inline __m128 DepthMask4(__m128 z, __m128 stored)
{
    if constexpr (kFunc == TCompare::kNever)
        return _mm_setzero_ps();
    else if constexpr (kFunc == TCompare::kLess)
        return _mm_cmplt_ps(z, stored);
    else if constexpr (kFunc == TCompare::kEqual)
        return _mm_cmpeq_ps(z, stored);
    else if constexpr (kFunc == TCompare::kLessEqual)
        return _mm_cmple_ps(z, stored);
    else if constexpr (kFunc == TCompare::kGreater)
        return _mm_cmpgt_ps(z, stored);
    else if constexpr (kFunc == TCompare::kNotEqual)
        return _mm_cmpneq_ps(z, stored);
    else if constexpr (kFunc == TCompare::kGreaterEqual)
        return _mm_cmpge_ps(z, stored);
    else
        return _mm_castsi128_ps(_mm_set1_epi32(-1));
}

// ClampDepth of two values: the operand order keeps a NaN as std::clamp does.
inline __m128 DepthPair(__m128d z)
{
    return _mm_cvtpd_ps(_mm_max_pd(_mm_setzero_pd(), _mm_min_pd(_mm_set1_pd(1.0), z)));
}

// The clamped depths of four pixels a step, z0 + dz * index from pixel first on. The indices are
// doubles stepped by exact additions instead of four conversions a group.
class TDepthRamp4 {
public:
    TDepthRamp4(double z0, double dz, int first)
        : mStart(_mm_set1_pd(z0)),
          mStep(_mm_set1_pd(dz)),
          mIndexLow(_mm_set_pd(first + 1, first)),
          mIndexHigh(_mm_set_pd(first + 3, first + 2))
    {
    }

    __m128 Next()
    {
        const __m128d low = _mm_add_pd(mStart, _mm_mul_pd(mStep, mIndexLow));
        const __m128d high = _mm_add_pd(mStart, _mm_mul_pd(mStep, mIndexHigh));
        const __m128d four = _mm_set1_pd(4.0);
        mIndexLow = _mm_add_pd(mIndexLow, four);
        mIndexHigh = _mm_add_pd(mIndexHigh, four);
        return _mm_movelh_ps(DepthPair(low), DepthPair(high));
    }

private:
    __m128d mStart;
    __m128d mStep;
    __m128d mIndexLow;
    __m128d mIndexHigh;
};

#endif

template <TCompare kFunc>
void AlphaTestBlock(const uint32_t* colour, uint32_t reference, int n, uint8_t* keep)
{
    int k = 0;
#if defined(__SSE2__)
    const __m128i ref = _mm_set1_epi32(static_cast<int>(reference));
    for (; k + 4 <= n; k += 4) {
        const __m128i alpha = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(colour + k)), 24);
        StoreKeep4(keep + k, AlphaMask4<kFunc>(alpha, ref));
    }
#endif
    for (; k < n; ++k)
        keep[k] = CompareAlpha(kFunc, Channel(colour[k], kAlpha), reference) ? 1 : 0;
}

// Tests the pixels that keep still marks, unmarks those that fail, and writes the depth of
// those that pass when kWrite.
template <TCompare kFunc, bool kWrite>
void DepthTestBlock(double z0, double dz, int first, int n, float* depth, uint8_t* keep)
{
    int k = 0;
#if defined(__SSE2__)
    TDepthRamp4 ramp(z0, dz, first);
    for (; k + 4 <= n; k += 4) {
        const __m128 z = ramp.Next();
        const __m128 stored = _mm_loadu_ps(depth + k);
        const __m128 pass = _mm_and_ps(DepthMask4<kFunc>(z, stored), _mm_castsi128_ps(LoadKeep4(keep + k)));
        if constexpr (kWrite)
            _mm_storeu_ps(depth + k, _mm_or_ps(_mm_and_ps(pass, z), _mm_andnot_ps(pass, stored)));
        StoreKeep4(keep + k, _mm_castps_si128(pass));
    }
#endif
    for (; k < n; ++k) {
        if (!keep[k])
            continue;
        const float z = ClampDepth(z0 + dz * (first + k));
        if (!Compare(kFunc, z, depth[k])) {
            keep[k] = 0;
            continue;
        }
        if constexpr (kWrite)
            depth[k] = z;
    }
}

template <TCompare kFunc>
TDepthTest DepthTestOf(bool write)
{
    return write ? DepthTestBlock<kFunc, true> : DepthTestBlock<kFunc, false>;
}

// The run's tests: null where a test lets every pixel through and writes nothing.
struct TTestStage {
    TAlphaTest alpha = nullptr;
    TDepthTest depth = nullptr;
};

TTestStage ChooseTests(const TPixelState& state, bool hasDepth)
{
    TTestStage t;
    if (state.alphaTest) {
        switch (state.alphaFunc) {
        case TCompare::kNever: t.alpha = AlphaTestBlock<TCompare::kNever>; break;
        case TCompare::kLess: t.alpha = AlphaTestBlock<TCompare::kLess>; break;
        case TCompare::kEqual: t.alpha = AlphaTestBlock<TCompare::kEqual>; break;
        case TCompare::kLessEqual: t.alpha = AlphaTestBlock<TCompare::kLessEqual>; break;
        case TCompare::kGreater: t.alpha = AlphaTestBlock<TCompare::kGreater>; break;
        case TCompare::kNotEqual: t.alpha = AlphaTestBlock<TCompare::kNotEqual>; break;
        case TCompare::kGreaterEqual: t.alpha = AlphaTestBlock<TCompare::kGreaterEqual>; break;
        case TCompare::kAlways: break;
        }
    }
    if (!hasDepth || (!state.depthTest && !state.depthWrite))
        return t;
    const bool write = state.depthWrite;
    switch (state.depthTest ? state.depthFunc : TCompare::kAlways) {
    case TCompare::kNever: t.depth = DepthTestOf<TCompare::kNever>(write); break;
    case TCompare::kLess: t.depth = DepthTestOf<TCompare::kLess>(write); break;
    case TCompare::kEqual: t.depth = DepthTestOf<TCompare::kEqual>(write); break;
    case TCompare::kLessEqual: t.depth = DepthTestOf<TCompare::kLessEqual>(write); break;
    case TCompare::kGreater: t.depth = DepthTestOf<TCompare::kGreater>(write); break;
    case TCompare::kNotEqual: t.depth = DepthTestOf<TCompare::kNotEqual>(write); break;
    case TCompare::kGreaterEqual: t.depth = DepthTestOf<TCompare::kGreaterEqual>(write); break;
    case TCompare::kAlways:
        // without a test, only a write is left to do
        if (write)
            t.depth = DepthTestBlock<TCompare::kAlways, true>;
        break;
    }
    return t;
}

#if defined(__SSE2__)
__m128i Blend4(TBlendKind kind, __m128i src, __m128i dst)
{
    switch (kind) {
    case TBlendKind::kOver:
        return Over4(src, dst, TAlphaRule::kBlend);
    case TBlendKind::kOverKeepAlpha:
        return Over4(src, dst, TAlphaRule::kKeepDest);
    case TBlendKind::kAdd:
        return _mm_adds_epu8(src, dst);
    default:
        break;
    }
    return src;
}
#endif

template <TBlendKind kKind, bool kMasked>
inline void WritePixel(const TPixelState& state, uint32_t colour, uint32_t* pixel)
{
    const uint32_t dst = *pixel;
    uint32_t out = colour;
    if constexpr (kKind == TBlendKind::kOver)
        out = OverPixel(out, dst, TAlphaRule::kBlend);
    else if constexpr (kKind == TBlendKind::kOverKeepAlpha)
        out = OverPixel(out, dst, TAlphaRule::kKeepDest);
    else if constexpr (kKind != TBlendKind::kNone)
        out = Blend(state, out, dst);
    if constexpr (kMasked)
        out = (out & state.writeMask) | (dst & ~state.writeMask);
    *pixel = out;
}

// Blends a block into the target: kTested reads the keep marks of the tests, kMasked keeps the
// bits outside the write mask.
template <TBlendKind kKind, bool kTested, bool kMasked>
void WriteBlockOf(const TPixelState& state, const TBlock& b, int n, uint32_t* pixels)
{
    int k = 0;
#if defined(__SSE2__)
    if constexpr (kKind != TBlendKind::kOther) {
        const __m128i writeMask = _mm_set1_epi32(static_cast<int>(state.writeMask));
        for (; k + 4 <= n; k += 4) {
            __m128i keep = _mm_setzero_si128();
            if constexpr (kTested) {
                uint32_t marks;
                std::memcpy(&marks, b.keep + k, sizeof marks);
                if (marks == 0)
                    continue;
                keep = LoadKeep4(b.keep + k);
            }
            const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.colour + k));
            const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + k));
            __m128i out = Blend4(kKind, src, dst);
            if constexpr (kMasked)
                out = _mm_or_si128(_mm_and_si128(out, writeMask), _mm_andnot_si128(writeMask, dst));
            if constexpr (kTested)
                out = _mm_or_si128(_mm_and_si128(keep, out), _mm_andnot_si128(keep, dst));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + k), out);
        }
    }
#endif
    for (; k < n; ++k)
        if (!kTested || b.keep[k])
            WritePixel<kKind, kMasked>(state, b.colour[k], pixels + k);
}

using TWriteBlock = void (*)(const TPixelState& state, const TBlock& b, int n, uint32_t* pixels);

template <TBlendKind kKind>
TWriteBlock WriterOf(bool tested, bool masked)
{
    if (tested)
        return masked ? WriteBlockOf<kKind, true, true> : WriteBlockOf<kKind, true, false>;
    return masked ? WriteBlockOf<kKind, false, true> : WriteBlockOf<kKind, false, false>;
}

TWriteBlock ChooseWriter(TBlendKind kind, bool tested, bool masked)
{
    switch (kind) {
    case TBlendKind::kNone:
        return WriterOf<TBlendKind::kNone>(tested, masked);
    case TBlendKind::kOver:
        return WriterOf<TBlendKind::kOver>(tested, masked);
    case TBlendKind::kOverKeepAlpha:
        return WriterOf<TBlendKind::kOverKeepAlpha>(tested, masked);
    case TBlendKind::kAdd:
        return WriterOf<TBlendKind::kAdd>(tested, masked);
    case TBlendKind::kOther:
        break;
    }
    return WriterOf<TBlendKind::kOther>(tested, masked);
}

// The depth test and the blend of a block in one pass: each four pixels' pass mask goes
// straight from the depth compare to the blend's select instead of through the keep bytes.
template <TCompare kFunc, bool kWrite, TBlendKind kKind>
void DepthWriteBlock(const TPixelState& state, const TBlock& b, double z0, double dz, int first, int n, float* depth,
                     uint32_t* pixels)
{
    int k = 0;
#if defined(__SSE2__)
    TDepthRamp4 ramp(z0, dz, first);
    for (; k + 4 <= n; k += 4) {
        const __m128 z = ramp.Next();
        const __m128 stored = _mm_loadu_ps(depth + k);
        const __m128 pass = _mm_and_ps(DepthMask4<kFunc>(z, stored), _mm_castsi128_ps(LoadKeep4(b.keep + k)));
        if (_mm_movemask_ps(pass) == 0)
            continue;
        if constexpr (kWrite)
            _mm_storeu_ps(depth + k, _mm_or_ps(_mm_and_ps(pass, z), _mm_andnot_ps(pass, stored)));
        const __m128i keep = _mm_castps_si128(pass);
        const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.colour + k));
        const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + k));
        const __m128i out = Blend4(kKind, src, dst);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + k),
                         _mm_or_si128(_mm_and_si128(keep, out), _mm_andnot_si128(keep, dst)));
    }
#endif
    for (; k < n; ++k) {
        if (!b.keep[k])
            continue;
        const float z = ClampDepth(z0 + dz * (first + k));
        if (!Compare(kFunc, z, depth[k]))
            continue;
        if constexpr (kWrite)
            depth[k] = z;
        WritePixel<kKind, false>(state, b.colour[k], pixels + k);
    }
}

using TDepthWrite = void (*)(const TPixelState& state, const TBlock& b, double z0, double dz, int first, int n,
                             float* depth, uint32_t* pixels);
using TTail = void (*)(const TPixelState& state, const TBlock& b, double z0, double dz, int first, int n, int valid,
                       float* depth, uint32_t* pixels);

template <TBlendKind kKind, bool kWrite>
TDepthWrite DepthWriteOf(TCompare func)
{
    switch (func) {
    case TCompare::kNever: return DepthWriteBlock<TCompare::kNever, kWrite, kKind>;
    case TCompare::kLess: return DepthWriteBlock<TCompare::kLess, kWrite, kKind>;
    case TCompare::kEqual: return DepthWriteBlock<TCompare::kEqual, kWrite, kKind>;
    case TCompare::kLessEqual: return DepthWriteBlock<TCompare::kLessEqual, kWrite, kKind>;
    case TCompare::kGreater: return DepthWriteBlock<TCompare::kGreater, kWrite, kKind>;
    case TCompare::kNotEqual: return DepthWriteBlock<TCompare::kNotEqual, kWrite, kKind>;
    case TCompare::kGreaterEqual: return DepthWriteBlock<TCompare::kGreaterEqual, kWrite, kKind>;
    case TCompare::kAlways: break;
    }
    return DepthWriteBlock<TCompare::kAlways, kWrite, kKind>;
}

// The fused pass covers depth-tested draws that replace or blend over the target with every
// channel written; anything else keeps the separate steps.
TDepthWrite ChooseDepthWrite(const TPixelState& state, const TRasterTarget& target)
{
#if defined(__SSE2__)
    if (!target.depth || !state.depthTest || state.writeMask != 0xFFFFFFFFu)
        return nullptr;
    switch (ClassifyBlend(state)) {
    case TBlendKind::kNone:
        return state.depthWrite ? DepthWriteOf<TBlendKind::kNone, true>(state.depthFunc)
                                : DepthWriteOf<TBlendKind::kNone, false>(state.depthFunc);
    case TBlendKind::kOver:
        return state.depthWrite ? DepthWriteOf<TBlendKind::kOver, true>(state.depthFunc)
                                : DepthWriteOf<TBlendKind::kOver, false>(state.depthFunc);
    default:
        break;
    }
#else
    (void)state;
    (void)target;
#endif
    return nullptr;
}

// The texture stage (modulate), the alpha test, the depth test and the blend of a block in one
// pass: a short run paid more for four passes over its block than for their work. Lanes from
// `valid` on are past the run and pass no test.
template <TCompare kDepth, bool kWrite, TBlendKind kKind, TCompare kAlphaFunc>
void TailBlock(const TPixelState& state, const TBlock& b, double z0, double dz, int first, int n, int valid,
               float* depth, uint32_t* pixels)
{
    int k = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i ref = _mm_set1_epi32(state.alphaRef);
    const __m128i end = _mm_set1_epi32(valid);
    __m128i lane = _mm_set_epi32(3, 2, 1, 0);
    TDepthRamp4 ramp(z0, dz, first);
    for (; k + 4 <= n; k += 4, lane = _mm_add_epi32(lane, _mm_set1_epi32(4))) {
        const __m128i texel = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.texel + k));
        const __m128i diffuse = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.diffuse + k));
        const __m128i src =
            _mm_packus_epi16(ModulateConst16(_mm_unpacklo_epi8(texel, zero), _mm_unpacklo_epi8(diffuse, zero)),
                             ModulateConst16(_mm_unpackhi_epi8(texel, zero), _mm_unpackhi_epi8(diffuse, zero)));
        __m128i keep = _mm_cmplt_epi32(lane, end);
        if constexpr (kAlphaFunc != TCompare::kAlways)
            keep = _mm_and_si128(keep, AlphaMask4<kAlphaFunc>(_mm_srli_epi32(src, 24), ref));
        const __m128 z = ramp.Next();
        const __m128 stored = _mm_loadu_ps(depth + k);
        const __m128 pass = _mm_and_ps(DepthMask4<kDepth>(z, stored), _mm_castsi128_ps(keep));
        if (_mm_movemask_ps(pass) == 0)
            continue;
        if constexpr (kWrite)
            _mm_storeu_ps(depth + k, _mm_or_ps(_mm_and_ps(pass, z), _mm_andnot_ps(pass, stored)));
        const __m128i mask = _mm_castps_si128(pass);
        const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + k));
        const __m128i out = Blend4(kKind, src, dst);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + k),
                         _mm_or_si128(_mm_and_si128(mask, out), _mm_andnot_si128(mask, dst)));
    }
#endif
    for (; k < std::min(n, valid); ++k) {
        const uint32_t colour = Modulate(b.texel[k], b.diffuse[k]);
        if (!CompareAlpha(kAlphaFunc, Channel(colour, kAlpha), state.alphaRef))
            continue;
        const float z = ClampDepth(z0 + dz * (first + k));
        if (!Compare(kDepth, z, depth[k]))
            continue;
        if constexpr (kWrite)
            depth[k] = z;
        WritePixel<kKind, false>(state, colour, pixels + k);
    }
}

template <TCompare kDepth, bool kWrite, TBlendKind kKind>
TTail TailOfAlpha(const TPixelState& state)
{
    if (!state.alphaTest)
        return TailBlock<kDepth, kWrite, kKind, TCompare::kAlways>;
    switch (state.alphaFunc) {
    case TCompare::kGreaterEqual: return TailBlock<kDepth, kWrite, kKind, TCompare::kGreaterEqual>;
    case TCompare::kGreater: return TailBlock<kDepth, kWrite, kKind, TCompare::kGreater>;
    case TCompare::kAlways: return TailBlock<kDepth, kWrite, kKind, TCompare::kAlways>;
    default: break;
    }
    return nullptr;
}

template <TCompare kDepth, bool kWrite>
TTail TailOfBlend(const TPixelState& state)
{
    switch (ClassifyBlend(state)) {
    case TBlendKind::kNone: return TailOfAlpha<kDepth, kWrite, TBlendKind::kNone>(state);
    case TBlendKind::kOver: return TailOfAlpha<kDepth, kWrite, TBlendKind::kOver>(state);
    default: break;
    }
    return nullptr;
}

// The one pass covers the states of textured, depth-tested scenery: modulate, an alpha test that
// keeps the visible texels, a less(-or-equal) depth test, replacing or normal blending.
TTail ChooseTail(const TPixelState& state, const TRasterTarget& target)
{
    if (!target.depth || !state.depthTest || state.writeMask != 0xFFFFFFFFu ||
        state.colourOp != TStageOp::kModulate || state.alphaOp != TStageOp::kModulate)
        return nullptr;
    const bool write = state.depthWrite;
    switch (state.depthFunc) {
    case TCompare::kLessEqual:
        return write ? TailOfBlend<TCompare::kLessEqual, true>(state) : TailOfBlend<TCompare::kLessEqual, false>(state);
    case TCompare::kLess:
        return write ? TailOfBlend<TCompare::kLess, true>(state) : TailOfBlend<TCompare::kLess, false>(state);
    default: break;
    }
    return nullptr;
}

} // namespace

namespace {

// The texels of an affine run that lands on one texel centre a pixel along a texture row inside
// the texture, or null: there both filters read just those texels, whatever the addressing.
const uint32_t* TexelExactRow(const TPixelState& state, const TAffineRun& run, int count)
{
    if (!state.textured || run.du != (int64_t(1) << kTexelShift) || run.dv != 0 || ((run.u | run.v) & 0xFFFF) != 0)
        return nullptr;
    const TTextureView& tex = state.texture;
    const int64_t tx = run.u >> kTexelShift, ty = run.v >> kTexelShift;
    if (tx < 0 || ty < 0 || ty >= tex.height || tx + count > tex.width)
        return nullptr;
    return tex.texels + ty * tex.pitch + tx;
}

// A run of either kind; each keeps only its own start values, which short runs would otherwise
// spend a good part of their set-up clearing.
// The planes at pixel (x, y) of a run, as At works them out. Knots read them two at a time, so
// they are written two at a time: a 16-byte load of two 8-byte stores cannot take its value
// from the stores and waits for them to reach the cache, which cost more than the rest of a short
// run's set-up.
void SetUpRunStart(const TPixelState& state, const TGradients& g, int x, int y, TRunStart& r)
{
    const double fx = x - g.ox, fy = y - g.oy;
    static_assert(kAttrCount % 2 == 0);
#if defined(__SSE2__)
    const __m128d fx2 = _mm_set1_pd(fx), fy2 = _mm_set1_pd(fy);
    for (int a = 0; a < kAttrCount; a += 2) {
        const __m128d row = _mm_add_pd(_mm_loadu_pd(g.base + a), _mm_mul_pd(_mm_loadu_pd(g.dx + a), fx2));
        _mm_storeu_pd(r.start + a, _mm_add_pd(row, _mm_mul_pd(_mm_loadu_pd(g.dy + a), fy2)));
    }
#else
    for (int a = 0; a < kAttrCount; ++a)
        r.start[a] = At(g, a, fx, fy);
#endif
#if defined(__SSE2__)
    _mm_storeu_pd(r.texSize, _mm_set_pd(state.texture.height, state.texture.width));
#else
    r.texSize[0] = state.texture.width;
    r.texSize[1] = state.texture.height;
#endif
}

// A perspective run's start planes; with `prepared`, those worked out beforehand.
inline const TRunStart& RunStartOf(const TPixelState& state, const TGradients& g, int x, int y,
                                   const TPreparedRun* prepared, TRunStart& own)
{
    if (prepared)
        return prepared->start;
    SetUpRunStart(state, g, x, y, own);
    return own;
}

template <bool kPerspective>
void ShadeRun(const TPixelState& state, const TRasterTarget& target, const TGradients& g, const TPipelineSteps& steps,
              int x, int y, int count, const TPreparedRun* prepared = nullptr)
{
    std::conditional_t<kPerspective, TRunStart, TAffineRun> own;
    double z0, dz;
    const uint32_t* texelRow = nullptr;
    if constexpr (kPerspective) {
        z0 = RunStartOf(state, g, x, y, prepared, own).start[kAttrZ];
        dz = g.dx[kAttrZ];
    } else {
        SetUpAffineRun(state, g, x, y, own);
        texelRow = TexelExactRow(state, own, count);
        z0 = own.z;
        dz = own.dz;
    }
    uint32_t* pixels = target.pixels + static_cast<int64_t>(y) * target.pitch + x;
    float* depth = target.depth ? target.depth + static_cast<int64_t>(y) * target.depthPitch + x : nullptr;

    TKnot knot;
    TBlock b;
    const int filled = std::min((count + 3) & ~3, kBlock);
    if (g.constantColour)
        std::fill(b.diffuse, b.diffuse + filled, g.colour);
    if (!state.textured)
        std::fill(b.texel, b.texel + filled, 0xFFFFFFFFu);
    for (int first = 0; first < count; first += kBlock) {
        const int n = std::min(kBlock, count - first);
        if constexpr (kPerspective) {
            const TRunStart& r = prepared ? prepared->start : own;
            if (prepared && prepared->knotted)
                PerspectivePiece(state, g, r, 0, 0, n, prepared->first, prepared->last, b);
            else
                PerspectiveBlock(state, g, r, first, n, knot, b);
        } else {
            AffineBlock(g, own, first, n, b, state.textured && !texelRow);
        }
        // With tests, a block whose row has room runs every step on whole fours: the pixels past
        // the run repeat its last one and fail the tests, so the target and depth keep their
        // values there, and no step takes its one-pixel tail.
        int m = n;
        if ((steps.alpha || steps.depth) && (n & 3) != 0) {
            const int whole = (n + 3) & ~3;
            if (x + first + whole <= target.width) {
                for (int k = n; k < whole; ++k) {
                    b.u[k] = b.u[n - 1];
                    b.v[k] = b.v[n - 1];
                    b.diffuse[k] = b.diffuse[n - 1];
                }
                m = whole;
            }
        }
        if (texelRow) {
            std::memcpy(b.texel, texelRow + first, static_cast<size_t>(n) * sizeof(uint32_t));
            std::fill(b.texel + n, b.texel + m, b.texel[n - 1]);
        } else if (steps.sample) {
            steps.sample(state.texture, b.u, b.v, m, b.texel);
        }
        if (steps.tail) {
            steps.tail(state, b, z0, dz, first, m, n, depth + first, pixels + first);
            continue;
        }
        CombineBlock(state, b, m);
        if (steps.alpha)
            steps.alpha(b.colour, state.alphaRef, m, b.keep);
        else if (steps.depth)
            std::memset(b.keep, 1, static_cast<size_t>(n));
        if (m > n)
            std::memset(b.keep + n, 0, 3);
        if (steps.depthWrite) {
            steps.depthWrite(state, b, z0, dz, first, m, depth + first, pixels + first);
            continue;
        }
        if (steps.depth)
            steps.depth(z0, dz, first, m, depth + first, b.keep);
        steps.write(state, b, m, pixels + first);
    }
}

} // namespace

TPipelineSteps ChoosePipelineSteps(const TPixelState& state, const TRasterTarget& target, bool linear)
{
    TPipelineSteps steps;
    steps.sample = state.textured ? ChooseSampler(state.addressU, state.addressV, linear) : nullptr;
    const TTestStage tests = ChooseTests(state, target.depth != nullptr);
    steps.alpha = tests.alpha;
    steps.depth = tests.depth;
    steps.write = ChooseWriter(ClassifyBlend(state), tests.alpha || tests.depth, state.writeMask != 0xFFFFFFFFu);
    steps.depthWrite = tests.depth ? ChooseDepthWrite(state, target) : nullptr;
    steps.tail = tests.depth ? ChooseTail(state, target) : nullptr;
    return steps;
}

void ShadeSpanPipeline(const TPixelState& state, const TRasterTarget& target, const TGradients& g,
                       const TPipelineSteps& steps, int x, int y, int count)
{
    if (g.perspective)
        ShadeRun<true>(state, target, g, steps, x, y, count);
    else
        ShadeRun<false>(state, target, g, steps, x, y, count);
}

namespace {

// How much of the texture a prepared run may ask for: a run that crosses more texel rows than
// this is steep in the texture and is left to the caches.
constexpr int64_t kPrefetchTexelRows = 3;
constexpr int kPrefetchTexelLines = 16; // per texel row, from the run's first texel

// The texel lines a knotted run reads, asked for while the run before it is shaded. Shrunk far
// off, a texture's rows change from one target row to the next, and each run waited on them.
// Clamp and wrap only: there the columns between the run's ends are one or two ranges.
void PrefetchRunTexels(const TPixelState& state, const TPreparedRun& run)
{
    const TTextureView& tex = state.texture;
    if (!state.textured || state.addressU == TAddress::kMirror || state.addressV == TAddress::kMirror)
        return;
    const int64_t rowLo = std::min(run.first.v, run.last.v) >> kTexelShift;
    const int64_t rowHi = (std::max(run.first.v, run.last.v) >> kTexelShift) + 1;
    if (rowHi - rowLo >= kPrefetchTexelRows)
        return;
    const int64_t columnLo = std::min(run.first.u, run.last.u) >> kTexelShift;
    const int64_t columnHi = (std::max(run.first.u, run.last.u) >> kTexelShift) + 1;
    int from = 0, to = tex.width - 1;
    if (columnHi - columnLo + 1 < tex.width) {
        from = Address(state.addressU, columnLo, tex.width);
        to = Address(state.addressU, columnHi, tex.width);
    }
    auto lines = [](const uint32_t* row, int lo, int hi) {
        PrefetchLines(row, lo, std::min<int64_t>(hi, lo + 16 * kPrefetchTexelLines - 1));
    };
    for (int64_t i = rowLo; i <= rowHi; ++i) {
        const uint32_t* row = tex.texels + static_cast<int64_t>(Address(state.addressV, i, tex.height)) * tex.pitch;
        if (from <= to) {
            lines(row, from, to);
        } else { // wrapped past the row's end
            lines(row, from, tex.width - 1);
            lines(row, 0, to);
        }
    }
}

} // namespace

void PreparePerspectiveRun(const TPixelState& state, const TGradients& g, int x, int y, int count, TPreparedRun& run)
{
    run.x = x;
    run.y = y;
    run.count = count;
    SetUpRunStart(state, g, x, y, run.start);
    // A longer run makes its knots block by block as it goes.
    run.knotted = count <= kLongPiece;
    if (run.knotted) {
        KnotPair(state, g, run.start, 0, count, run.first, run.last);
        PrefetchRunTexels(state, run);
    }
}

void ShadePreparedRun(const TPixelState& state, const TRasterTarget& target, const TGradients& g,
                      const TPipelineSteps& steps, const TPreparedRun& run)
{
    ShadeRun<true>(state, target, g, steps, run.x, run.y, run.count, &run);
}

void ShadeSpanPipeline(const TPixelState& state, const TRasterTarget& target, const TGradients& g, int x, int y,
                       int count)
{
    ShadeSpanPipeline(state, target, g, ChoosePipelineSteps(state, target, g.linear), x, y, count);
}

} // namespace D3D9Soft
