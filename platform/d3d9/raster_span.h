// The pixel stage of the software device: shades horizontal runs of pixels of a primitive.
#pragma once

#include "platform/d3d9/raster_types.h"

namespace D3D9Soft {

// Shades pixels x .. x + count - 1 of row y (all inside the target's clip rectangle) with
// the primitive's interpolated attributes. Picks a fused fast path when the state and the
// run allow one, else the block pipeline (the reference path when the state asks for it);
// every path gives the same pixels.
void ShadeSpan(const TPixelState& state, const TRasterTarget& target, const TGradients& gradients, int x, int y,
               int count);

// Shades columns x .. x + count - 1 of rows y0 .. y1 - 1 of one primitive (a screen rectangle):
// the pixels of ShadeSpan row by row, with what the rows share set up once.
void ShadeRows(const TPixelState& state, const TRasterTarget& target, const TGradients& gradients, int x, int y0,
               int y1, int count);

// Fixed-point start values and steps of an affine run, shared by every path so that all of
// them sample and colour the same way. Left uninitialised (`{}` clears it): SetUpAffineRun sets
// every field, and clearing it first took a row of small particles as long as setting it.
struct TAffineRun {
    int64_t u, du, v, dv;            // texels, 16.16, half a texel already subtracted
    int64_t colour[4], dcolour[4];   // 0..255 in 16.16
    double z, dz;
};

void SetUpAffineRun(const TPixelState& state, const TGradients& gradients, int x, int y, TAffineRun& run);

} // namespace D3D9Soft
