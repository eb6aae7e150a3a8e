// The quad builders: the four TVertex2d of a textured quad.

// From the quad's corners, its texture rectangle, a tint and an alpha, optionally placed by a
// 2D matrix; the vertices form a triangle fan.
#pragma once

#include <span>

#include "core/foundation/tcolor.h"
#include "core/foundation/tmatrix.h"
#include "core/foundation/tvector.h"
#include "core/render/tvertexarray.h"

namespace LF50 {

// Corners in the order top-left, top-right, bottom-right, bottom-left; uv holds the minimum
// and maximum texture coordinates. Every vertex gets z 0.1 and the colour made of the alpha
// (times 255, truncated, limited to 0..255) and the tint's red, green and blue (times 255,
// truncated, low 8 bits only); the tint's alpha is not used.
void BuildQuadVertices(std::span<const TVec2, 4> corners, std::span<const TVec2, 2> uv, std::span<TVertex2d, 4> out,
                       float alpha, const TColor& tint);

// As BuildQuadVertices, with each corner first transformed by the matrix (written back into
// the caller's corners) and then moved by the offset.
void BuildTransformedQuadVertices(std::span<TVec2, 4> corners, const TColor& tint, const TVec2& offset,
                                  std::span<TVertex2d, 4> out, std::span<const TVec2, 2> uv, const TMat3& matrix,
                                  float alpha);

} // namespace LF50
