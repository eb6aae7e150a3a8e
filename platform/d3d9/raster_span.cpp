// The pixel stage's entry and its reference path: texture stage, alpha test, depth test,
// blending and write mask for any state, one pixel at a time. The faster paths must give
// exactly its pixels; the device keeps it selectable so that tests can compare with it.
#include "platform/d3d9/raster_span.h"

#include <algorithm>
#include <cmath>

#include "platform/d3d9/raster_colour.h"
#include "platform/d3d9/raster_fastpath.h"
#include "platform/d3d9/raster_general.h"
#include "platform/d3d9/raster_stage.h"

namespace D3D9Soft {

namespace {

// Writes one shaded pixel through the alpha test, depth test, blend and write mask.
inline void Output(const TPixelState& state, uint32_t colour, float z, uint32_t* pixel, float* depth)
{
    // The alpha test comes before the depth stage, so a pixel it rejects leaves the depth buffer
    // unchanged as well as the colour.
    if (state.alphaTest && !CompareAlpha(state.alphaFunc, Channel(colour, kAlpha), state.alphaRef))
        return;
    // A null depth pointer means the target has no depth buffer, and then the pixel is neither
    // tested nor recorded. Writing depth does not depend on testing it: with depthTest off and
    // depthWrite on, z is still stored.
    if (depth) {
        if (state.depthTest && !Compare(state.depthFunc, z, *depth))
            return;
        if (state.depthWrite)
            *depth = z;
    }
    uint32_t dst = *pixel;
    // The mask works on bits, after blending: with writeMask 0x00FFFFFF, a result of 0x80112233
    // over 0xFF000000 is stored as 0xFF112233.
    uint32_t out = state.blend ? Blend(state, colour, dst) : colour;
    *pixel = (out & state.writeMask) | (dst & ~state.writeMask);
}

// Each value is computed as start plus step times i, not by adding up steps, so the double depth
// gathers no rounding error along the run.
void ShadeAffine(const TPixelState& state, const TRasterTarget& target, const TGradients& g, int x, int y, int count)
{
    TAffineRun run;
    SetUpAffineRun(state, g, x, y, run);
    // The pitches count elements, not bytes, since they are added to typed pointers. The row
    // offset is widened to 64 bits before the multiplication so that it cannot overflow an int.
    uint32_t* pixels = target.pixels + static_cast<int64_t>(y) * target.pitch + x;
    float* depth = target.depth ? target.depth + static_cast<int64_t>(y) * target.depthPitch + x : nullptr;
    for (int i = 0; i < count; ++i) {
        // With a constant colour the run's colour fields are zero and must not be used; g.colour
        // holds the value.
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
        // Depth is interpolated just when there is a buffer for it. Output ignores the 0.0 passed
        // otherwise.
        float z = depth ? ClampDepth(run.z + run.dz * i) : 0.0f;
        Output(state, Combine(state, texel, diffuse), z, pixels + i, depth ? depth + i : nullptr);
    }
}

// Colours and texture coordinates are interpolated already multiplied by q, which makes them
// linear across the screen. Dividing by the interpolated q at each pixel recovers the true value,
// at the cost of one division per pixel.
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
        // A q of zero gives w = 0, so the attributes become zero instead of infinite or NaN before
        // they are converted to fixed point.
        double w = q != 0.0 ? 1.0 / q : 0.0;
        uint32_t diffuse = g.colour;
        if (!g.constantColour) {
            uint32_t channels[4];
            // Relies on the four colour attributes following kAttrB in the same order as the
            // channel indices used by Pack below.
            for (int c = 0; c < 4; ++c) {
                double value = (start[kAttrB + c] + g.dx[kAttrB + c] * i) * w;
                channels[c] = ClampChannel(ToFixed(value));
            }
            diffuse = Pack(channels[kBlue], channels[kGreen], channels[kRed], channels[kAlpha]);
        }
        uint32_t texel = 0xFFFFFFFFu;
        if (state.textured) {
            // With q = 0.5 and a stored u of 0.25, w is 2 and u is 0.5; on a texture 256 texels
            // wide the sample position is 128 - 0.5 = 127.5 texels.
            double u = (start[kAttrU] + g.dx[kAttrU] * i) * w;
            double v = (start[kAttrV] + g.dx[kAttrV] * i) * w;
            int64_t fu = ToFixed(u * texW - 0.5);
            int64_t fv = ToFixed(v * texH - 0.5);
            texel = g.linear ? SampleLinear(state.texture, state.addressU, state.addressV, fu, fv)
                             : SamplePoint(state.texture, state.addressU, state.addressV, fu, fv);
        }
        // Depth is not multiplied by w, because it is interpolated linearly across the screen even
        // in a perspective primitive.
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
        // Normalised coordinates become texels, less half a texel, so that whole numbers fall on
        // texel centres: u = 0.25 on a width of 64 gives 15.5.
        run.u = ToFixed(At(g, kAttrU, fx, fy) * texW - 0.5);
        run.v = ToFixed(At(g, kAttrV, fx, fy) * texH - 0.5);
        // Steps already worked out for the primitive are reused; otherwise they are derived from
        // the gradient. The half texel does not enter a step, since it cancels between
        // neighbouring pixels.
        run.du = g.stepsKnown ? g.du : ToFixed(g.dx[kAttrU] * texW);
        run.dv = g.stepsKnown ? g.dv : ToFixed(g.dx[kAttrV] * texH);
    } else {
        // The caller's run is uninitialised, so the unused fields are set here too.
        run.u = run.du = run.v = run.dv = 0;
    }
    if (g.constantColour) {
        for (int c = 0; c < 4; ++c)
            run.colour[c] = run.dcolour[c] = 0;
    } else {
        // One bit per channel, honoured only when the steps are known. A value of 5 takes channels
        // 0 and 2 from colourStart and evaluates channels 1 and 3 at this pixel.
        const unsigned flat = g.stepsKnown ? g.flatColours : 0u;
        for (int c = 0; c < 4; ++c) {
            run.colour[c] = (flat >> c & 1u) != 0 ? g.colourStart[c] : ToFixed(At(g, kAttrB + c, fx, fy));
            run.dcolour[c] = g.stepsKnown ? g.dcolour[c] : ToFixed(g.dx[kAttrB + c]);
        }
    }
    // Depth stays in double precision and unclamped here; ShadeAffine clamps it at each pixel.
    run.z = At(g, kAttrZ, fx, fy);
    run.dz = g.dx[kAttrZ];
}

void ShadeSpan(const TPixelState& state, const TRasterTarget& target, const TGradients& gradients, int x, int y,
               int count)
{
    if (count <= 0)
        return;
    // Tested before the fast paths, so that a reference state reaches the per-pixel code whatever
    // else it allows.
    if (state.reference) {
        ShadeSpanGeneral(state, target, gradients, x, y, count);
        return;
    }
    // A fast path may decline by returning false. It must do so before touching a pixel, because
    // the pipeline then shades the full span from x, and a pixel already blended would be blended
    // twice.
    if (state.fast != TFastPath::kNone && !gradients.perspective &&
        (gradients.constantColour ? ShadeSpanFast(state, target, gradients, x, y, count)
                                  : ShadeShadedSpanFast(state, target, gradients, x, y, count)))
        return;
    ShadeSpanPipeline(state, target, gradients, x, y, count);
}

void ShadeRows(const TPixelState& state, const TRasterTarget& target, const TGradients& gradients, int x, int y0,
               int y1, int count)
{
    if (count <= 0)
        return;
    // Rows with varying colours or perspective go through ShadeSpan one at a time, as does the
    // reference state. ShadeRowsFast returns nothing that is checked here, so it has to finish all
    // the rows itself; it is handed ShadeSpanPipeline for that.
    if (!state.reference && state.fast != TFastPath::kNone && gradients.constantColour && !gradients.perspective) {
        ShadeRowsFast(state, target, gradients, x, y0, y1, count, ShadeSpanPipeline);
        return;
    }
    // Row y1 is excluded, so y0 equal to or above y1 draws nothing here.
    for (int y = y0; y < y1; ++y)
        ShadeSpan(state, target, gradients, x, y, count);
}

} // namespace D3D9Soft
