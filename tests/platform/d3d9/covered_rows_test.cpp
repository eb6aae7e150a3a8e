// Shared draws list a primitive only under the bands of the rows CoveredRows gives, so those
// rows must hold every row the rasterizer lights (one row short and a band loses pixels); for a
// rectangle they are exactly those rows, for a triangle those of its snapped extent, where a
// vertex on a centre may light nothing. Corners sit on, just above and just below pixel centres,
// one step of the snapping grid away, where the edge rules decide.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/d3d9/raster_triangle.h"

using namespace D3D9Soft;

namespace {

constexpr int kSize = 32;

TScreenVertex At(float x, float y)
{
    TScreenVertex v{};
    v.x = x;
    v.y = y;
    v.rhw = 1.0f;
    for (float& channel : v.colour)
        channel = 255.0f;
    return v;
}

// Rows with at least one pixel written, or first > last when none is.
void LitRows(const std::vector<uint32_t>& pixels, int& first, int& last)
{
    first = kSize;
    last = -1;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            if (pixels[static_cast<size_t>(y * kSize + x)] != 0) {
                first = std::min(first, y);
                last = std::max(last, y);
            }
        }
    }
}

struct TRowsCase {
    std::string name;
    std::vector<std::pair<float, float>> corners; // 3: a triangle, 4: a rectangle (a, b, c, d)
};

TEST(CoveredRowsTest, RowsAreThoseTheRasterizerLights)
{
    constexpr float kStep = 1.0f / 256.0f; // the snapping grid
    const std::vector<TRowsCase> cases = {
        {"TriangleOnCentres", {{2, 4}, {20, 4}, {2, 12}}},
        {"TriangleBetweenCentres", {{2, 4.5f}, {20, 4.5f}, {2, 12.5f}}},
        {"TriangleJustAboveCentres", {{2, 4 - kStep}, {20, 4 - kStep}, {2, 12 - kStep}}},
        {"TriangleJustBelowCentres", {{2, 4 + kStep}, {20, 4 + kStep}, {2, 12 + kStep}}},
        {"TriangleApexOnACentre", {{10, 3}, {18, 11}, {2, 11}}},
        {"TriangleTurnedSmall", {{7.3f, 5.9f}, {9.8f, 7.1f}, {6.2f, 8.6f}}},
        {"TriangleThinnerThanARow", {{2, 6.2f}, {25, 6.4f}, {3, 6.7f}}},
        {"RectangleOnCentres", {{2, 4}, {20, 4}, {20, 12}, {2, 12}}},
        {"RectangleOnEdges", {{2.5f, 4.5f}, {20.5f, 4.5f}, {20.5f, 12.5f}, {2.5f, 12.5f}}},
        {"RectangleJustAboveCentres", {{2, 4 - kStep}, {20, 4 - kStep}, {20, 12 - kStep}, {2, 12 - kStep}}},
        {"RectangleJustBelowCentres", {{2, 4 + kStep}, {20, 4 + kStep}, {20, 12 + kStep}, {2, 12 + kStep}}},
        {"RectangleBetweenTwoCentres", {{2, 6.2f}, {20, 6.2f}, {20, 6.8f}, {2, 6.8f}}},
    };
    TPixelState state;
    state.textured = false;
    state.colourOp = TStageOp::kDiffuse;
    state.alphaOp = TStageOp::kDiffuse;
    state.reference = true;
    for (const TRowsCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> pixels(static_cast<size_t>(kSize * kSize), 0u);
        TRasterTarget target;
        target.pixels = pixels.data();
        target.pitch = target.width = target.height = kSize;
        target.clipRight = target.clipBottom = kSize;
        std::vector<TScreenVertex> v;
        for (const auto& [x, y] : c.corners)
            v.push_back(At(x, y));
        if (v.size() == 3)
            DrawTriangle(state, target, TCull::kNone, v[0], v[1], v[2]);
        else
            DrawRectangle(state, target, TCull::kNone, v[0], v[1], v[2], v[3]);
        const TScreenVertex* const corners[4] = {&v[0], &v[1], &v[2], v.size() == 4 ? &v[3] : &v[0]};
        int first = 0, last = 0;
        const bool any = CoveredRows(corners, static_cast<int>(v.size()), first, last);
        int litFirst = 0, litLast = 0;
        LitRows(pixels, litFirst, litLast);
        if (!any) {
            EXPECT_GT(litFirst, litLast) << "rows lit that CoveredRows leaves out";
        }
        if (any && v.size() == 4) {
            EXPECT_EQ(first, litFirst);
            EXPECT_EQ(last, litLast);
        } else if (any) {
            EXPECT_LE(first, litFirst);
            EXPECT_GE(last, litLast);
            EXPECT_LE(litFirst - first, 1) << "more than its top vertex row above the lit rows";
            EXPECT_LE(last - litLast, 1) << "more than its bottom vertex row below the lit rows";
        }
    }
}

} // namespace
