// Fused fast paths of the pixel stage for the common cases of 2D drawing.
#pragma once

#include "platform/d3d9/raster_types.h"

namespace D3D9Soft {

// The fast path that the state allows runs of constant colour to take, if any.
TFastPath ClassifyFastPath(const TPixelState& state);

// Whether drawing under the state sets every pixel it covers without reading what was there:
// no depth test, every channel written, no alpha test that could drop a pixel (a test that alpha
// 255 passes, over an opaque source), and either no blending or normal blending of an opaque
// source. The source is opaque where an opaque texture, or the diffuse colour whose alpha is 255
// at every vertex (opaqueDiffuse), or both modulated, give the alpha.
bool ReplacesDestination(const TPixelState& state, bool opaqueDiffuse);

// Shades an affine run of constant colour by the state's fast path (state.fast must not be
// kNone); false leaves the run to the general path.
bool ShadeSpanFast(const TPixelState& state, const TRasterTarget& target, const TGradients& gradients, int x, int y,
                   int count);

// Shades an affine run whose diffuse colour changes along it (a shaded primitive) by the state's
// blending fast path (normal or additive), where the run steps one texel a pixel along a
// texture row with linear filtering; false leaves the run to the general path.
bool ShadeShadedSpanFast(const TPixelState& state, const TRasterTarget& target, const TGradients& gradients, int x,
                         int y, int count);

// A shader of one run, for the runs the fast path leaves.
using TSpanShader = void (*)(const TPixelState& state, const TRasterTarget& target, const TGradients& gradients, int x,
                             int y, int count);

// Shades columns x .. x + count - 1 of rows y0 .. y1 - 1 of an affine primitive of constant colour
// (a screen rectangle) by the state's fast path (state.fast must not be kNone), with the set-up
// of the rows done once; each row is that of ShadeSpanFast, and a row it leaves goes to fallback.
void ShadeRowsFast(const TPixelState& state, const TRasterTarget& target, const TGradients& gradients, int x, int y0,
                   int y1, int count, TSpanShader fallback);

} // namespace D3D9Soft
