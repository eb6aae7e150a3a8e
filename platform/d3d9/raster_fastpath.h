// Fused fast paths of the pixel stage for the common cases of 2D drawing.
#pragma once

#include "platform/d3d9/raster_types.h"

namespace D3D9Soft {

// The fast path that the state allows runs of constant colour to take, if any.
TFastPath ClassifyFastPath(const TPixelState& state);

// Shades an affine run of constant colour by the state's fast path (state.fast must not be
// kNone); false leaves the run to the general path.
bool ShadeSpanFast(const TPixelState& state, const TRasterTarget& target, const TGradients& gradients, int x, int y,
                   int count);

} // namespace D3D9Soft
