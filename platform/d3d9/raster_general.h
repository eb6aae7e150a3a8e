// The pixel stage's general pipeline for any state: a run is shaded in blocks of pixels, each
// step (coordinates, texels, diffuse, texture stage, tests, blend) one tight loop over a block
// with the state's choices made once per run instead of once per pixel.
#pragma once

#include "platform/d3d9/raster_types.h"

namespace D3D9Soft {

// Shades pixels x .. x + count - 1 of row y, exactly as the reference path does.
void ShadeSpanPipeline(const TPixelState& state, const TRasterTarget& target, const TGradients& gradients, int x, int y,
                       int count);

} // namespace D3D9Soft
