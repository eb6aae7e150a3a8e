// Scenes for comparing the software device's drawing paths: tables of pixel states and of
// geometry, and a renderer that draws one pair of them with a chosen path and thread count.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tests/support/devicesupport.h"

namespace WispTest {

// Pixel states: blend, alpha test, depth, write mask, scissor, addressing, filter, texture stage.
struct TRasterState {
    const char* name;
    std::function<void(TDevice&)> set;
};

// Geometry drawn over the whole target, scaled to its size.
struct TRasterGeometry {
    const char* name;
    std::function<void(TDevice&)> draw;
};

std::vector<TRasterState> RasterStates();
std::vector<TRasterGeometry> RasterGeometries();

struct TRasterRun {
    UINT width = 64, height = 48;
    unsigned threads = 1;    // as WispD3D9SetDeviceDrawThreads takes them
    bool reference = false;  // the one-pixel-at-a-time path
    bool powerOfTwo = false; // a 16 x 16 texture instead of 16 x 12
};

// The frame of a noisy textured background, then the geometry under the state.
std::vector<uint32_t> RenderRaster(const TRasterState& state, const TRasterGeometry& geometry, const TRasterRun& run);

// Expects two frames of the given width to be identical, reporting the first differences.
void ExpectSamePixels(const std::vector<uint32_t>& actual, const std::vector<uint32_t>& expected, UINT width);

// Pixels with a spread of alpha: some fully clear, some opaque (all opaque with `opaque`).
std::vector<uint32_t> NoisePixels(size_t count, uint32_t seed, bool opaque);

} // namespace WispTest
