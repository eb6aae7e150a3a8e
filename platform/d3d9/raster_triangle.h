// Rasterization of triangles, screen-aligned rectangles, lines and points: coverage by the
// top-left rule with pixel centres at integer coordinates, runs handed to the pixel stage.
#pragma once

#include "platform/d3d9/raster_types.h"

namespace D3D9Soft {

enum class TCull : uint8_t { kNone, kClockwise, kCounterClockwise };

// Builds the attribute planes of a triangle; false for a degenerate one.
bool BuildGradients(const TPixelState& state, const TScreenVertex& a, const TScreenVertex& b,
                    const TScreenVertex& c, TGradients& gradients);

// The rows of pixel centres a triangle (corners 3) or a screen rectangle (corners 4, spanned
// as DrawRectangle takes it) may light, from its snapped corners as DrawTriangle and
// DrawRectangle bound them: false when it lights none. Binning by these rows lists a primitive
// under no band it cannot reach.
bool CoveredRows(const TScreenVertex* const* corners, int count, int& first, int& last);

// Draws one triangle unless the cull mode removes it.
void DrawTriangle(const TPixelState& state, const TRasterTarget& target, TCull cull, const TScreenVertex& a,
                  const TScreenVertex& b, const TScreenVertex& c);

// Draws the screen-aligned rectangle spanned by the triangles (a, b, c) and (a, c, d), which
// the caller has checked to be axis-aligned with one affine attribute plane; the same pixels
// as the two triangles, one run per row.
void DrawRectangle(const TPixelState& state, const TRasterTarget& target, TCull cull, const TScreenVertex& a,
                   const TScreenVertex& b, const TScreenVertex& c, const TScreenVertex& d);

// A line by the diamond-exit rule: the start pixel is drawn, the end pixel only with lastPixel.
void DrawLine(const TPixelState& state, const TRasterTarget& target, const TScreenVertex& a,
              const TScreenVertex& b, bool lastPixel);

// A one-pixel point: the pixel whose centre lies in the unit square around the vertex.
void DrawPoint(const TPixelState& state, const TRasterTarget& target, const TScreenVertex& a);

} // namespace D3D9Soft
