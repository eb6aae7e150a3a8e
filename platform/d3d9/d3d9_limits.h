// Limits of the software device, reported in its capabilities and checked by its calls.
#pragma once

#include <cstdint>

namespace D3D9Soft {

constexpr uint32_t kMaxTextureSize = 2048;    // texture width and height
constexpr uint32_t kMaxSurfaceSize = 16384;   // back buffer and off-screen surfaces
constexpr uint32_t kMaxPrimitiveCount = 0xFFFFF;
constexpr uint32_t kMaxVertexIndex = 0xFFFFFF;

} // namespace D3D9Soft
