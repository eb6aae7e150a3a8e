// Textured quads as four coloured vertices.
#include "core/render/tquadbuilder.h"

#include <algorithm>

#include "core/foundation/tfloatmath.h"

namespace LF50 {

namespace {

constexpr float kQuadDepth = 0.1f;

// The alpha byte is limited to 0..255; the colour channels keep only their low 8 bits, so a
// channel above 1 wraps instead of saturating (the vertex colours have always been so).
TColor32 QuadColor(float alpha, const TColor& tint)
{
    const int32_t alphaByte = std::clamp(TruncateToInt(alpha * 255.0f), 0, 255);
    const auto channel = [](float c) { return static_cast<uint32_t>(TruncateToInt(255.0f * c)) & 0xFFu; };
    return TColor32(static_cast<uint32_t>(alphaByte) << 24 | channel(tint.r) << 16 | channel(tint.g) << 8 |
                    channel(tint.b));
}

void FillQuad(const TVec2 positions[4], std::span<const TVec2, 2> uv, std::span<TVertex2d, 4> out, TColor32 color)
{
    const TVec2& lo = uv[0];
    const TVec2& hi = uv[1];
    const TVec2 texture[4] = {{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}};
    for (int i = 0; i < 4; ++i)
        out[i] = TVertex2d{positions[i].x, positions[i].y, kQuadDepth, color, texture[i].x, texture[i].y};
}

} // namespace

void BuildQuadVertices(std::span<const TVec2, 4> corners, std::span<const TVec2, 2> uv, std::span<TVertex2d, 4> out,
                       float alpha, const TColor& tint)
{
    const TVec2 positions[4] = {corners[0], corners[1], corners[2], corners[3]};
    FillQuad(positions, uv, out, QuadColor(alpha, tint));
}

void BuildTransformedQuadVertices(std::span<TVec2, 4> corners, const TColor& tint, const TVec2& offset,
                                  std::span<TVertex2d, 4> out, std::span<const TVec2, 2> uv, const TMat3& matrix,
                                  float alpha)
{
    TVec2 positions[4];
    for (int i = 0; i < 4; ++i) {
        corners[i] = matrix.TransformPoint(corners[i]);
        positions[i] = corners[i] + offset;
    }
    FillQuad(positions, uv, out, QuadColor(alpha, tint));
}

} // namespace LF50
