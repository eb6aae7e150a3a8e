// Filtered texture rows eight pixels at a time, on processors with 256-bit integer vectors
// (AVX2), chosen at run time: the steps of raster_rows.cpp's four-pixel groups, lane for lane, so
// the pixels are the same.
#pragma once

#include <cstdint>

#include "platform/d3d9/raster_simd.h"

namespace D3D9Soft {

// BlendUnitStepRow (shades null) or BlendUnitStepRowShaded over the first pixels of the row, in
// groups of eight; answers how many it drew (0 on a processor without AVX2, never more than
// count): the caller draws the rest from there.
int BlendUnitStepRowWide(const uint32_t* row0, const uint32_t* row1, uint32_t fy, int64_t u, uint32_t* dst, int count,
                         uint32_t diffuse, const uint32_t* shades, TAlphaRule rule);

// Whether BlendUnitStepRowWide may draw at all (tests turn it off to reach the four-pixel steps).
void AllowWideRows(bool on);

} // namespace D3D9Soft
