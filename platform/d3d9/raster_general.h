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
    // The texture stage, both tests and the write in one pass, where the state allows; it replaces
    // all four. Pixels from `valid` on lie past the run.
    void (*tail)(const TPixelState& state, const TPipelineBlock& b, double z0, double dz, int first, int n, int valid,
                 float* depth, uint32_t* pixels) = nullptr;
};

TPipelineSteps ChoosePipelineSteps(const TPixelState& state, const TRasterTarget& target, bool linear);

// ShadeSpanPipeline with the steps chosen beforehand for this state, target and filter.
void ShadeSpanPipeline(const TPixelState& state, const TRasterTarget& target, const TGradients& gradients,
                       const TPipelineSteps& steps, int x, int y, int count);

// Where a perspective run starts: the planes at its first pixel. Left uninitialised, as the
// run fills it; clearing it cost more than a short run's setup.
struct TRunStart {
    double start[kAttrCount];
    double texSize[2]; // width, height
};

// Exact values at one pixel of a perspective run, the ends of an affine piece.
struct TKnot {
    double q;
    int64_t u, v;
    int64_t colour[4];
};

// A perspective run whose start planes and, for a run of one piece, exact end values are worked
// out before it is shaded: a triangle prepares its next row before it shades this one, so that
// the next row's divisions overlap this row's pixels instead of holding up its own.
struct TPreparedRun {
    int x, y, count;
    bool knotted; // first and last hold the exact values at the run's ends
    TRunStart start;
    TKnot first, last;
};

void PreparePerspectiveRun(const TPixelState& state, const TGradients& gradients, int x, int y, int count,
                           TPreparedRun& run);

// Shades a run made by PreparePerspectiveRun with the same pixels as ShadeSpanPipeline.
void ShadePreparedRun(const TPixelState& state, const TRasterTarget& target, const TGradients& gradients,
                      const TPipelineSteps& steps, const TPreparedRun& run);

} // namespace D3D9Soft
