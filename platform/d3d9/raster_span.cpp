// The pixel stage's general path: texture stage, alpha test, depth test, blending and write
// mask for any state, one pixel at a time.
#include "platform/d3d9/raster_span.h"

#include <algorithm>
#include <cmath>

#include "platform/d3d9/raster_colour.h"
#include "platform/d3d9/raster_fastpath.h"

namespace D3D9Soft {

namespace {

// Largest magnitude a fixed-point start value or step may take; a run is at most 2^15 pixels
// long, so value + step * length stays far inside 64 bits.
constexpr double kFixedLimit = 70368744177664.0; // 2^46

// Rounds half away from zero; a plain conversion keeps this free of library calls, which
// matters because it runs for every run of pixels.
int64_t ToFixed(double value)
{
    if (!(value == value))
        return 0;
    const double scaled = std::clamp(value * 65536.0, -kFixedLimit, kFixedLimit);
    return scaled >= 0.0 ? static_cast<int64_t>(scaled + 0.5) : -static_cast<int64_t>(0.5 - scaled);
}

uint32_t ClampChannel(int64_t fixed)
{
    return static_cast<uint32_t>(std::clamp<int64_t>((fixed + 0x8000) >> 16, 0, 255));
}

uint32_t Combine(const TPixelState& state, uint32_t texel, uint32_t diffuse)
{
    uint32_t colour = 0;
    switch (state.colourOp) {
    case TStageOp::kDiffuse: colour = diffuse; break;
    case TStageOp::kTexture: colour = texel; break;
    case TStageOp::kModulate: colour = Modulate(texel, diffuse); break;
    case TStageOp::kDiffuseSquared: colour = Modulate(diffuse, diffuse); break;
    case TStageOp::kTextureSquared: colour = Modulate(texel, texel); break;
    }
    uint32_t alpha = 0;
    switch (state.alphaOp) {
    case TStageOp::kDiffuse: alpha = Channel(diffuse, kAlpha); break;
    case TStageOp::kTexture: alpha = Channel(texel, kAlpha); break;
    case TStageOp::kModulate: alpha = Div255(Channel(texel, kAlpha) * Channel(diffuse, kAlpha)); break;
    case TStageOp::kDiffuseSquared: alpha = Div255(Channel(diffuse, kAlpha) * Channel(diffuse, kAlpha)); break;
    case TStageOp::kTextureSquared: alpha = Div255(Channel(texel, kAlpha) * Channel(texel, kAlpha)); break;
    }
    return (colour & 0x00FFFFFFu) | (alpha << 24);
}

bool CompareAlpha(TCompare func, uint32_t alpha, uint32_t reference)
{
    switch (func) {
    case TCompare::kNever: return false;
    case TCompare::kLess: return alpha < reference;
    case TCompare::kEqual: return alpha == reference;
    case TCompare::kLessEqual: return alpha <= reference;
    case TCompare::kGreater: return alpha > reference;
    case TCompare::kNotEqual: return alpha != reference;
    case TCompare::kGreaterEqual: return alpha >= reference;
    case TCompare::kAlways: break;
    }
    return true;
}

// Writes one shaded pixel through the alpha test, depth test, blend and write mask.
inline void Output(const TPixelState& state, uint32_t colour, float z, uint32_t* pixel, float* depth)
{
    if (state.alphaTest && !CompareAlpha(state.alphaFunc, Channel(colour, kAlpha), state.alphaRef))
        return;
    if (depth) {
        if (state.depthTest && !Compare(state.depthFunc, z, *depth))
            return;
        if (state.depthWrite)
            *depth = z;
    }
    uint32_t dst = *pixel;
    uint32_t out = state.blend ? Blend(state, colour, dst) : colour;
    *pixel = (out & state.writeMask) | (dst & ~state.writeMask);
}

double At(const TGradients& g, int attr, double fx, double fy)
{
    return g.base[attr] + g.dx[attr] * fx + g.dy[attr] * fy;
}

float ClampDepth(double z)
{
    return static_cast<float>(std::clamp(z, 0.0, 1.0));
}

void ShadeAffine(const TPixelState& state, const TRasterTarget& target, const TGradients& g, int x, int y, int count)
{
    TAffineRun run;
    SetUpAffineRun(state, g, x, y, run);
    uint32_t* pixels = target.pixels + static_cast<int64_t>(y) * target.pitch + x;
    float* depth = target.depth ? target.depth + static_cast<int64_t>(y) * target.depthPitch + x : nullptr;
    for (int i = 0; i < count; ++i) {
        uint32_t diffuse = g.colour;
        if (!g.constantColour)
            diffuse = Pack(ClampChannel(run.colour[kBlue] + run.dcolour[kBlue] * i),
                           ClampChannel(run.colour[kGreen] + run.dcolour[kGreen] * i),
                           ClampChannel(run.colour[kRed] + run.dcolour[kRed] * i),
                           ClampChannel(run.colour[kAlpha] + run.dcolour[kAlpha] * i));
        uint32_t texel = 0xFFFFFFFFu;
        if (state.textured) {
            int64_t u = run.u + run.du * i;
            int64_t v = run.v + run.dv * i;
            texel = g.linear ? SampleLinear(state.texture, state.addressU, state.addressV, u, v)
                             : SamplePoint(state.texture, state.addressU, state.addressV, u, v);
        }
        float z = depth ? ClampDepth(run.z + run.dz * i) : 0.0f;
        Output(state, Combine(state, texel, diffuse), z, pixels + i, depth ? depth + i : nullptr);
    }
}

void ShadePerspective(const TPixelState& state, const TRasterTarget& target, const TGradients& g, int x, int y,
                      int count)
{
    const double fx = x - g.ox, fy = y - g.oy;
    double start[kAttrCount];
    for (int a = 0; a < kAttrCount; ++a)
        start[a] = At(g, a, fx, fy);
    uint32_t* pixels = target.pixels + static_cast<int64_t>(y) * target.pitch + x;
    float* depth = target.depth ? target.depth + static_cast<int64_t>(y) * target.depthPitch + x : nullptr;
    const double texW = state.texture.width, texH = state.texture.height;
    for (int i = 0; i < count; ++i) {
        double q = start[kAttrQ] + g.dx[kAttrQ] * i;
        double w = q != 0.0 ? 1.0 / q : 0.0;
        uint32_t diffuse = g.colour;
        if (!g.constantColour) {
            uint32_t channels[4];
            for (int c = 0; c < 4; ++c) {
                double value = (start[kAttrB + c] + g.dx[kAttrB + c] * i) * w;
                channels[c] = ClampChannel(ToFixed(value));
            }
            diffuse = Pack(channels[kBlue], channels[kGreen], channels[kRed], channels[kAlpha]);
        }
        uint32_t texel = 0xFFFFFFFFu;
        if (state.textured) {
            double u = (start[kAttrU] + g.dx[kAttrU] * i) * w;
            double v = (start[kAttrV] + g.dx[kAttrV] * i) * w;
            int64_t fu = ToFixed(u * texW - 0.5);
            int64_t fv = ToFixed(v * texH - 0.5);
            texel = g.linear ? SampleLinear(state.texture, state.addressU, state.addressV, fu, fv)
                             : SamplePoint(state.texture, state.addressU, state.addressV, fu, fv);
        }
        float z = depth ? ClampDepth(start[kAttrZ] + g.dx[kAttrZ] * i) : 0.0f;
        Output(state, Combine(state, texel, diffuse), z, pixels + i, depth ? depth + i : nullptr);
    }
}

void ShadeSpanGeneral(const TPixelState& state, const TRasterTarget& target, const TGradients& gradients, int x,
                      int y, int count)
{
    if (gradients.perspective)
        ShadePerspective(state, target, gradients, x, y, count);
    else
        ShadeAffine(state, target, gradients, x, y, count);
}

} // namespace

void SetUpAffineRun(const TPixelState& state, const TGradients& g, int x, int y, TAffineRun& run)
{
    const double fx = x - g.ox, fy = y - g.oy;
    if (state.textured) {
        const double texW = state.texture.width, texH = state.texture.height;
        run.u = ToFixed(At(g, kAttrU, fx, fy) * texW - 0.5);
        run.du = ToFixed(g.dx[kAttrU] * texW);
        run.v = ToFixed(At(g, kAttrV, fx, fy) * texH - 0.5);
        run.dv = ToFixed(g.dx[kAttrV] * texH);
    }
    if (!g.constantColour) {
        for (int c = 0; c < 4; ++c) {
            run.colour[c] = ToFixed(At(g, kAttrB + c, fx, fy));
            run.dcolour[c] = ToFixed(g.dx[kAttrB + c]);
        }
    }
    run.z = At(g, kAttrZ, fx, fy);
    run.dz = g.dx[kAttrZ];
}

void ShadeSpan(const TPixelState& state, const TRasterTarget& target, const TGradients& gradients, int x, int y,
               int count)
{
    if (count <= 0)
        return;
    if (state.fast != TFastPath::kNone && gradients.constantColour && !gradients.perspective &&
        ShadeSpanFast(state, target, gradients, x, y, count))
        return;
    ShadeSpanGeneral(state, target, gradients, x, y, count);
}

} // namespace D3D9Soft
