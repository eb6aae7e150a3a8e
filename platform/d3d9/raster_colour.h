// Integer colour arithmetic and texture addressing and sampling of the software device. Every
// path of the pixel stage (general and fast) uses these, so that all give the same pixels.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/d3d9/raster_types.h"

namespace D3D9Soft {

// round(t / 255) for 0 <= t <= 65535.
inline uint32_t Div255(uint32_t t)
{
    t += 128;
    return (t + (t >> 8)) >> 8;
}

inline uint32_t Channel(uint32_t pixel, int channel) { return (pixel >> (channel * 8)) & 0xFFu; }

inline uint32_t Pack(uint32_t b, uint32_t g, uint32_t r, uint32_t a)
{
    return b | (g << 8) | (r << 16) | (a << 24);
}

// Channel-wise product of two colours, each channel rounded: the texture stage's MODULATE.
inline uint32_t Modulate(uint32_t x, uint32_t y)
{
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c)
        out |= Div255(Channel(x, c) * Channel(y, c)) << (c * 8);
    return out;
}

// Texel index of coordinate i (any integer) on an axis of n texels.
inline int AddressClamp(int64_t i, int n) { return static_cast<int>(std::clamp<int64_t>(i, 0, n - 1)); }

inline int AddressWrap(int64_t i, int n)
{
    int64_t m = i % n;
    return static_cast<int>(m < 0 ? m + n : m);
}

inline int AddressMirror(int64_t i, int n)
{
    int64_t period = 2 * static_cast<int64_t>(n);
    int64_t m = i % period;
    if (m < 0)
        m += period;
    return static_cast<int>(m < n ? m : period - 1 - m);
}

inline int Address(TAddress mode, int64_t i, int n)
{
    switch (mode) {
    case TAddress::kWrap: return AddressWrap(i, n);
    case TAddress::kMirror: return AddressMirror(i, n);
    case TAddress::kClamp: break;
    }
    return AddressClamp(i, n);
}

// Texture coordinates reach the sampler in 16.16 fixed point, in texels, already moved by
// half a texel (U = (u * width - 0.5) * 65536), so that integer values fall on texel centres.
constexpr int kTexelShift = 16;
constexpr int64_t kHalfTexel = 1 << (kTexelShift - 1);
// Bilinear weights keep 7 bits of the fraction.
constexpr int kWeightBits = 7;
constexpr int kWeightOne = 1 << kWeightBits;

inline uint32_t SamplePoint(const TTextureView& tex, TAddress addrU, TAddress addrV, int64_t u, int64_t v)
{
    int x = Address(addrU, (u + kHalfTexel) >> kTexelShift, tex.width);
    int y = Address(addrV, (v + kHalfTexel) >> kTexelShift, tex.height);
    return tex.texels[static_cast<int64_t>(y) * tex.pitch + x];
}

// Bilinear blend of four texels with 7-bit weights: rows first, then columns.
inline uint32_t BilinearMix(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, uint32_t fx, uint32_t fy)
{
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        uint32_t left = Channel(c00, c) * (kWeightOne - fy) + Channel(c01, c) * fy;
        uint32_t right = Channel(c10, c) * (kWeightOne - fy) + Channel(c11, c) * fy;
        uint32_t value = (left * (kWeightOne - fx) + right * fx + (1u << (2 * kWeightBits - 1))) >> (2 * kWeightBits);
        out |= value << (c * 8);
    }
    return out;
}

inline uint32_t SampleLinear(const TTextureView& tex, TAddress addrU, TAddress addrV, int64_t u, int64_t v)
{
    int64_t ix = u >> kTexelShift;
    int64_t iy = v >> kTexelShift;
    uint32_t fx = static_cast<uint32_t>(u >> (kTexelShift - kWeightBits)) & (kWeightOne - 1);
    uint32_t fy = static_cast<uint32_t>(v >> (kTexelShift - kWeightBits)) & (kWeightOne - 1);
    int x0 = Address(addrU, ix, tex.width);
    int x1 = Address(addrU, ix + 1, tex.width);
    const uint32_t* row0 = tex.texels + static_cast<int64_t>(Address(addrV, iy, tex.height)) * tex.pitch;
    const uint32_t* row1 = tex.texels + static_cast<int64_t>(Address(addrV, iy + 1, tex.height)) * tex.pitch;
    return BilinearMix(row0[x0], row0[x1], row1[x0], row1[x1], fx, fy);
}

inline bool Compare(TCompare func, float value, float reference)
{
    switch (func) {
    case TCompare::kNever: return false;
    case TCompare::kLess: return value < reference;
    case TCompare::kEqual: return value == reference;
    case TCompare::kLessEqual: return value <= reference;
    case TCompare::kGreater: return value > reference;
    case TCompare::kNotEqual: return value != reference;
    case TCompare::kGreaterEqual: return value >= reference;
    case TCompare::kAlways: break;
    }
    return true;
}

inline uint32_t Factor(TBlendFactor factor, uint32_t src, uint32_t dst, int channel)
{
    switch (factor) {
    case TBlendFactor::kZero: return 0;
    case TBlendFactor::kOne: return 255;
    case TBlendFactor::kSrcColour: return Channel(src, channel);
    case TBlendFactor::kInvSrcColour: return 255 - Channel(src, channel);
    case TBlendFactor::kSrcAlpha: return Channel(src, kAlpha);
    case TBlendFactor::kInvSrcAlpha: return 255 - Channel(src, kAlpha);
    case TBlendFactor::kDestAlpha: return Channel(dst, kAlpha);
    case TBlendFactor::kInvDestAlpha: return 255 - Channel(dst, kAlpha);
    case TBlendFactor::kDestColour: return Channel(dst, channel);
    case TBlendFactor::kInvDestColour: return 255 - Channel(dst, channel);
    }
    return 0;
}

// One channel of src * fs (op) dst * fd, in 0..255, rounded once.
inline uint32_t BlendChannel(TBlendOp op, uint32_t s, uint32_t fs, uint32_t d, uint32_t fd)
{
    switch (op) {
    case TBlendOp::kAdd: return Div255(std::min<uint32_t>(s * fs + d * fd, 255u * 255u));
    case TBlendOp::kSubtract: {
        int32_t t = static_cast<int32_t>(s * fs) - static_cast<int32_t>(d * fd);
        return t <= 0 ? 0 : Div255(static_cast<uint32_t>(t));
    }
    case TBlendOp::kRevSubtract: {
        int32_t t = static_cast<int32_t>(d * fd) - static_cast<int32_t>(s * fs);
        return t <= 0 ? 0 : Div255(static_cast<uint32_t>(t));
    }
    case TBlendOp::kMin: return std::min(s, d);
    case TBlendOp::kMax: break;
    }
    return std::max(s, d);
}

inline uint32_t Blend(const TPixelState& state, uint32_t src, uint32_t dst)
{
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        uint32_t fs = Factor(state.srcColour, src, dst, c);
        uint32_t fd = Factor(state.destColour, src, dst, c);
        out |= BlendChannel(state.colourBlendOp, Channel(src, c), fs, Channel(dst, c), fd) << (c * 8);
    }
    uint32_t fs = Factor(state.srcAlpha, src, dst, kAlpha);
    uint32_t fd = Factor(state.destAlpha, src, dst, kAlpha);
    out |= BlendChannel(state.alphaBlendOp, Channel(src, kAlpha), fs, Channel(dst, kAlpha), fd) << 24;
    return out;
}

} // namespace D3D9Soft
