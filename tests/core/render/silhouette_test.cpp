// Silhouettes: the outline quads of a closed mesh seen from a fixed eye.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "core/render/trenderer.h"
#include "core/render/tsilhouette.h"
#include "tests/support/logsupport.h"
#include "tests/support/rendersupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

constexpr float kLineWidth = 3.0f;

// A cube of side 2 about the origin whose corner normals point out of the corners, seen from
// (0, 0, -5) through an orthographic projection of (-2..2) x (-2..2) on the 64 x 48 viewport,
// so that the cube's outline is the square (16..48) x (12..36).
class SilhouetteTest : public ::testing::Test {
protected:
    TRenderHarness mHarness{64, 48};

    void SetUp() override
    {
        TRenderer& renderer = mHarness.Renderer();
        renderer.SetWorldMatrix(TMat4());
        renderer.LookAt(TVec3(0, 0, -5), TVec3(0, 0, 0), TVec3(0, 1, 0));
        TMat4 projection;
        projection.SetOrtho(-2, 2, -2, 2, 0.1f, 10);
        renderer.SetProjectionMatrix(projection);
        const float n = 1.0f / std::sqrt(3.0f);
        for (int i = 0; i < 8; ++i) {
            const float x = (i & 1) != 0 ? 1.0f : -1.0f;
            const float y = (i & 2) != 0 ? 1.0f : -1.0f;
            const float z = (i & 4) != 0 ? 1.0f : -1.0f;
            mCube[i] = {x, y, z, x * n, y * n, z * n, 0, 0};
        }
    }
    void TearDown() override { TSilhouette::FreeScratchArrays(); }

    TVertex3d mCube[8];
    // Two triangles per face; faces -z, +z, -x, +x, -y, +y.
    const uint16_t mIndices[36] = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 4, 6, 0, 6, 2,
                                   1, 3, 7, 1, 7, 5, 0, 1, 5, 0, 5, 4, 2, 6, 7, 2, 7, 3};
};

bool Near(float a, float b)
{
    return std::fabs(a - b) < 1e-3f;
}

TEST_F(SilhouetteTest, CubeOutlineRunsAroundItsSidesWithEvenThickness)
{
    TSilhouette silhouette(TColor(1, 0, 0, 1), kLineWidth);
    int32_t count = -1;
    const TVertex2d* outline = silhouette.Compute(mCube, mIndices, 8, 36, count);
    ASSERT_NE(outline, nullptr);
    // Front and back faces face one way only; each of the 8 side triangles gives one line.
    ASSERT_EQ(count, 48);
    std::set<std::pair<int, int>> ends;
    int horizontal = 0, vertical = 0;
    for (int line = 0; line < 8; ++line) {
        const TVertex2d* q = outline + line * 6;
        SCOPED_TRACE(line);
        // first - o, first + o, second + o, second + o, second - o, first - o
        const float firstX = (q[0].x + q[1].x) / 2, firstY = (q[0].y + q[1].y) / 2;
        const float secondX = (q[2].x + q[4].x) / 2, secondY = (q[2].y + q[4].y) / 2;
        EXPECT_TRUE(Near(q[2].x, q[3].x) && Near(q[0].x, q[5].x) && Near(q[0].y, q[5].y));
        EXPECT_NEAR(std::hypot(q[1].x - q[0].x, q[1].y - q[0].y), kLineWidth, 1e-3f);
        EXPECT_NEAR(std::hypot(q[2].x - q[4].x, q[2].y - q[4].y), kLineWidth, 1e-3f);
        // Across the line, not along it.
        EXPECT_NEAR((q[1].x - q[0].x) * (secondX - firstX) + (q[1].y - q[0].y) * (secondY - firstY), 0.0f, 1e-3f);
        // Both ends lie on the square's edges.
        for (auto [x, y] : {std::pair{firstX, firstY}, std::pair{secondX, secondY}}) {
            EXPECT_TRUE((Near(x, 16) || Near(x, 48)) || (Near(y, 12) || Near(y, 36))) << x << ", " << y;
            if ((Near(x, 16) || Near(x, 48)) && (Near(y, 12) || Near(y, 36)))
                ends.insert({static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))});
        }
        horizontal += Near(firstY, secondY) ? 1 : 0;
        vertical += Near(firstX, secondX) ? 1 : 0;
        EXPECT_EQ(q[0].color.GetValue(), 0xFFFF0000u);
    }
    EXPECT_EQ(horizontal, 4);
    EXPECT_EQ(vertical, 4);
    // Every corner of the square is reached.
    EXPECT_EQ(ends.size(), 4u);
    EXPECT_GE(TSilhouette::GetOutlineCapacity(), 48u);
    EXPECT_GE(TSilhouette::GetFacingCapacity(), 12u);
}

TEST_F(SilhouetteTest, UnindexedTrianglesAndFacesThatFaceOneWay)
{
    TSilhouette silhouette(TColor(0, 0, 0, 1), kLineWidth);
    // The front face alone, as consecutive vertices: all of it faces the eye.
    const TVertex3d front[6] = {mCube[0], mCube[2], mCube[3], mCube[0], mCube[3], mCube[1]};
    int32_t count = -1;
    EXPECT_EQ(silhouette.Compute(front, nullptr, 6, 0, count), nullptr);
    EXPECT_EQ(count, 0);
    // One side triangle as consecutive vertices gives its one line.
    const TVertex3d side[3] = {mCube[1], mCube[3], mCube[7]};
    EXPECT_NE(silhouette.Compute(side, nullptr, 3, 0, count), nullptr);
    EXPECT_EQ(count, 6);
}

TEST_F(SilhouetteTest, BadMeshesAreRefusedAndTheArraysFreed)
{
    TSilhouette silhouette(TColor(0, 0, 0, 1), kLineWidth);
    int32_t count = -1;
    EXPECT_EQ(silhouette.Compute(mCube, mIndices, 0, 36, count), nullptr);
    EXPECT_EQ(count, 0);
    {
        TLogCapture log;
        const uint16_t beyond[3] = {0, 1, 8};
        EXPECT_EQ(silhouette.Compute(mCube, beyond, 8, 3, count), nullptr);
        EXPECT_EQ(log.Matching("[TSilhouette::Compute]").size(), 1u);
    }
    {
        TLogCapture log;
        EXPECT_EQ(silhouette.Compute(mCube, mIndices, 8, -3, count), nullptr);
        EXPECT_EQ(log.Matching("[TSilhouette::Compute]").size(), 1u);
    }
    ASSERT_NE(silhouette.Compute(mCube, mIndices, 8, 36, count), nullptr);
    TSilhouette::FreeScratchArrays();
    EXPECT_EQ(TSilhouette::GetOutlineCapacity(), 0u);
    EXPECT_EQ(TSilhouette::GetFacingCapacity(), 0u);
}

} // namespace
