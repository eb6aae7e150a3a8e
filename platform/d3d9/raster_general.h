// The pixel stage's general pipeline for any state: a run is shaded in blocks of pixels, each
// step (coordinates, texels, diffuse, texture stage, tests, blend) one tight loop over a block
// with the state's choices made once per run instead of once per pixel.
#pragma once

#include "platform/d3d9/raster_types.h"

namespace D3D9Soft {

// Shades pixels x .. x + count - 1 of row y, exactly as the reference path does.
void ShadeSpanPipeline(const TPixelState& state, const TRasterTarget& target, const TGradients& gradients, int x, int y,
                       int count);

// The steps of a run that depend only on the state, the target and the primitive's filter:
// chosen once for all the rows of a primitive instead of once per row.
struct TPipelineBlock;
struct TPipelineSteps {
    void (*sample)(const TTextureView& tex, const int64_t* u, const int64_t* v, int n, uint32_t* out) = nullptr;
    void (*alpha)(const uint32_t* colour, uint32_t reference, int n, uint8_t* keep) = nullptr;
    void (*depth)(double z0, double dz, int first, int n, float* depth, uint8_t* keep) = nullptr;
    void (*write)(const TPixelState& state, const TPipelineBlock& b, int n, uint32_t* pixels) = nullptr;
    // The depth test and the write in one pass, where the state allows; it replaces both.
    void (*depthWrite)(const TPixelState& state, const TPipelineBlock& b, double z0, double dz, int first, int n,
                       float* depth, uint32_t* pixels) = nullptr;
};

TPipelineSteps ChoosePipelineSteps(const TPixelState& state, const TRasterTarget& target, bool linear);

// ShadeSpanPipeline with the steps chosen beforehand for this state, target and filter.
void ShadeSpanPipeline(const TPixelState& state, const TRasterTarget& target, const TGradients& gradients,
                       const TPipelineSteps& steps, int x, int y, int count);

} // namespace D3D9Soft
