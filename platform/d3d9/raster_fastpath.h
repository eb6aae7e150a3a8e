// Fused fast paths of the pixel stage for the common cases of 2D drawing.
#pragma once

#include "platform/d3d9/raster_types.h"

namespace D3D9Soft {

// Shades an affine run when a fast path covers the state; false leaves it to the general path.
bool ShadeSpanFast(const TPixelState& state, const TRasterTarget& target, const TGradients& gradients, int x, int y,
                   int count);

} // namespace D3D9Soft
