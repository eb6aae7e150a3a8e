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
    // Point sampling or an alpha test: a texel coordinate a little off can change a pixel whole.
    bool thresholds = false;
};

// Geometry drawn over the whole target, scaled to its size.
struct TRasterGeometry {
    const char* name;
    std::function<void(TDevice&)> draw;
    bool perspective = false; // texture and colour follow 1/w
};

std::vector<TRasterState> RasterStates();
std::vector<TRasterGeometry> RasterGeometries();

struct TRasterRun {
    UINT width = 64, height = 48;
    unsigned threads = 1;    // as WispD3D9SetDeviceDrawThreads takes them
    bool reference = false;  // the one-pixel-at-a-time path
    bool powerOfTwo = false; // a 16 x 16 texture instead of 16 x 12
    bool smooth = false;     // the texture of SmoothPixels instead of noise
    bool opaque = false;     // noise with every alpha 255
};

// The frame of a noisy textured background, then the geometry under the state.
std::vector<uint32_t> RenderRaster(const TRasterState& state, const TRasterGeometry& geometry, const TRasterRun& run);

// Expects two frames of the given width to be identical, reporting the first differences.
void ExpectSamePixels(const std::vector<uint32_t>& actual, const std::vector<uint32_t>& expected, UINT width);

// Expects every channel of two frames to differ by at most `tolerance`, reporting the first
// pixels beyond it.
void ExpectClosePixels(const std::vector<uint32_t>& actual, const std::vector<uint32_t>& expected, UINT width,
                       int tolerance);

// Pixels with a spread of alpha: some fully clear, some opaque (all opaque with `opaque`).
std::vector<uint32_t> NoisePixels(size_t count, uint32_t seed, bool opaque);
// A texture whose channels change by at most kSmoothSlope a texel in either direction, also
// across the wrap seam, so that a texel coordinate off by e changes a filtered texel by at most
// kSmoothSlope x e.
constexpr int kSmoothSlope = 24;
std::vector<uint32_t> SmoothPixels(UINT width, UINT height);

} // namespace WispTest
