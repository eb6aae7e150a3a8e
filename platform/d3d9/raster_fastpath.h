// Fused fast paths of the pixel stage for the common cases of 2D drawing.
#pragma once

#include "platform/d3d9/raster_types.h"

namespace D3D9Soft {

// The fast path that the state allows runs of constant colour to take, if any.
TFastPath ClassifyFastPath(const TPixelState& state);

// Whether drawing under the state sets every pixel it covers without reading what was there:
// no depth test, every channel written, no alpha test that could drop a pixel, and either no
// blending or normal blending of a source that is opaque everywhere (an opaque texture under a
// diffuse colour whose alpha is 255 at every vertex, opaqueDiffuse).
bool ReplacesDestination(const TPixelState& state, bool opaqueDiffuse);

// Shades an affine run of constant colour by the state's fast path (state.fast must not be
// kNone); false leaves the run to the general path.
bool ShadeSpanFast(const TPixelState& state, const TRasterTarget& target, const TGradients& gradients, int x, int y,
                   int count);

} // namespace D3D9Soft
