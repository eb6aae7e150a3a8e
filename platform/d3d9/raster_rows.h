// Filtered rows of a texture drawn along one texture row, for the two shapes that fill most of
// a 2D frame: a picture drawn at its own size at a fraction of a pixel (a scrolling layer),
// whose bilinear weights are the same at every pixel of the row, and a small picture stretched
// over the screen, whose texels each serve several pixels. Both give exactly BilinearMix's
// pixels.
#pragma once

#include <cstdint>

#include "platform/d3d9/raster_simd.h"

namespace D3D9Soft {

// Normal blending of the bilinear samples at u, u + 1, ... (16.16 texels, one texel a pixel)
// along texture rows row0 and row1 (weight fy), times the diffuse colour, over dst; every
// sample and its right neighbour lie inside the rows.
void BlendUnitStepRow(const uint32_t* row0, const uint32_t* row1, uint32_t fy, int64_t u, uint32_t* dst, int count,
                      uint32_t diffuse, TAlphaRule rule);

// BlendUnitStepRow with a diffuse colour of its own at every pixel (shades[0 .. count - 1]), as
// a shaded primitive's run interpolates it.
void BlendUnitStepRowShaded(const uint32_t* row0, const uint32_t* row1, uint32_t fy, int64_t u, uint32_t* dst,
                            int count, const uint32_t* shades, TAlphaRule rule);

// The bilinear samples at u, u + du, ... (0 < du < one texel: a magnified row) times the
// diffuse colour, written over dst; every sample and its right neighbour lie inside the rows.
void CopyMagnifiedRow(const uint32_t* row0, const uint32_t* row1, uint32_t fy, int64_t u, int64_t du, uint32_t* dst,
                      int count, uint32_t diffuse);

} // namespace D3D9Soft
