// Per-pixel steps of the pixel stage that every path shares, so that all give the same pixels:
// fixed-point conversion, the texture stage, the alpha test and attribute planes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/d3d9/raster_colour.h"
#include "platform/d3d9/raster_types.h"

namespace D3D9Soft {

// Largest magnitude a fixed-point start value or step may take; a run is at most 2^15 pixels
// long, so value + step * length stays far inside 64 bits.
constexpr double kFixedLimit = 70368744177664.0; // 2^46

// Rounds half away from zero (not a number gives 0); a plain conversion keeps this free of
// library calls, which matters because it runs for every run of pixels. Written without
// branches: a coordinate's sign changes from run to run (half a texel is subtracted at an
// edge), and the mispredicted branches were most of a small particle row's set-up.
inline int64_t ToFixed(double value)
{
    const double scaled = value == value ? std::min(std::max(value * 65536.0, -kFixedLimit), kFixedLimit) : 0.0;
    // scaled - 0.5 is exactly -(0.5 - scaled), and truncation is symmetric about zero
    return static_cast<int64_t>(scaled + std::copysign(0.5, scaled));
}

inline uint32_t ClampChannel(int64_t fixed)
{
    return static_cast<uint32_t>(std::clamp<int64_t>((fixed + 0x8000) >> 16, 0, 255));
}

inline uint32_t Combine(const TPixelState& state, uint32_t texel, uint32_t diffuse)
{
    uint32_t colour = 0;
    switch (state.colourOp) {
    case TStageOp::kDiffuse:
        colour = diffuse;
        break;
    case TStageOp::kTexture:
        colour = texel;
        break;
    case TStageOp::kModulate:
        colour = Modulate(texel, diffuse);
        break;
    case TStageOp::kDiffuseSquared:
        colour = Modulate(diffuse, diffuse);
        break;
    case TStageOp::kTextureSquared:
        colour = Modulate(texel, texel);
        break;
    }
    uint32_t alpha = 0;
    switch (state.alphaOp) {
    case TStageOp::kDiffuse:
        alpha = Channel(diffuse, kAlpha);
        break;
    case TStageOp::kTexture:
        alpha = Channel(texel, kAlpha);
        break;
    case TStageOp::kModulate:
        alpha = Div255(Channel(texel, kAlpha) * Channel(diffuse, kAlpha));
        break;
    case TStageOp::kDiffuseSquared:
        alpha = Div255(Channel(diffuse, kAlpha) * Channel(diffuse, kAlpha));
        break;
    case TStageOp::kTextureSquared:
        alpha = Div255(Channel(texel, kAlpha) * Channel(texel, kAlpha));
        break;
    }
    return (colour & 0x00FFFFFFu) | (alpha << 24);
}

inline bool CompareAlpha(TCompare func, uint32_t alpha, uint32_t reference)
{
    switch (func) {
    case TCompare::kNever:
        return false;
    case TCompare::kLess:
        return alpha < reference;
    case TCompare::kEqual:
        return alpha == reference;
    case TCompare::kLessEqual:
        return alpha <= reference;
    case TCompare::kGreater:
        return alpha > reference;
    case TCompare::kNotEqual:
        return alpha != reference;
    case TCompare::kGreaterEqual:
        return alpha >= reference;
    case TCompare::kAlways:
        break;
    }
    return true;
}

inline double At(const TGradients& g, int attr, double fx, double fy)
{
    return g.base[attr] + g.dx[attr] * fx + g.dy[attr] * fy;
}

inline float ClampDepth(double z)
{
    return static_cast<float>(std::clamp(z, 0.0, 1.0));
}

} // namespace D3D9Soft
